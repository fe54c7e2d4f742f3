#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "acc_pixel_types.h"
#include "tq_test.h"

namespace {

using namespace tqacc;

TEST(AccPixelTypes, TableEqualsGolden) {
  const auto result = tqtest::RunProcess({tqtest::BinPath("tq_acc_pixel_table_probe")});
  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_EQ(tqtest::ReadFile(std::string(TQ_SOURCE_DIR) + "/acc/tests/data/pixel_types.golden"), result.out);
}

TEST(AccPixelTypes, NamesRoundTrip) {
  for (unsigned c = 0; c <= 21; ++c)
    EXPECT_EQ(c, PixelTypeFromString(PixelTypeToString(static_cast<PixelType>(c)))) << c;
  EXPECT_STREQ("UNKNOWN", PixelTypeToString(static_cast<PixelType>(255)));
  EXPECT_EQ(CPXU32, PixelTypeFromString("CPXU32"));
  for (const char* text : {"GRAY8 ", "gray8", "UNKNOWN", ""}) EXPECT_EQ(UNDEF, PixelTypeFromString(text)) << text;
}

TEST(AccPixelTypes, SizesAndLayers) {
  EXPECT_EQ(14u, PixelSize(LYNU16, 7));
  EXPECT_EQ(0u, PixelSize(LYNF32, 0));
  EXPECT_EQ(3u, PixelSize(RGB24, 7));
  EXPECT_EQ(16u, PixelSize(CPXF64, 1));
  EXPECT_EQ(4u, PixelSize(HSI, 1));
  EXPECT_EQ(0u, PixelSize(static_cast<PixelType>(200), 3));
  // Formed in 32 bits: four billion layers of four bytes wrap.
  EXPECT_EQ(static_cast<uint32_t>(0x40000001u * 4u), PixelSize(LYNF32, 0x40000001u));
  EXPECT_EQ(REAL32, PixelTypeForLYN(LYNF32));
  EXPECT_EQ(GRAY8, PixelTypeForLYN(LYNU08));
  EXPECT_EQ(GRAY16, PixelTypeForLYN(LYNU16));
  EXPECT_EQ(HSI, PixelTypeForLYN(HSI));
  EXPECT_EQ(UNDEF, PixelTypeForLYN(UNDEF));
  EXPECT_EQ(UNDEF, PixelTypeForLYN(static_cast<PixelType>(22)));
}

TEST(AccPixelTypes, RecordSizesEqualBytesPerPixel) {
  const std::pair<PixelType, size_t> records[] = {
      {RGB16, sizeof(SPixelRGB16)},   {GRAY8, sizeof(SPixelGray8)},           {GRAY16, sizeof(SPixelGray16)},
      {RGB24, sizeof(SPixelRGB24)},   {BGR24, sizeof(SPixelBGR24)},           {RGBA, sizeof(SPixelRGBA)},
      {ABGR, sizeof(SPixelABGR)},     {REAL32, sizeof(SPixelF32)},            {CPXF32, sizeof(SPixelComplexF32)},
      {CPXI16, sizeof(SPixelComplexI16)}, {CPXU16, sizeof(SPixelComplexU16)}, {CPXI32, sizeof(SPixelComplexI32)},
      {CPXU32, sizeof(SPixelComplexU32)}, {CPXF64, sizeof(SPixelComplexF64)}, {REAL64, sizeof(SPixelF64)},
      {RGBF32, sizeof(SPixelRGBF32)}, {CH4F32, sizeof(SPixelNLayers<float, 4>)}, {HSI, sizeof(SPixelHSI)}};
  for (const auto& [type, size] : records) EXPECT_EQ(PixelSize(type, 1), size) << PixelTypeToString(type);
  EXPECT_EQ(16u, sizeof(UGenericPixel));
  EXPECT_EQ(32u, sizeof(SPixelQueryOut));
  EXPECT_EQ(80u, sizeof(SDispatch));
  EXPECT_EQ(3u, SDispatch::kDIMENSION_MAX);
  EXPECT_TRUE(std::is_trivially_copyable_v<SPixelHSI> && std::is_trivially_copyable_v<SPixelRGBA>);
}

TEST(AccPixelTypes, BitFieldsAndWords) {
  SPixelRGB16 p;
  uint16_t word = 0xFC00;
  std::memcpy(&p, &word, 2);
  EXPECT_EQ(63u, p.u2B);
  EXPECT_EQ(0u, p.u2R);
  EXPECT_EQ(0u, p.u2G);
  word = 0x001F;
  std::memcpy(&p, &word, 2);
  EXPECT_EQ(31u, p.u2R);

  SPixelHSI h{3599, 100, 255, 17};
  SPixelHSI copy;
  copy = h;
  uint32_t bits;
  std::memcpy(&bits, &copy, 4);
  EXPECT_EQ(3599u | (100u << 12) | (255u << 19) | (17u << 27), bits);

  SPixelRGBA rgba{};
  rgba.px.com = {1, 2, 3, 4};
  EXPECT_EQ(0x04030201u, rgba.px.u4Word);
  SPixelABGR abgr{};
  abgr.px.com = {1, 2, 3, 4};  // alpha, blue, green, red
  EXPECT_EQ(0x04030201u, abgr.px.u4Word);
  EXPECT_EQ(4u, abgr.px.com.btR);
}

TEST(AccPixelTypes, RgbaOrderAlphaDominates) {
  SPixelRGBA a{}, b{};
  a.px.com = {255, 0, 0, 0};
  b.px.com = {0, 0, 0, 1};
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(a < a);
}

TEST(AccPixelTypes, Classification) {
  struct Case {
    PixelType type;
    bool rgb;
    PixelType component;
    uint8_t channels;
  } cases[] = {{RGB16, true, GRAY8, 3},   {RGB24, true, GRAY8, 3},   {BGR24, true, GRAY8, 3},
               {RGBA, true, GRAY8, 4},    {ABGR, true, GRAY8, 4},    {RGBF32, true, REAL32, 3},
               {CH4F32, true, REAL32, 4}, {GRAY8, false, UNDEF, 0},  {GRAY16, false, UNDEF, 0},
               {REAL32, false, UNDEF, 0}, {REAL64, false, UNDEF, 0}, {UNDEF, false, UNDEF, 0},
               {CPXF32, false, UNDEF, 0}, {LYNU16, false, UNDEF, 0}, {HSI, false, UNDEF, 0},
               {static_cast<PixelType>(99), false, UNDEF, 0}};
  for (const auto& c : cases) {
    PixelType component = LYNF32;
    uint8_t channels = 99;
    EXPECT_EQ(c.rgb, IsImageRGB(c.type, &component, &channels)) << int(c.type);
    EXPECT_EQ(c.component, component) << int(c.type);
    EXPECT_EQ(c.channels, channels) << int(c.type);
  }
  EXPECT_TRUE(IsImageRGB(RGBF32, nullptr, nullptr));
  for (unsigned c = 0; c < 256; ++c)
    EXPECT_EQ(c >= 9 && c <= 14, IsImageComplex(static_cast<PixelType>(c))) << c;
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(AccPixelTypes, TypeInfoOfUnknownCodeLeavesInfo) {
  PixelTypeInfo info{"keep", 5, 6, 7};
  PixelTypeToTypeInfo(static_cast<PixelType>(22), info);
  EXPECT_STREQ("keep", info.szType);
  EXPECT_EQ(5, info.iRank);
  EXPECT_EQ(6, info.iSigned);
  EXPECT_EQ(7u, info.u8Size);
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(AccPixelTypes, EnumerateReplacesTheList) {
  std::vector<std::pair<PixelType, std::string>> list{{UNDEF, "old"}, {HSI, "older"}};
  EXPECT_EQ(21u, EnumeratePixelTypes(list));
  ASSERT_EQ(21u, list.size());
  EXPECT_EQ(RGB16, list.front().first);
  EXPECT_EQ("RGB16", list.front().second);
  EXPECT_EQ(HSI, list.back().first);
  EXPECT_EQ("HSI", list.back().second);
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(i + 1, list[i].first);
}

}  // namespace
