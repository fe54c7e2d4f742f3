// Latitude/longitude/height to row/column: installed for callers that ask for the direction;
// it converts nothing.
#include "acc_hd_loader_ref.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "io_tiff_coordconv.h"

TQ_TRACE_MODULE("io_tiff_coordconv_latlonh2rowcol");

namespace tqiotiffhd {

std::string CLatLonH2RowCol::provider() {
  TQ_TRACE_SCOPE("tqiotiffhd::CLatLonH2RowCol::provider");
  return ProviderOf(factory(), ___ct);
}

tqcore::CExpected<bool> CLatLonH2RowCol::build(const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqiotiffhd::CLatLonH2RowCol::build");
  const tqacc::CHDLoaderRef loader(tqcore::PGet<uint32_t>(properties, "hd_loader_id", tqacc::CHDLoader::kINVALID_ID));
  if (loader.isNIL()) return TQ_ERROR("Invalid HD Loader");
  return false;
}

tqacc::CCoordConv::Point CLatLonH2RowCol::convert(const Point&) {
  TQ_TRACE_SCOPE("tqiotiffhd::CLatLonH2RowCol::convert");
  return Point{};
}

}  // namespace tqiotiffhd
