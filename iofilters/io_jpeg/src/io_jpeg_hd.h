#pragma once
// The JPEG member of the single-image hierarchical-data adapter: its four classes under the
// names of this plug-in.
#include "io_hd_adapter.h"

namespace tqiojpeghd {

using CHDInspectorFactoryJPEG = tqiohd::CInspectorFactory;
using CJpegHDInspectorSO = tqiohd::CInspector;
using CHDNCFactoryJPEG = tqiohd::CNodeConverterFactory;
using CJpegHDNodeConverterSO = tqiohd::CNodeConverter;

}  // namespace tqiojpeghd
