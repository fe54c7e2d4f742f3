#include "acc_pixel_types.h"

#include <cstring>

#include "core_trace.h"

TQ_TRACE_MODULE("acc_pixel_types");

namespace tqacc {

namespace {

constexpr uint8_t kTypeCount = 22;

// One row per code: the table of the pixel vocabulary.
struct SRow {
  const char* name;
  uint64_t bytes;        // per pixel; per layer for the layered types
  const char* sample;
  int32_t rank;
  int32_t isSigned;
  bool layered;
  PixelType perLayer;    // the type itself for the unlayered ones
  bool complex;
  PixelType component;   // colour types only
  uint8_t channels;
};

constexpr SRow kRows[kTypeCount] = {
    {"UNDEF", 0, "undefined", 0, 0, false, UNDEF, false, UNDEF, 0},
    {"RGB16", 2, "integer16", 2, 0, false, RGB16, false, GRAY8, 3},
    {"GRAY8", 1, "integer8", 2, 0, false, GRAY8, false, UNDEF, 0},
    {"GRAY16", 2, "integer16", 2, 0, false, GRAY16, false, UNDEF, 0},
    {"RGB24", 3, "integer8", 4, 0, false, RGB24, false, GRAY8, 3},
    {"BGR24", 3, "integer8", 4, 0, false, BGR24, false, GRAY8, 3},
    {"RGBA", 4, "integer32", 2, 0, false, RGBA, false, GRAY8, 4},
    {"ABGR", 4, "integer32", 2, 0, false, ABGR, false, GRAY8, 4},
    {"REAL32", 4, "float32", 2, 1, false, REAL32, false, UNDEF, 0},
    {"CPXF32", 8, "float32", 3, 1, false, CPXF32, true, UNDEF, 0},
    {"CPXI16", 4, "integer16", 3, 1, false, CPXI16, true, UNDEF, 0},
    {"CPXU16", 4, "integer16", 3, 0, false, CPXU16, true, UNDEF, 0},
    {"CPXI32", 8, "integer32", 3, 1, false, CPXI32, true, UNDEF, 0},
    {"CPXU32", 8, "integer32", 3, 0, false, CPXU32, true, UNDEF, 0},
    {"CPXF64", 16, "float64", 3, 1, false, CPXF64, true, UNDEF, 0},
    {"REAL64", 8, "float64", 2, 1, false, REAL64, false, UNDEF, 0},
    {"RGBF32", 12, "float32", 3, 0, false, RGBF32, false, REAL32, 3},
    {"CH4F32", 16, "float32", 4, 0, false, CH4F32, false, REAL32, 4},
    {"LYNU08", 1, "integer8", 4, 0, true, GRAY8, false, UNDEF, 0},
    {"LYNU16", 2, "integer16", 4, 0, true, GRAY16, false, UNDEF, 0},
    {"LYNF32", 4, "float32", 4, 0, true, REAL32, false, UNDEF, 0},
    {"HSI", 4, "integer32", 2, 0, false, HSI, false, UNDEF, 0},
};

// The order in which names are compared (the names are distinct, so it affects only speed).
constexpr PixelType kNameOrder[kTypeCount] = {UNDEF,  RGB16,  GRAY8,  GRAY16, RGB24,  BGR24,  RGBA,   ABGR,
                                              REAL32, REAL64, CPXF32, CPXF64, CPXI16, CPXU16, CPXI32, CPXU32,
                                              RGBF32, CH4F32, LYNU08, LYNU16, LYNF32, HSI};

const SRow* RowOf(PixelType type) { return type < kTypeCount ? &kRows[type] : nullptr; }

}  // namespace

const char* PixelTypeToString(PixelType type) {
  const SRow* row = RowOf(type);
  return row != nullptr ? row->name : "UNKNOWN";
}

PixelType PixelTypeFromString(const char* name) {
  for (PixelType type : kNameOrder)
    if (std::strcmp(name, kRows[type].name) == 0) return type;
  return UNDEF;
}

uint64_t PixelSize(PixelType type, uint32_t layers) {
  const SRow* row = RowOf(type);
  if (row == nullptr) return 0;
  if (row->layered) return static_cast<uint32_t>(layers * static_cast<uint32_t>(row->bytes));
  return row->bytes;
}

PixelType PixelTypeForLYN(PixelType type) {
  const SRow* row = RowOf(type);
  return row != nullptr ? row->perLayer : UNDEF;
}

void PixelTypeToTypeInfo(PixelType type, PixelTypeInfo& info) {
  TQ_TRACE_SCOPE("tqacc::PixelTypeToTypeInfo");
  const SRow* row = RowOf(type);
  if (row == nullptr) return;
  info.szType = row->sample;
  info.iRank = row->rank;
  info.iSigned = row->isSigned;
  info.u8Size = row->layered ? 0 : row->bytes;
}

bool IsImageComplex(PixelType type) {
  TQ_TRACE_SCOPE("tqacc::IsImageComplex");
  const SRow* row = RowOf(type);
  return row != nullptr && row->complex;
}

bool IsImageRGB(PixelType type, PixelType* component, uint8_t* channels) {
  TQ_TRACE_SCOPE("tqacc::IsImageRGB");
  const SRow* row = RowOf(type);
  const bool colour = row != nullptr && row->channels != 0;
  if (component != nullptr) *component = colour ? row->component : UNDEF;
  if (channels != nullptr) *channels = colour ? row->channels : 0;
  return colour;
}

uint64_t EnumeratePixelTypes(std::vector<std::pair<PixelType, std::string>>& list) {
  list.clear();
  for (uint8_t code = 1; code < kTypeCount; ++code)
    list.emplace_back(static_cast<PixelType>(code), kRows[code].name);
  return list.size();
}

bool operator<(const SPixelRGBA& a, const SPixelRGBA& b) {
  const auto word = [](const SPixelRGBA& p) {
    return static_cast<uint32_t>(p.px.com.btR) | (static_cast<uint32_t>(p.px.com.btG) << 8) |
           (static_cast<uint32_t>(p.px.com.btB) << 16) | (static_cast<uint32_t>(p.px.com.btA) << 24);
  };
  return word(a) < word(b);
}

}  // namespace tqacc
