// The "PRS" converter factory: converters of kinds 4 and 7, nothing else.
#include <new>

#include "core_abort.h"
#include "core_trace.h"
#include "en_coordconv_vaveru_converters.h"

TQ_TRACE_MODULE("en_coordconv_vaveru_factory");

namespace tq_en_coordconv_vaveru {

bool CCoordConvVaveruFactory::isCordConvTypeSupported(const tqacc::CCoordConv::Type& type) const {
  return tqacc::CCoordConv::kLatLonH2RowCol == type || tqacc::CCoordConv::kRowCol2LatLonH == type;
}

tqacc::CCoordConv* CCoordConvVaveruFactory::create(const tqacc::CCoordConv::Type& type, const tqcore::CProperties&) {
  TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::CCoordConvVaveruFactory::create");
  switch (type) {
    case tqacc::CCoordConv::kRowCol2LatLonH:
      return new (std::nothrow) CRowCol2LatLonH(this);
    case tqacc::CCoordConv::kLatLonH2RowCol:
      return new (std::nothrow) CLatLonH2RowCol(this);
    default:
      return nullptr;
  }
}

void CCoordConvVaveruFactory::destroy(tqacc::CCoordConv* pConverter) { delete pConverter; }

std::string ProviderOf(tqacc::CCoordConvFactory* pFactory) {
  TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::ProviderOf");
  if (nullptr == pFactory) {
    TQ_BUG("nullptr == factory()", "Factory pointer is NULL.");
    return std::string();
  }
  return pFactory->provider();
}

}  // namespace tq_en_coordconv_vaveru
