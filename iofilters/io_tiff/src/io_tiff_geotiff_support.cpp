// GeoTIFF code maps: the names of the coded values of seven GeoKeys, both ways. The lists are
// libgeotiff's own code tables, kept to the code ranges of GeoTIFF 1.0 (later revisions of
// those tables added codes that the 1.0 lists do not have).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core_abort.h"
#include "core_trace.h"
#include "io_tiff_common.h"

TQ_TRACE_MODULE("io_tiff_geotiff_support");

namespace tqiotiffex {
namespace {

struct SCode {
  const char* name;
  int value;
};

#undef ValuePair
#define ValuePair(name, value) {#name, value},
const SCode kGcs[] = {
#include <epsg_gcs.inc>
};
const SCode kDatum[] = {
#include <epsg_datum.inc>
};
const SCode kEllipse[] = {
#include <epsg_ellipse.inc>
};
const SCode kUnits[] = {
#include <epsg_units.inc>
};
#undef ValuePair
const SCode kModelType[] = {{"ModelTypeProjected", 1}, {"ModelTypeGeographic", 2}, {"ModelTypeGeocentric", 3}};
const SCode kRasterType[] = {{"RasterPixelIsArea", 1}, {"RasterPixelIsPoint", 2}};

struct SRange {
  int from, to;
};
// The GeoTIFF 1.0 code ranges of each list.
const std::vector<SRange> kGcsRanges = {{4201, 4315}, {4322, 4322}, {4324, 4324}, {4326, 4326},
                                        {4801, 4813}, {4901, 4902}, {4001, 4035}};
const std::vector<SRange> kDatumRanges = {{6201, 6315}, {6322, 6322}, {6324, 6324}, {6326, 6326},
                                          {6901, 6902}, {6001, 6035}};

using CodeMap = std::map<std::string, int>;

template <size_t N>
CodeMap MapOf(const SCode (&codes)[N], const std::vector<SRange>& ranges) {
  CodeMap out;
  for (const SCode& code : codes) {
    bool keep = ranges.empty();
    for (const SRange& r : ranges) keep = keep || (code.value >= r.from && code.value <= r.to);
    if (keep) out.emplace(code.name, code.value);
  }
  return out;
}

struct SMaps {
  CodeMap model = MapOf(kModelType, {});
  CodeMap raster = MapOf(kRasterType, {});
  CodeMap gcs = MapOf(kGcs, kGcsRanges);
  CodeMap datum = MapOf(kDatum, kDatumRanges);
  CodeMap ellipse = MapOf(kEllipse, {{7001, 7035}});
  CodeMap linear = MapOf(kUnits, {{9001, 9015}});
  CodeMap angular = MapOf(kUnits, {{9101, 9108}});
  std::map<std::string, const CodeMap*> index = {
      {"GTModelTypeGeoKey", &model},       {"GTRasterTypeGeoKey", &raster},
      {"GeographicTypeGeoKey", &gcs},      {"GeogGeodeticDatumGeoKey", &datum},
      {"GeogEllipsoidGeoKey", &ellipse},   {"GeogLinearUnitsGeoKey", &linear},
      {"GeogAngularUnitsGeoKey", &angular}};
};

// Built when the plug-in is loaded, read-only afterwards.
const SMaps gMaps;

const CodeMap* MapFor(const std::string& what) {
  const auto it = gMaps.index.find(what);
  return it == gMaps.index.end() ? nullptr : it->second;
}

}  // namespace

std::string GeoKeyFromNumberToString(const std::string& what, int value) {
  TQ_TRACE_SCOPE("tqiotiffex::GeoKeyFromNumberToString");
  if (what.empty()) {
    TQ_BUG("what.empty()", "'what' is empty string");
    return std::string();
  }
  if (gMaps.index.find(what) == gMaps.index.end()) return std::string();
  const CodeMap* pMap = MapFor(what);
  if (nullptr == pMap) {
    TQ_BUG("nullptr == pMap", "Pointer to map is NULL");
    return std::string();
  }
  for (const auto& [name, number] : *pMap)
    if (number == value) return name;
  return std::string();
}

int GeoKeyFromStringToNumber(const std::string& what, const std::string& name) {
  TQ_TRACE_SCOPE("tqiotiffex::GeoKeyFromStringToNumber");
  if (what.empty()) {
    TQ_BUG("what.empty()", "'what' is empty string");
    return 0;
  }
  if (gMaps.index.find(what) == gMaps.index.end()) return 0;
  const CodeMap* pMap = MapFor(what);
  if (nullptr == pMap) {
    TQ_BUG("nullptr == pMap", "Pointer to map is NULL");
    return 0;
  }
  const auto it = pMap->find(name);
  return it == pMap->end() ? 0 : it->second;
}

uint64_t GeoKeyCodeCount(const std::string& what) {
  const CodeMap* pMap = MapFor(what);
  return nullptr == pMap ? 0 : pMap->size();
}

}  // namespace tqiotiffex
