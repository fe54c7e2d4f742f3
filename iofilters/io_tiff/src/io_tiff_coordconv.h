#pragma once
// The "TIFF" coordinate-converter factory and its two converters: image row and column to
// latitude, longitude and height from a GeoTIFF's transformation matrix or its UTM tie point
// and pixel scale (the other direction converts nothing).
#include <string>
#include <vector>

#include "acc_coord_conv.h"

namespace tqiotiffhd {

class CCoordConvTIFFFactory : public tqacc::CCoordConvFactory {
 public:
  explicit CCoordConvTIFFFactory(const std::string& name) : m_name(name) {}
  std::string provider() override { return m_name; }
  using tqacc::CCoordConvFactory::create;
  using tqacc::CCoordConvFactory::isCordConvTypeSupported;
  bool isCordConvTypeSupported(const tqacc::CCoordConv::Type& type) const override;
  tqacc::CCoordConv* create(const tqacc::CCoordConv::Type& type, const tqcore::CProperties& properties) override;
  void destroy(tqacc::CCoordConv* pConverter) override;

 private:
  std::string m_name;
};

class CRowCol2LatLonH : public tqacc::CCoordConv {
 public:
  explicit CRowCol2LatLonH(tqacc::CCoordConvFactory* pFactory) : tqacc::CCoordConv(pFactory) {}
  std::string provider() override;
  std::vector<Type> supportedConvTypes() override { return {kRowCol2LatLonH}; }
  tqcore::CExpected<bool> build(const tqcore::CProperties& properties) override;
  Point convert(const Point& point) override;

  // What build found (for tests): 0 nothing, 1 matrix, 2 UTM.
  uint8_t mode() const { return m_mode; }

 private:
  uint8_t m_mode = 0;
  double m_matrix[16] = {};
  double m_hemisphere = 0.0;
  double m_zone = 0.0;
  tqmath::Vec<double, 2> m_scale{0.0, 0.0};
  tqmath::Vec<double, 2> m_tie{0.0, 0.0};
  // The tie point's raster position (I, J): GeoTIFF places (X, Y) there.
  tqmath::Vec<double, 2> m_tieRaster{0.0, 0.0};
};

class CLatLonH2RowCol : public tqacc::CCoordConv {
 public:
  explicit CLatLonH2RowCol(tqacc::CCoordConvFactory* pFactory) : tqacc::CCoordConv(pFactory) {}
  std::string provider() override;
  std::vector<Type> supportedConvTypes() override { return {kLatLonH2RowCol}; }
  tqcore::CExpected<bool> build(const tqcore::CProperties& properties) override;
  Point convert(const Point& point) override;
};

// Provider name of a converter's factory ("Factory pointer is NULL." without one).
std::string ProviderOf(tqacc::CCoordConvFactory* pFactory, const tqcore::CCoreTrace& trace);

}  // namespace tqiotiffhd
