// The painter: colour values per pixel record, lines, 8x8 text clipped to the image and
// placing whole images (converted when their pixel type differs).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "acc_image2d_bytes.h"
#include "acc_image2d_painter.h"
#include "acc_image2d_support.h"
#include "acc_image2d_utility.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DPixelWriter;
using tqacc::CPainter;
using tqacctest::Bytes;
using tqacctest::InRAM;
using tqacctest::ReadAll;
using tqacctest::Uniform;
using tqacctest::WriteAll;
using UC = tqacc::CGenericColor<unsigned char>;
using Pos = tqmath::Vec<uint64_t, 2>;

template <typename T, typename C = unsigned char>
using Painter = CPainter<T, C, uint64_t>;

// A GRAY8 image of w x h pixels, every pixel `background`.
CImage2D Gray8(uint32_t w, uint32_t h, uint8_t background) {
  CImage2D image = InRAM(w, h, tqacc::GRAY8);
  WriteAll(image, Bytes(size_t(w) * h, background));
  return image;
}

// The GRAY8 bytes of `text` drawn at (x, y) on a w x h image of `background`, computed from
// the glyph table with every glyph pixel outside the image dropped.
Bytes ExpectedText(uint32_t w, uint32_t h, uint8_t background, uint8_t ink, int64_t x, int64_t y,
                   const std::string& text) {
  Bytes out(size_t(w) * h, background);
  for (size_t k = 0; k < text.size(); ++k) {
    const unsigned char* glyph = tqacc::gFont8x8Basic[static_cast<unsigned char>(text[k]) & 0x7F];
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        const int64_t px = x + 10 * int64_t(k) + c, py = y + r;
        if (((glyph[r] >> c) & 1) && px < w && py < h) out[size_t(py) * w + size_t(px)] = ink;
      }
    }
  }
  return out;
}

// The report that f makes (a failure when it makes none).
template <typename F>
tqtest::SReport ReportOf(F f) {
  try {
    f();
  } catch (const tqtest::CReportException& e) {
    return e.report;
  }
  ADD_FAILURE() << "no report";
  return {};
}

// The bytes of a 3 x 2 image of P filled with the colour.
template <typename P>
Bytes FillBytes(const UC& colour) {
  CImage2D image = InRAM(3, 2, tqacc::PixelTypeFor<P>());
  Painter<P> painter(image);
  painter.setColor(colour);
  painter.fillRect(0, 0, 3, 2);
  return ReadAll(image);
}

TEST(Image2DPainter, ColourValuesOfTheFill) {
  const UC colour{10, 20, 30, 40};
  struct Case {
    Bytes (*fill)(const UC&);
    Bytes pixel;
  };
  const float f100 = 100.0f;
  Bytes real32(4);
  std::memcpy(real32.data(), &f100, 4);
  const std::vector<Case> cases = {
      {FillBytes<tqacc::SPixelRGB24>, {10, 20, 30}},    {FillBytes<tqacc::SPixelBGR24>, {30, 20, 10}},
      {FillBytes<tqacc::SPixelABGR>, {40, 30, 20, 10}}, {FillBytes<tqacc::SPixelRGBA>, {10, 20, 30, 40}},
      {FillBytes<tqacc::SPixelGray8>, {20}},            {FillBytes<tqacc::SPixelF32>, real32},
      {FillBytes<tqacc::SPixelComplexI16>, {30, 0, 70, 0}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Bytes expected;
    for (int k = 0; k < 6; ++k) expected.insert(expected.end(), cases[i].pixel.begin(), cases[i].pixel.end());
    EXPECT_EQ(expected, cases[i].fill(colour)) << "case " << i;
  }
  // RGB16 takes the channels as 5-, 5- and 6-bit values without scaling.
  CImage2D rgb16 = InRAM(1, 1, tqacc::RGB16);
  Painter<tqacc::SPixelRGB16> p16(rgb16);
  p16.setColor(UC{31, 31, 63, 0});
  p16.fillRect(0, 0, 1, 1);
  EXPECT_EQ((Bytes{0xFF, 0xFF}), ReadAll(rgb16));
  p16.setColor(UC{32, 0, 0, 0});
  p16.fillRect(0, 0, 1, 1);
  EXPECT_EQ((Bytes{0, 0}), ReadAll(rgb16));
}

TEST(Image2DPainter, ConstructionChecksThePixelType) {
  CImage2D image = InRAM(4, 4, tqacc::GRAY8);
  CImage2DPixelWriter<tqacc::SPixelRGB24> writer(image);
  EXPECT_REPORT_COND(Painter<tqacc::SPixelRGB24> painter(writer), "Type mismatch",
                     "PixelTypeFor<T>() != pw.pixelType()");
  CImage2D real = InRAM(4, 4, tqacc::REAL32);
  EXPECT_REPORT(Painter<tqacc::SPixelGray8> painter(real), "Type mismatch");
  EXPECT_NO_REPORT(Painter<tqacc::SPixelGray8> painter(image));
}

TEST(Image2DPainter, LinesPaintWholeRowsAndColumnsAndNothingForLengthZero) {
  const uint32_t w = 7, h = 5;
  CImage2D image = Gray8(w, h, 0);
  Painter<tqacc::SPixelGray8> painter(image);
  painter.setColor(UC{9, 9, 9, 0});
  EXPECT_NO_REPORT(painter.drawHLine(0, 4, 0));
  EXPECT_NO_REPORT(painter.drawVLine(6, 0, 0));
  EXPECT_EQ(Bytes(w * h, 0), ReadAll(image));
  painter.drawHLine(0, 4, w);
  painter.drawVLine(6, 0, h);
  painter.drawHLine(2, 1, 3);
  const Bytes got = ReadAll(image);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const bool set = y == 4 || x == 6 || (y == 1 && x >= 2 && x <= 4);
      EXPECT_EQ(set ? 9 : 0, got[y * w + x]) << x << "," << y;
    }
  }
  // Lines that leave the image are bugs carrying the scan-line error, not clipped.
  const tqtest::SReport hr = ReportOf([&] { painter.drawHLine(5, 0, 3); });
  EXPECT_EQ("expPix1.isError()", hr.condition);
  EXPECT_NE(std::string::npos, hr.message.find("E=X out of range")) << hr.message;
  const tqtest::SReport vr = ReportOf([&] { painter.drawVLine(0, 3, 3); });
  EXPECT_EQ("expPix0.isError()", vr.condition);
  EXPECT_NE(std::string::npos, vr.message.find("E=Y out of range")) << vr.message;
}

