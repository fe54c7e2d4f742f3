#pragma once
// The PNG member of the single-image hierarchical-data adapter: its four classes under the
// names of this plug-in.
#include "io_hd_adapter.h"

namespace tqiopnghd {

using CHDInspectorFactoryPNG = tqiohd::CInspectorFactory;
using CPngHDInspectorSO = tqiohd::CInspector;
using CHDNCFactoryPNG = tqiohd::CNodeConverterFactory;
using CPngHDNodeConverterSO = tqiohd::CNodeConverter;

}  // namespace tqiopnghd
