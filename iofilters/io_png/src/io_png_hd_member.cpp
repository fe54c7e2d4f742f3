// The PNG member of the single-image hierarchical-data adapter: every property is an
// attribute and a file is one dataset "IMG".
#include "io_png_hd.h"

namespace tqiohd {

const SAdapterMember& AdapterMember() {
  static const SAdapterMember member{"PNG",
                                     {"png", "PNG"},
                                     "IO PNG",
                                     nullptr,
                                     false,
                                     {},
                                     nullptr,
                                     "io_png",
                                     "tqiopnghd::CPngHDInspectorSO",
                                     "tqiopnghd::CHDNCFactoryPNG",
                                     "tqiopnghd::CPngHDNodeConverterSO"};
  return member;
}

}  // namespace tqiohd
