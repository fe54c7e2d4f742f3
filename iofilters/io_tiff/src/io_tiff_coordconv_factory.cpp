// The "TIFF" coordinate-converter factory: row/column to latitude/longitude/height (7) and
// the reverse (4).
#include <new>

#include "core_abort.h"
#include "core_trace.h"
#include "io_tiff_coordconv.h"

TQ_TRACE_MODULE("io_tiff_coordconv_factory");

namespace tqiotiffhd {

bool CCoordConvTIFFFactory::isCordConvTypeSupported(const tqacc::CCoordConv::Type& type) const {
  return tqacc::CCoordConv::kLatLonH2RowCol == type || tqacc::CCoordConv::kRowCol2LatLonH == type;
}

tqacc::CCoordConv* CCoordConvTIFFFactory::create(const tqacc::CCoordConv::Type& type, const tqcore::CProperties&) {
  TQ_TRACE_SCOPE("tqiotiffhd::CCoordConvTIFFFactory::create");
  if (tqacc::CCoordConv::kRowCol2LatLonH == type) return new (std::nothrow) CRowCol2LatLonH(this);
  if (tqacc::CCoordConv::kLatLonH2RowCol == type) return new (std::nothrow) CLatLonH2RowCol(this);
  return nullptr;
}

void CCoordConvTIFFFactory::destroy(tqacc::CCoordConv* pConverter) { delete pConverter; }

std::string ProviderOf(tqacc::CCoordConvFactory* pFactory, const tqcore::CCoreTrace& ___ct) {
  if (nullptr == pFactory) {
    TQ_BUG("nullptr == factory()", "Factory pointer is NULL.");
    return std::string();
  }
  return pFactory->provider();
}

}  // namespace tqiotiffhd
