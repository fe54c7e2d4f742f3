// Row/column to latitude/longitude/height of a GeoTIFF opened as hierarchical data: through
// its transformation matrix (geographic files) or its UTM tie point and pixel scale, the UTM
// step done by the geodetic engine's operation.
#include <functional>
#include <string>
#include <vector>

#include "acc_hd_loader_ref.h"
#include "acc_service_registry_fastlet.h"
#include "core_byte_string.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "core_trace.h"
#include "io_tiff_coordconv.h"
#include "math_type_system.h"

TQ_TRACE_MODULE("io_tiff_coordconv_rowcol2latlonh");

namespace tqiotiffhd {
namespace {

const char* const kUtmOperation = "COORD_CONV_DEFAULT::UTM2LATLONH";
using UtmOperation =
    std::function<tqcore::CExpected<bool>(const tqmath::Vec<double, 4>&, tqmath::Vec<double, 3>&)>;

template <std::size_t N>
bool ReadVec(const tqcore::CProperties& pro, const std::string& key, uint32_t type, std::vector<double>& out) {
  if (tqcore::GetTypeIDHelper<tqmath::Vec<double, N>>::GetTypeID() != type) return false;
  const auto v = tqcore::PGet<tqmath::Vec<double, N>>(pro, key, tqmath::Vec<double, N>{});
  out.assign(v.m_v, v.m_v + N);
  return true;
}

// The doubles of a geo-referencing property: a vector as the image loader stores it, or the
// small fixed vector the hierarchical-data loader makes of 2 to 4 values.
std::vector<double> DoublesOf(const tqcore::CProperties& pro, const std::string& key) {
  if (!pro.contains(key)) return {};
  auto type = pro.typeFor(key);
  if (type.isError()) return {};
  std::vector<double> out;
  const uint32_t id = type.get();
  if (ReadVec<2>(pro, key, id, out) || ReadVec<3>(pro, key, id, out) || ReadVec<4>(pro, key, id, out)) return out;
  return tqcore::PGet<std::vector<double>>(pro, key, {});
}

}  // namespace

std::string CRowCol2LatLonH::provider() {
  TQ_TRACE_SCOPE("tqiotiffhd::CRowCol2LatLonH::provider");
  return ProviderOf(factory(), ___ct);
}

tqcore::CExpected<bool> CRowCol2LatLonH::build(const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqiotiffhd::CRowCol2LatLonH::build");
  const tqacc::CHDLoaderRef loader(tqcore::PGet<uint32_t>(properties, "hd_loader_id", tqacc::CHDLoader::kINVALID_ID));
  if (loader.isNIL()) return TQ_ERROR("Invalid HD Loader");
  std::string prefix = tqcore::PGet<std::string>(properties, "geolocation_type", std::string());
  if (!prefix.empty()) prefix += "/";
  const tqcore::CProperties& pro = loader.properties();
  const std::string model = tqcore::PGet<std::string>(pro, prefix + "GTModelTypeGeoKey", std::string());
  if ("ModelTypeGeographic" == model) {
    const auto matrix = DoublesOf(pro, prefix + "TIFFTAG_GEOTRANSMATRIX");
    if (matrix.empty()) return true;
    if (matrix.size() < 16) return TQ_ERROR("TIFFTAG_GEOTRANSMATRIX malformed");
    for (int i = 0; i < 16; ++i) m_matrix[i] = matrix[i];
    m_mode = 1;
    return true;
  }
  if ("ModelTypeProjected" != model) return true;
  const std::string ascii = tqcore::PGet<std::string>(pro, prefix + "TIFFTAG_GEOASCIIPARAMS", std::string());
  const std::vector<std::string> parts = tqcore::split(ascii, ",");
  if (parts.size() < 2) return TQ_ERROR("TIFFTAG_GEOASCIIPARAMS malformed");
  const std::vector<std::string> words = tqcore::split(parts[0], " ");
  if (words.size() < 3) return TQ_ERROR("TIFFTAG_GEOASCIIPARAMS malformed");
  if ("UTM" != words[0]) return false;
  auto zone = tqcore::CByteString::CStringToReal64(words[2].c_str());
  if (zone.isError()) return zone.error();
  m_zone = zone.get();
  m_hemisphere = std::string::npos != ascii.find("Northern") ? 0.0 : 10000000.0;
  const auto scale = DoublesOf(pro, prefix + "TIFFTAG_GEOPIXELSCALE");
  m_scale = scale.size() >= 2 ? tqmath::Vec<double, 2>{scale[0], scale[1]} : tqmath::Vec<double, 2>{0.0, 0.0};
  const auto tie = DoublesOf(pro, prefix + "TIFFTAG_GEOTIEPOINTS");
  if (tie.size() < 6) return TQ_ERROR("TIFFTAG_GEOTIEPOINTS malformed");
  m_tieRaster = tqmath::Vec<double, 2>{tie[0], tie[1]};
  m_tie = tqmath::Vec<double, 2>{tie[3], tie[4]};
  m_mode = 2;
  return true;
}

tqacc::CCoordConv::Point CRowCol2LatLonH::convert(const Point& point) {
  TQ_TRACE_SCOPE("tqiotiffhd::CRowCol2LatLonH::convert");
  Point result{};
  const double row = point.m_v[0], column = point.m_v[1];
  if (1 == m_mode) {
    result.m_v[0] = m_matrix[4] * column + m_matrix[5] * row + m_matrix[7];
    result.m_v[1] = m_matrix[0] * column + m_matrix[1] * row + m_matrix[3];
    return result;
  }
  if (2 != m_mode) return result;
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (!manager.exists(tqacc::CCSFastletRegistry::Type())) return result;
  auto& operations = manager.service<tqacc::CCSFastletRegistry>();
  if (!operations.contains(kUtmOperation)) return result;
  const UtmOperation utm2llh = operations.__fastlet<UtmOperation>(kUtmOperation, ___ct);
  // GeoTIFF: the tie point's raster position (I, J) maps to its model (X, Y).
  const tqmath::Vec<double, 4> utm{m_tie.m_v[0] + (column - m_tieRaster.m_v[0]) * m_scale.m_v[0],
                                   m_tie.m_v[1] - (row - m_tieRaster.m_v[1]) * m_scale.m_v[1], m_zone, m_hemisphere};
  tqmath::Vec<double, 3> llh{0.0, 0.0, 0.0};
  auto exp = utm2llh(utm, llh);
  if (exp.isError()) (void)exp.error();  // an error of the operation leaves the zeros
  result.m_v[0] = llh.m_v[0];
  result.m_v[1] = llh.m_v[1];
  result.m_v[2] = llh.m_v[2];
  return result;
}

}  // namespace tqiotiffhd
