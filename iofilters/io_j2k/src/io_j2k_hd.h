#pragma once
// The JPEG 2000 member of the single-image hierarchical-data adapter: its four classes under
// the names of this plug-in.
#include "io_hd_adapter.h"

namespace tqioj2khd {

using CHDInspectorFactoryJ2K = tqiohd::CInspectorFactory;
using CJ2kHDInspectorSO = tqiohd::CInspector;
using CHDNCFactoryJ2K = tqiohd::CNodeConverterFactory;
using CJ2kHDNodeConverterSO = tqiohd::CNodeConverter;

}  // namespace tqioj2khd
