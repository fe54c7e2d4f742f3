// The TIFF member of the single-image hierarchical-data adapter: every property is an
// attribute, "Mission ID" and "Product Type" name the format, and the loader's multi-layer
// images are band-interleaved by pixel.
#include "io_tiff_hd.h"

namespace tqiohd {

const SAdapterMember& AdapterMember() {
  static const SAdapterMember member{"TIFF",
                                     {"tif", "tiff", "TIF", "TIFF"},
                                     "IO TIFF",
                                     nullptr,
                                     false,
                                     {{"Mission ID", "TIFF"}, {"Product Type", "TIFF"}},
                                     "BIP",
                                     "io_tiff",
                                     "tqiotiffhd::CTiffHDInspectorSO",
                                     "tqiotiffhd::CHDNCFactoryTIFF",
                                     "tqiotiffhd::CTiffHDNodeConverterSO"};
  return member;
}

}  // namespace tqiohd
