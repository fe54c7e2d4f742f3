#pragma once
// The ENVI member of the single-image hierarchical-data adapter: its four classes under the
// names of this plug-in.
#include "io_hd_adapter.h"

namespace tqioenvihd {

using CHDInspectorFactoryENVI = tqiohd::CInspectorFactory;
using CEnviHDInspectorSO = tqiohd::CInspector;
using CHDNCFactoryENVI = tqiohd::CNodeConverterFactory;
using CEnviHDNodeConverterSO = tqiohd::CNodeConverter;

}  // namespace tqioenvihd
