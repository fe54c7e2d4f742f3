#pragma once
// The TIFF member of the single-image hierarchical-data adapter: its four classes under the
// names of this plug-in.
#include "io_hd_adapter.h"

namespace tqiotiffhd {

using CHDInspectorFactoryTIFF = tqiohd::CInspectorFactory;
using CTiffHDInspectorSO = tqiohd::CInspector;
using CHDNCFactoryTIFF = tqiohd::CNodeConverterFactory;
using CTiffHDNodeConverterSO = tqiohd::CNodeConverter;

}  // namespace tqiotiffhd
