#pragma once
// tqacc::CCoordConvRef: a client's handle on a live coordinate converter, the converter's id in
// the live-converter registry (0 is NIL). Handles are plain values: copying or dropping one
// never touches the converter, which lives from Create until destroy is called on any handle
// that carries its id. Every call looks the converter up again; a handle caches nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "acc_coord_conv.h"
#include "acc_export.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class TQACC_API CCoordConvRef {
 public:
  CCoordConvRef() = default;
  explicit CCoordConvRef(uint32_t id) : m_id(id) {}
  CCoordConvRef(const CCoordConvRef&) = default;
  CCoordConvRef(CCoordConvRef&&) = default;
  CCoordConvRef& operator=(const CCoordConvRef&) = default;
  CCoordConvRef& operator=(CCoordConvRef&&) = default;
  ~CCoordConvRef() = default;

  // A converter of that kind from the first factory of the provider that supports it, built
  // (unless the boolean property "NotBuild" is true) and registered. Errors: "Unsupported
  // provider type", "Could not create", the build's error, the registration's error.
  static tqcore::CExpected<CCoordConvRef> Create(const CCoordConv::Type& type, const tqcore::CProperties& properties,
                                                 const char* provider);
  // The same for a custom conversion named by text; always built.
  static tqcore::CExpected<CCoordConvRef> Create(const std::string& type, const tqcore::CProperties& properties,
                                                 const char* provider);

  // Unregisters the converter and has its factory destroy it; the handle becomes NIL. Other
  // handles on the same id are not told: their calls report that the converter is gone.
  void destroy();
  bool isNIL() const { return CCoordConv::kINVALID_ID == m_id; }
  uint32_t id() const { return m_id; }

  CCoordConv::Point convert(const CCoordConv::Point& point) const;
  CCoordConv::Point geolocationError(const CCoordConv::Point& point) const;
  tqcore::CExpected<CCoordConv::Point> geolocationErrorV2(const CCoordConv::Point& point) const;
  double absoluteHorizontalAccuracy3Sigma(const std::vector<tqmath::Vec<double, 2>>& imagePoints,
                                          const std::vector<tqmath::Vec<double, 3>>& groundPoints,
                                          const std::vector<double>& values) const;
  double absoluteHorizontalAccuracyCE(const std::vector<tqmath::Vec<double, 2>>& imagePoints,
                                      const std::vector<tqmath::Vec<double, 3>>& groundPoints,
                                      const std::vector<double>& values, const double& scalar) const;
  std::string provider() const;
  std::vector<CCoordConv::Type> supportedConvTypes() const;
  std::vector<std::string> suppertedCustomConvTypes() const;

 protected:
  // The registered converter; a NIL handle or an id no longer registered is a bug report
  // (after which a quiet stand-in that answers zeros is returned).
  CCoordConv& resolve();
  CCoordConv& resolve() const;

 private:
  uint32_t m_id = CCoordConv::kINVALID_ID;
};

}  // namespace tqacc
