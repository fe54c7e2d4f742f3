#include "acc_coord_conv_ref.h"

#include "acc_service_coord_conv_factory_registry.h"
#include "acc_service_coord_conv_registry.h"
#include "core_abort.h"
#include "core_properties.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_coord_conv_ref");

namespace tqacc {

namespace {

// What resolve hands out after a report that the handler returned from: a converter that
// answers zeros and empty lists without reporting again.
class CNilFactory final : public CCoordConvFactory {
 public:
  std::string provider() override { return std::string(); }
  void destroy(CCoordConv*) override {}
};

class CNilConverter final : public CCoordConv {
 public:
  CNilConverter() : CCoordConv(&Factory()) {}
  std::string provider() override { return std::string(); }
  tqcore::CExpected<bool> build(const tqcore::CProperties&) override { return false; }

 protected:
  Point convert(const Point&) override { return Point{}; }
  Point geolocationError(const Point&) override { return Point{}; }
  tqcore::CExpected<Point> geolocationErrorV2(const Point&) override { return Point{}; }
  double absoluteHorizontalAccuracy3Sigma(const std::vector<tqmath::Vec<double, 2>>&,
                                          const std::vector<tqmath::Vec<double, 3>>&,
                                          const std::vector<double>&) override {
    return 0.0;
  }
  double absoluteHorizontalAccuracyCE(const std::vector<tqmath::Vec<double, 2>>&,
                                      const std::vector<tqmath::Vec<double, 3>>&, const std::vector<double>&,
                                      const double&) override {
    return 0.0;
  }

 private:
  static CNilFactory& Factory() {
    static CNilFactory factory;
    return factory;
  }
};

CCoordConv& NilConverter() {
  static CNilConverter converter;
  return converter;
}

// Both forms of Create; they differ only in the factory registry's createFor.
template <typename Kind>
tqcore::CExpected<CCoordConvRef> CreateRef(const tqcore::CCoreTrace& ___ct, const Kind& kind,
                                           const tqcore::CProperties& properties, const char* provider) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  CCSCoordConvRegistry& ccr = manager.service<CCSCoordConvRegistry>();
  CCSCoordConvFactoryRegistry& cfr = manager.service<CCSCoordConvFactoryRegistry>();
  auto expCreate = cfr.createFor(kind, properties, provider);
  if (expCreate.isError()) return expCreate.error();
  CCoordConv* pConverter = expCreate.get();
  if (nullptr == pConverter) return CCoordConvRef();
  auto expAdd = ccr.itemAdd(*pConverter);
  if (expAdd.isError()) {
    // Nobody could reach an unregistered converter again: it goes back to its factory.
    const tqcore::CError error = expAdd.error();
    cfr.destroy(pConverter);
    return error;
  }
  const uint32_t id = expAdd.get();
  if (CCoordConv::kINVALID_ID == id) TQ_BUG("CCoordConv::kINVALID_ID == id", "Invalid ID");
  return CCoordConvRef(id);
}

}  // namespace

tqcore::CExpected<CCoordConvRef> CCoordConvRef::Create(const CCoordConv::Type& type,
                                                       const tqcore::CProperties& properties, const char* provider) {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::Create");
  return CreateRef(___ct, type, properties, provider);
}

tqcore::CExpected<CCoordConvRef> CCoordConvRef::Create(const std::string& type, const tqcore::CProperties& properties,
                                                       const char* provider) {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::Create");
  return CreateRef(___ct, type, properties, provider);
}

void CCoordConvRef::destroy() {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::destroy");
  if (isNIL()) return;
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  CCSCoordConvRegistry& ccr = manager.service<CCSCoordConvRegistry>();
  if (!ccr.contains(id())) {
    TQ_BUG("!ccr.contains(id())", "Coordinate Converter does not exist");
    m_id = CCoordConv::kINVALID_ID;
    return;
  }
  CCoordConv* pConverter = ccr.item(id());
  auto expRemove = ccr.itemRemove(id());
  if (expRemove.isError()) ___ct.logAt(tqcore::CError::kERROR, "%s E=%s", "ccr.itemRemove(id())", expRemove.error().messageOnly());
  m_id = CCoordConv::kINVALID_ID;
  if (nullptr != pConverter) manager.service<CCSCoordConvFactoryRegistry>().destroy(pConverter);
}

CCoordConv& CCoordConvRef::resolve() {
  return static_cast<const CCoordConvRef*>(this)->resolve();
}

CCoordConv& CCoordConvRef::resolve() const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::resolve");
  if (isNIL()) {
    TQ_BUG("isNIL()", "NIL coordinate converter");
    return NilConverter();
  }
  CCSCoordConvRegistry& ccr = tqcore::CCoreServiceManager::GetInstance().service<CCSCoordConvRegistry>();
  if (!ccr.contains(id())) {
    TQ_BUG("!ccr.contains(id())", "Coordinate Converter does not exist");
    return NilConverter();
  }
  CCoordConv* pConverter = ccr.item(id());
  return nullptr != pConverter ? *pConverter : NilConverter();
}

CCoordConv::Point CCoordConvRef::convert(const CCoordConv::Point& point) const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::convert");
  return resolve().convert(point);
}

CCoordConv::Point CCoordConvRef::geolocationError(const CCoordConv::Point& point) const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::geolocationError");
  return resolve().geolocationError(point);
}

tqcore::CExpected<CCoordConv::Point> CCoordConvRef::geolocationErrorV2(const CCoordConv::Point& point) const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::geolocationErrorV2");
  return resolve().geolocationErrorV2(point);
}

double CCoordConvRef::absoluteHorizontalAccuracy3Sigma(const std::vector<tqmath::Vec<double, 2>>& imagePoints,
                                                       const std::vector<tqmath::Vec<double, 3>>& groundPoints,
                                                       const std::vector<double>& values) const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::absoluteHorizontalAccuracy3Sigma");
  return resolve().absoluteHorizontalAccuracy3Sigma(imagePoints, groundPoints, values);
}

double CCoordConvRef::absoluteHorizontalAccuracyCE(const std::vector<tqmath::Vec<double, 2>>& imagePoints,
                                                   const std::vector<tqmath::Vec<double, 3>>& groundPoints,
                                                   const std::vector<double>& values, const double& scalar) const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::absoluteHorizontalAccuracyCE");
  return resolve().absoluteHorizontalAccuracyCE(imagePoints, groundPoints, values, scalar);
}

std::string CCoordConvRef::provider() const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::provider");
  return resolve().provider();
}

std::vector<CCoordConv::Type> CCoordConvRef::supportedConvTypes() const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::supportedConvTypes");
  return resolve().supportedConvTypes();
}

std::vector<std::string> CCoordConvRef::suppertedCustomConvTypes() const {
  TQ_TRACE_SCOPE("tqacc::CCoordConvRef::suppertedCustomConvTypes");
  return resolve().suppertedCustomConvTypes();
}

}  // namespace tqacc
