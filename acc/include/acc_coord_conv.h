#pragma once
// Coordinate conversion as plug-ins provide it. A factory (one per provider name, owned and
// registered by its plug-in) creates converters; a converter performs one kind of conversion
// and is destroyed by the factory that made it. Clients reach converters only through
// tqacc::CCoordConvRef handles.
//
// Every conversion takes and returns ten doubles, of which it uses the leading ones; a
// converter zeroes all ten outputs before it fills its own.
#include <cstdint>
#include <string>
#include <vector>

#include "acc_export.h"
#include "core_expected.h"
#include "math_vec_inlines.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CCoordConvFactory;
class CCoordConvRef;
class CCSCoordConvFactoryRegistry;

class TQACC_API CCoordConv {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  // The kinds of conversion; 0 names none.
  enum Type : uint8_t {
    kCartesian2LatLonH = 1,
    kCartesian2RowCol = 2,
    kLatLonH2Cartesian = 3,
    kLatLonH2RowCol = 4,
    kLatLonH2UTM = 5,
    kRowCol2Cartesian = 6,
    kRowCol2LatLonH = 7,
    kUTM2LatLonH = 8,
    kIncidenceAngle = 9,
    kGeolocationMeasure = 10,
    kCartesian2AzRgTime = 11,
    kAzRgTime2Cartesian = 12,
    kLookAngle = 13,
  };
  using Point = tqmath::Vec<double, 10>;

  // pFactory made this converter and will destroy it; null is a bug report.
  explicit CCoordConv(CCoordConvFactory* pFactory);
  virtual ~CCoordConv();
  CCoordConv(const CCoordConv&) = delete;
  CCoordConv& operator=(const CCoordConv&) = delete;

  // The provider name (the factory's).
  virtual std::string provider() = 0;
  // The kinds this converter performs; the base lists none.
  virtual std::vector<Type> supportedConvTypes();
  // Names of custom conversions; the base lists none.
  virtual std::vector<std::string> suppertedCustomConvTypes();
  // Prepares the converter from its properties; any held value is success.
  virtual tqcore::CExpected<bool> build(const tqcore::CProperties& properties) = 0;

  uint32_t id() const;
  // Written by the live-converter registry when the converter is added.
  void setID(const uint32_t& id);

 protected:
  // Reached through a handle. The base versions report "Not implemented on specialization"
  // and give zeros (geolocationErrorV2: an empty error that counts as inspected).
  virtual Point convert(const Point& point);
  virtual Point geolocationError(const Point& point);
  virtual tqcore::CExpected<Point> geolocationErrorV2(const Point& point);
  virtual double absoluteHorizontalAccuracy3Sigma(const std::vector<tqmath::Vec<double, 2>>& imagePoints,
                                                  const std::vector<tqmath::Vec<double, 3>>& groundPoints,
                                                  const std::vector<double>& values);
  virtual double absoluteHorizontalAccuracyCE(const std::vector<tqmath::Vec<double, 2>>& imagePoints,
                                              const std::vector<tqmath::Vec<double, 3>>& groundPoints,
                                              const std::vector<double>& values, const double& scalar);

  CCoordConvFactory* factory();
  const CCoordConvFactory* factory() const;

 private:
  friend class CCoordConvRef;
  friend class CCSCoordConvFactoryRegistry;

  uint32_t m_id = kINVALID_ID;
  CCoordConvFactory* m_pFactory = nullptr;
};

class TQACC_API CCoordConvFactory {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CCoordConvFactory();
  virtual ~CCoordConvFactory();
  CCoordConvFactory(const CCoordConvFactory&) = delete;
  CCoordConvFactory& operator=(const CCoordConvFactory&) = delete;

  // The provider name the factory answers to.
  virtual std::string provider() = 0;
  // The base supports nothing.
  virtual bool isCordConvTypeSupported(const std::string& type) const;
  virtual bool isCordConvTypeSupported(const CCoordConv::Type& type) const;
  // A new, unbuilt converter; the base versions report "Not implemented on specialization"
  // and give null.
  virtual CCoordConv* create(const std::string& type, const tqcore::CProperties& properties);
  virtual CCoordConv* create(const CCoordConv::Type& type, const tqcore::CProperties& properties);
  // Destroys a converter this factory created.
  virtual void destroy(CCoordConv* pConverter) = 0;

  uint32_t id() const;
  // Written by the factory registry when the factory is added.
  void setID(const uint32_t& id);

 private:
  uint32_t m_id = kINVALID_ID;
};

}  // namespace tqacc
