// The ENVI member of the single-image hierarchical-data adapter: every property is an
// attribute (the header as the group "ENVI"), layered images keep the band layout the loader
// recorded, and a node converter needs the file name it works on.
#include "io_envi_hd.h"

namespace tqiohd {

const SAdapterMember& AdapterMember() {
  static const SAdapterMember member{"ENVI",
                                     {"bsq", "bip", "bil", "BSQ", "BIP", "BIL"},
                                     "IO ENVI",
                                     nullptr,
                                     true,
                                     {},
                                     nullptr,
                                     "io_envi",
                                     "tqioenvihd::CEnviHDInspectorSO",
                                     "tqioenvihd::CHDNCFactoryENVI",
                                     "tqioenvihd::CEnviHDNodeConverterSO"};
  return member;
}

}  // namespace tqiohd