TEST(Image2DPainter, TextSetsExactlyTheGlyphBitsOfItsCells) {
  CImage2D image = Gray8(20, 10, 7);
  Painter<tqacc::SPixelGray8> painter(image);
  painter.setColor(UC{200, 200, 200, 0});
  painter.drawText(Pos{0, 0}, "AB");
  const Bytes got = ReadAll(image);
  EXPECT_EQ(ExpectedText(20, 10, 7, 200, 0, 0, "AB"), got);
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(7, got[y * 20 + 8]);
    EXPECT_EQ(7, got[y * 20 + 9]);
  }
  // A count gives the number of characters, the zero byte included; codes past 127 draw the
  // glyph of their low seven bits; a null text draws nothing.
  CImage2D counted = Gray8(40, 8, 0);
  Painter<tqacc::SPixelGray8> p2(counted);
  p2.setColor(UC{1, 1, 1, 0});
  p2.drawText(Pos{0, 0}, "Hi\0k", 4);
  p2.drawText(Pos{0, 0}, nullptr, 3);
  EXPECT_EQ(ExpectedText(40, 8, 0, 1, 0, 0, std::string("Hi\0k", 4)), ReadAll(counted));
  CImage2D high = Gray8(8, 8, 0), low = Gray8(8, 8, 0);
  Painter<tqacc::SPixelGray8> ph(high), pl(low);
  ph.setColor(UC{1, 1, 1, 0});
  pl.setColor(UC{1, 1, 1, 0});
  ph.drawText(Pos{0, 0}, "\xC1");
  pl.drawText(Pos{0, 0}, "A");
  EXPECT_EQ(ReadAll(low), ReadAll(high));
}

TEST(Image2DPainter, GlyphTableHoldsThePrintableCodesOnly) {
  auto empty = [](int code) {
    for (int r = 0; r < 8; ++r)
      if (tqacc::gFont8x8Basic[code][r] != 0) return false;
    return true;
  };
  for (int code = 0; code < 32; ++code) EXPECT_TRUE(empty(code)) << code;
  EXPECT_TRUE(empty(127));
  EXPECT_TRUE(empty(' '));
  for (int code = 33; code < 127; ++code) EXPECT_FALSE(empty(code)) << code;
  // Distinct glyphs for the letters and digits.
  for (int a = '0'; a <= 'z'; ++a) {
    for (int b = a + 1; b <= 'z'; ++b) {
      if (std::isalnum(a) && std::isalnum(b)) {
        EXPECT_NE(0, std::memcmp(tqacc::gFont8x8Basic[a], tqacc::gFont8x8Basic[b], 8)) << char(a) << char(b);
      }
    }
  }
}

