// The JPEG member of the single-image hierarchical-data adapter: every property is an
// attribute and a file is one RGB24 dataset "IMG".
#include "io_jpeg_hd.h"

namespace tqiohd {

const SAdapterMember& AdapterMember() {
  static const SAdapterMember member{"JPEG",
                                     {"jpg", "jpeg", "JPG", "JPEG"},
                                     "IO JPEG",
                                     nullptr,
                                     false,
                                     {},
                                     nullptr,
                                     "io_jpeg",
                                     "tqiojpeghd::CJpegHDInspectorSO",
                                     "tqiojpeghd::CHDNCFactoryJPEG",
                                     "tqiojpeghd::CJpegHDNodeConverterSO"};
  return member;
}

}  // namespace tqiohd
