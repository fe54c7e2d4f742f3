// COORD_CONV_VAVERU::SUN_ANGLES: sun zenith and azimuth at the centre of the VNIR geolocation
// grid, at the product's start time.
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

#include "core_byte_string.h"
#include "core_strings.h"
#include "en_coordconv_vaveru_private.h"
#include "en_coordconv_vaveru_sun.h"

TQ_TRACE_MODULE("fastlet_sun_angles");

namespace tq_en_coordconv_vaveru {

tqcore::CExpected<bool, tqcore::CError> sun_angles(const tqacc::CHDLoaderRef& product, float& zenith, float& azimuth) {
  TQ_TRACE_SCOPE("tq_en_coordconv_vaveru::sun_angles");
  const std::string level = ProcessingLevel(product);
  auto expGrids = ReadGeoGrids(___ct, product);
  if (expGrids.isError()) return expGrids.error();
  auto expStart = product.mapped<std::string>("Product_StartTime");
  if (expStart.isError()) return expStart.error();
  const std::string start = expStart.get();
  // The date is parsed in the classic locale; its day of the year comes from the date fields
  // alone, whatever the process's time zone.
  std::tm date{};
  std::istringstream in(start);
  in.imbue(std::locale::classic());
  in >> std::get_time(&date, "%Y-%m-%dT%H:%M:%S");
  if (in.fail()) return TQ_ERROR("Failed std::get_time");
  const int dayOfYear = DayOfYear(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
  const std::vector<std::string> parts = tqcore::split(start, "T");
  if (parts.size() < 2) return TQ_ERROR("Invalid product time");
  const std::vector<std::string> fields = tqcore::split(parts[1], ":");
  if (fields.size() < 3) return TQ_ERROR("Invalid product time");
  float hms[3] = {};
  for (int i = 0; i < 3; ++i) {
    auto exp = tqcore::CByteString::CStringToReal32(fields[i].c_str());
    if (exp.isError()) return exp.error();
    hms[i] = exp.get();
  }
  const float hours = (hms[0] + hms[1] / 60.0f) + hms[2] / 3600.0f;
  auto expCentre = CentrePoint(___ct, expGrids.get(), "1" == level);
  if (expCentre.isError()) return expCentre.error();
  const SSunPosition sun = SunPosition(dayOfYear, hours, static_cast<float>(expCentre.get().m_v[0]),
                                       static_cast<float>(expCentre.get().m_v[1]));
  zenith = sun.zenith;
  azimuth = sun.azimuth;
  return true;
}

TQ_EN_CCV_REGISTRAR(sun_angles, TQ_FASTLET_COORD_CONV_VAVERU_SUN_ANGLES, SigSunAngles, &sun_angles)

}  // namespace tq_en_coordconv_vaveru