TEST(Image2DPainter, TextIsClippedToTheImageWithoutAReport) {
  struct Case {
    uint32_t w, h;
    uint64_t x, y;
    const char* text;
  };
  const std::vector<Case> cases = {
      {20, 10, 0, 2, "AB"},    // the last glyph row on the last image row
      {20, 10, 0, 7, "Wg"},    // rows below the image dropped
      {20, 10, 15, 0, "MMM"},  // a cell cut at the right edge, later cells dropped
      {23, 9, 3, 6, "#@#"},    // both edges
      {9, 9, 1, 1, "##"},      // second cell starts past the edge
  };
  for (const Case& c : cases) {
    CImage2D image = Gray8(c.w, c.h, 3);
    Painter<tqacc::SPixelGray8> painter(image);
    painter.setColor(UC{90, 90, 90, 0});
    EXPECT_NO_REPORT(painter.drawText(Pos{c.x, c.y}, c.text));
    EXPECT_EQ(ExpectedText(c.w, c.h, 3, 90, int64_t(c.x), int64_t(c.y), c.text), ReadAll(image)) << c.text;
  }
  // On a sub-image the glyphs stay inside the view: nothing reaches the parent's other columns.
  CImage2D parent = Gray8(30, 12, 0);
  CImage2D view = tqacctest::ValueOf(parent.subImage(5, 2, 12, 6));
  Painter<tqacc::SPixelGray8> painter(view);
  painter.setColor(UC{5, 5, 5, 0});
  EXPECT_NO_REPORT(painter.drawText(Pos{0, 0}, "MW"));
  const Bytes inView = ExpectedText(12, 6, 0, 5, 0, 0, "MW");
  const Bytes got = ReadAll(parent);
  for (uint32_t y = 0; y < 12; ++y) {
    for (uint32_t x = 0; x < 30; ++x) {
      const bool inside = x >= 5 && x < 17 && y >= 2 && y < 8;
      const uint8_t want = inside ? inView[(y - 2) * 12 + (x - 5)] : 0;
      EXPECT_EQ(want, got[y * 30 + x]) << x << "," << y;
    }
  }
}

TEST(Image2DPainter, DrawImageCopiesTheCommonAreaAtThePosition) {
  CImage2D target = Gray8(100, 100, 1);
  Bytes pattern(100);
  for (int i = 0; i < 100; ++i) pattern[i] = uint8_t(100 + i);
  CImage2D small = InRAM(10, 10, tqacc::GRAY8);
  WriteAll(small, pattern);
  Painter<tqacc::SPixelGray8> painter(target);
  painter.drawImage(small, Pos{95, 95});
  const Bytes got = ReadAll(target);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 95 && y >= 95;
      EXPECT_EQ(inside ? pattern[(y - 95) * 10 + (x - 95)] : 1, got[y * 100 + x]) << x << "," << y;
    }
  }
  EXPECT_REPORT_COND(painter.drawImage(small, Pos{100, 0}), "x out of range", "vpos.x() >= m_pw.widthInPixel()");
  EXPECT_REPORT_COND(painter.drawImage(small, Pos{0, 100}), "y out of range", "vpos.y() >= m_pw.heightInPixel()");
}

TEST(Image2DPainter, DrawImageConvertsAnotherPixelTypeThroughTheMatrix) {
  CImage2D grey = InRAM(3, 2, tqacc::GRAY8);
  WriteAll(grey, Bytes{0, 10, 20, 30, 40, 250});
  CImage2D real = InRAM(4, 3, tqacc::REAL32);
  WriteAll(real, Uniform(tqacc::SPixelF32{-1.0f}, 12));
  Painter<tqacc::SPixelF32, float> painter(real);
  painter.drawImage(grey, Pos{1, 1});
  CImage2D converted = tqacctest::ValueOf(tqacc::CImage2DUtility::From(grey, tqacc::REAL32));
  const Bytes want = ReadAll(converted);
  const Bytes got = ReadAll(real);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      float v;
      std::memcpy(&v, &got[(y * 4 + x) * 4], 4);
      if (x >= 1 && y >= 1) {
        float w;
        std::memcpy(&w, &want[((y - 1) * 3 + (x - 1)) * 4], 4);
        EXPECT_EQ(w, v) << x << "," << y;
      } else {
        EXPECT_EQ(-1.0f, v);
      }
    }
  }
  // The 16-bit channel instance places GRAY16 images and paints the mean of its channels.
  CImage2D g16 = InRAM(2, 2, tqacc::GRAY16);
  Painter<tqacc::SPixelGray16, unsigned short> p16(g16);
  p16.setColor(tqacc::CGenericColor<unsigned short>{60000, 60000, 60003, 0});
  p16.fillRect(0, 0, 2, 2);
  EXPECT_EQ(Uniform(tqacc::SPixelGray16{60001}, 4), ReadAll(g16));
  CImage2D src16 = InRAM(1, 1, tqacc::GRAY16);
  WriteAll(src16, Uniform(tqacc::SPixelGray16{0xBEEF}, 1));
  p16.drawImage(src16, Pos{1, 1});
  EXPECT_EQ(0xBEEF, reinterpret_cast<const uint16_t*>(ReadAll(g16).data())[3]);
}

}  // namespace
