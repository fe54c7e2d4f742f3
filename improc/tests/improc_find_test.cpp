// Threshold search: which pixels are listed and zeroed, in which order, and the refusals.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "improc_image.h"
#include "improc_test_support.h"
#include "math_vec_inlines.h"

namespace {

using namespace improctest;
using Found = std::vector<tqmath::Vec<unsigned long long, 2>>;
using FindFn = tqcore::CExpected<tqacc::CImage2D> (*)(const tqacc::CImage2D&, float, Found&);

const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<std::pair<unsigned long long, unsigned long long>> Positions(const Found& found) {
  std::vector<std::pair<unsigned long long, unsigned long long>> out;
  for (const auto& p : found) out.emplace_back(p.x(), p.y());
  return out;
}

// Equal values, NaN matching NaN.
void ExpectPixels(const std::vector<float>& expected, const std::vector<float>& got, const std::string& what) {
  ASSERT_EQ(expected.size(), got.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(got[i])) << what << " " << i;
    else EXPECT_EQ(expected[i], got[i]) << what << " " << i;
  }
}

TEST(ImageFind, ListsAndZeroesStrictlyBeyondTheThreshold) {
  // 3 x 3: equal values, a NaN, and hits on the first and the last line.
  const std::vector<float> values = {5, 1, 2, 2, kNaN, 7, -1, 2, 9};
  const tqacc::CImage2D in = Real32(3, 3, values);
  using P = std::vector<std::pair<unsigned long long, unsigned long long>>;
  struct Case {
    const char* name;
    FindFn fn;
    float t;
    std::vector<float> image;
    P positions;
  } cases[] = {
      {"ImageFindGreaterThan", ImageFindGreaterThan, 2, {0, 1, 2, 2, kNaN, 0, -1, 2, 0}, {{0, 0}, {2, 1}, {2, 2}}},
      {"ImageFindLesserThan", ImageFindLesserThan, 2, {5, 0, 2, 2, kNaN, 7, 0, 2, 9}, {{1, 0}, {0, 2}}},
      {"ImageFindGreaterThan", ImageFindGreaterThan, 100, values, {}},
      {"ImageFindLesserThan", ImageFindLesserThan, -100, values, {}},
      {"ImageFindLesserThan", ImageFindLesserThan, kNaN, values, {}},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.name) + " " + std::to_string(c.t);
    Found found;
    CConsoleCapture console;
    const tqacc::CImage2D out = ValueOf(c.fn(in, c.t, found));
    EXPECT_EQ(tqacc::REAL32, out.info().type) << what;
    ExpectPixels(c.image, Real32Pixels(out), what);
    EXPECT_EQ(c.positions, Positions(found)) << what;
    char line[128];
    std::snprintf(line, sizeof(line), "%s (3x3 THRESHOLD %f)\n", c.name, double(c.t));
    EXPECT_EQ(line, console.outText);
  }
  ExpectPixels(values, Real32Pixels(in), "input untouched");
}

TEST(ImageFind, CallsAccumulateInTheCallersList) {
  Found found{tqmath::Vec<unsigned long long, 2>{7, 7}};
  CConsoleCapture console;
  (void)ValueOf(ImageFindGreaterThan(Real32(2, 2, {0, 3, 3, 0}), 1, found));
  (void)ValueOf(ImageFindLesserThan(Real32(2, 1, {0, 3}), 1, found));
  using P = std::vector<std::pair<unsigned long long, unsigned long long>>;
  EXPECT_EQ((P{{7, 7}, {1, 0}, {0, 1}, {0, 0}}), Positions(found));
}

TEST(ImageFind, RefusesNilAndOtherTypesBeforeCreatingAnything) {
  struct Case {
    tqacc::CImage2D in;
    const char* error;
  } cases[] = {{tqacc::CImage2D(), "Input is NIL"},
               {improctest::NewImage(2, 2, tqacc::GRAY8), "Input not REAL32"},
               {improctest::Gray16(2, 1, {1, 2}), "Input not REAL32"}};
  for (const Case& c : cases)
    for (FindFn fn : {ImageFindGreaterThan, ImageFindLesserThan}) {
      Found found;
      CConsoleCapture console;
      EXPECT_EQ(c.error, ErrorOf(fn(c.in, 0, found)));
      EXPECT_TRUE(found.empty());
    }
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST(ImageFind, SubImageIsSearchedInItsOwnCoordinates) {
  const tqacc::CImage2D big = Real32(4, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  Found found;
  CConsoleCapture console;
  const tqacc::CImage2D out = ValueOf(ImageFindGreaterThan(ValueOf(big.subImage(1, 1, 2, 2)), 5.5f, found));
  ExpectPixels({5, 0, 0, 0}, Real32Pixels(out), "window");
  using P = std::vector<std::pair<unsigned long long, unsigned long long>>;
  EXPECT_EQ((P{{1, 0}, {0, 1}, {1, 1}}), Positions(found));
}

}  // namespace
