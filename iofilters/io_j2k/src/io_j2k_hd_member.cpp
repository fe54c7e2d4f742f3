// The JPEG 2000 member of the single-image hierarchical-data adapter: only properties whose key
// begins with "J2KTAG_" are attributes (reported without the prefix); layered images keep the
// loader's band-interleaved-by-pixel layout.
#include "io_j2k_hd.h"

namespace tqiohd {

const SAdapterMember& AdapterMember() {
  static const SAdapterMember member{"J2K",
                                     {"jp2", "j2k", "jpeg2000", "jpf", "jpx", "jpm", "mj2", "JP2", "J2K",
                                      "JPEG2000", "JPF", "JPX", "JPM", "MJ2"},
                                     "IO J2K",
                                     "J2KTAG_",
                                     false,
                                     {},
                                     nullptr,
                                     "io_j2k",
                                     "tqioj2khd::CJ2kHDInspectorSO",
                                     "tqioj2khd::CHDNCFactoryJ2K",
                                     "tqioj2khd::CJ2kHDNodeConverterSO"};
  return member;
}

}  // namespace tqiohd
