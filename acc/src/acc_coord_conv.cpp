#include "acc_coord_conv.h"

#include "core_abort.h"
#include "core_properties.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_coord_conv");

namespace tqacc {

namespace {
constexpr const char* kNOT_IMPLEMENTED = "Not implemented on specialization";
}

CCoordConv::CCoordConv(CCoordConvFactory* pFactory) : m_pFactory(pFactory) {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::CCoordConv");
  TQ_BUG_IF(nullptr == pFactory, "Factory pointer is NULL");
}

CCoordConv::~CCoordConv() = default;

std::vector<CCoordConv::Type> CCoordConv::supportedConvTypes() {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::supportedConvTypes");
  return {};
}

std::vector<std::string> CCoordConv::suppertedCustomConvTypes() {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::suppertedCustomConvTypes");
  return {};
}

uint32_t CCoordConv::id() const {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::id");
  return m_id;
}

void CCoordConv::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::setID");
  m_id = id;
}

CCoordConv::Point CCoordConv::convert(const Point&) {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::convert");
  TQ_BUG("true", kNOT_IMPLEMENTED);
  return Point{};
}

CCoordConv::Point CCoordConv::geolocationError(const Point&) {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::geolocationError");
  TQ_BUG("true", kNOT_IMPLEMENTED);
  return Point{};
}

tqcore::CExpected<CCoordConv::Point> CCoordConv::geolocationErrorV2(const Point&) {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::geolocationErrorV2");
  TQ_BUG("true", kNOT_IMPLEMENTED);
  tqcore::CExpected<Point> exp{tqcore::CError()};
  (void)exp.error();  // counts as inspected: the report above is the failure
  return exp;
}

double CCoordConv::absoluteHorizontalAccuracy3Sigma(const std::vector<tqmath::Vec<double, 2>>&,
                                                    const std::vector<tqmath::Vec<double, 3>>&,
                                                    const std::vector<double>&) {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::absoluteHorizontalAccuracy3Sigma");
  TQ_BUG("true", kNOT_IMPLEMENTED);
  return 0.0;
}

double CCoordConv::absoluteHorizontalAccuracyCE(const std::vector<tqmath::Vec<double, 2>>&,
                                                const std::vector<tqmath::Vec<double, 3>>&, const std::vector<double>&,
                                                const double&) {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::absoluteHorizontalAccuracyCE");
  TQ_BUG("true", kNOT_IMPLEMENTED);
  return 0.0;
}

CCoordConvFactory* CCoordConv::factory() {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::factory");
  return m_pFactory;
}

const CCoordConvFactory* CCoordConv::factory() const {
  TQ_TRACE_SCOPE("tqacc::CCoordConv::factory");
  return m_pFactory;
}

CCoordConvFactory::CCoordConvFactory() = default;
CCoordConvFactory::~CCoordConvFactory() = default;

bool CCoordConvFactory::isCordConvTypeSupported(const std::string&) const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvFactory::isCordConvTypeSupported");
  return false;
}

bool CCoordConvFactory::isCordConvTypeSupported(const CCoordConv::Type&) const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvFactory::isCordConvTypeSupported");
  return false;
}

CCoordConv* CCoordConvFactory::create(const std::string&, const tqcore::CProperties&) {
  TQ_TRACE_SCOPE("tqacc::CCoordConvFactory::create");
  TQ_BUG("true", kNOT_IMPLEMENTED);
  return nullptr;
}

CCoordConv* CCoordConvFactory::create(const CCoordConv::Type&, const tqcore::CProperties&) {
  TQ_TRACE_SCOPE("tqacc::CCoordConvFactory::create");
  TQ_BUG("true", kNOT_IMPLEMENTED);
  return nullptr;
}

uint32_t CCoordConvFactory::id() const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvFactory::id");
  return m_id;
}

void CCoordConvFactory::setID(const uint32_t& id) {
  TQ_TRACE_SCOPE("tqacc::CCoordConvFactory::setID");
  m_id = id;
}

}  // namespace tqacc
