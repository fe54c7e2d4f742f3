// Product, scalar product, sum and print of matrices, with the thread's error handler.
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "blas_dynamic_matrix.h"
#include "blas_test_matrix.h"
#include "blas_test_services.h"
#include "core_error.h"

using namespace tqblas;
using BlasArithmetic = BlasServices;
using MD = CMatrix<double, tqacc::SPixelF64>;

namespace {
// Runs fn on a thread of its own whose error handler records the messages; the handler goes
// with the thread.
template <typename Fn>
std::vector<std::string> WithRecordingHandler(Fn fn) {
  std::vector<std::string> messages;
  std::thread worker([&] {
    CAbstractMatrix::SetErrorHandler([&](const tqcore::CError& e) { messages.emplace_back(e.messageOnly()); });
    fn();
  });
  worker.join();
  return messages;
}
}  // namespace

TEST_F(BlasArithmetic, ProductRefusalsGoToTheHandler) {
  bool nilWrong = false, nilBoth = false, nilFirst = false, nilSecond = false;
  auto messages = WithRecordingHandler([&] {
    MD a = MD::Empty(2, 3, 1.0), b = MD::Empty(2, 3, 1.0), none;
    nilWrong = (a * b).isNIL();
    nilBoth = (none * none).isNIL();
    MD row = MD::Empty(1, 2, 1.0), column = MD::Empty(2, 1, 1.0);
    nilFirst = (none * MD::Empty(0, 1, 1.0)).isNIL();
    nilSecond = (column * none).isNIL() && (row * none).isNIL();
  });
  EXPECT_TRUE(nilWrong && nilBoth && nilFirst && nilSecond);
  const std::vector<std::string> expected = {"Wrong dimensions", "The first input image is NIL.",
                                             "The first input image is NIL.", "Wrong dimensions", "Wrong dimensions"};
  EXPECT_EQ(expected, messages);
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(BlasArithmetic, ProductOfARowAndAColumn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::vector<double> row, column;
    double expected;
  } cases[] = {{{0, 1}, {nan, 2}, 2}, {{0, 1}, {inf, 2}, 2}, {{nan, 3}, {0, 2}, 6}, {{1, 2, 3}, {4, 5, 6}, 32}};
  for (const auto& c : cases) {
    MD row = Make<MD>({c.row});
    MD column = MD::Empty(c.column.size(), 1, 0.0);
    for (size_t k = 0; k < c.column.size(); ++k) column[k][0].f8Px = c.column[k];
    MD p = row * column;
    ASSERT_EQ(1u, p.nrows());
    ASSERT_EQ(1u, p.ncols());
    EXPECT_EQ(c.expected, p[0][0].f8Px);
  }
  // A NaN met by a non-zero factor stays.
  EXPECT_TRUE(std::isnan((Make<MD>({{1, 1}}) * Make<MD>({{nan}, {1}}))[0][0].f8Px));
}

TEST_F(BlasArithmetic, ProductAccumulatesInTheElementType) {
  // float: 1e8 + 1 is 1e8 again, so the sum is 0 where a double sum would be 1.
  using MF = CMatrix<float, tqacc::SPixelF32>;
  EXPECT_EQ((Elements<MF>{{0.0f}}), Read(Make<MF>({{1e8f, 1, -1e8f}}) * Make<MF>({{1}, {1}, {1}})));
  // double in REAL32 pixels: summed as double, stored as float.
  using MDF = CMatrix<double, tqacc::SPixelF32>;
  EXPECT_EQ((Elements<MDF>{{double(float(3.0 * double(0.1f)))}}),
            Read(Make<MDF>({{0.1, 0.1, 0.1}}) * Make<MDF>({{1}, {1}, {1}})));
  // unsigned char wraps at 256, short at 2^16.
  using MB = CMatrix<unsigned char, tqacc::SPixelGray8>;
  EXPECT_EQ((Elements<MB>{{44}}), Read(Make<MB>({{200, 100}}) * Make<MB>({{1}, {1}})));
  using MS = CMatrix<short, tqacc::SPixelGray16>;
  EXPECT_EQ((Elements<MS>{{-32768}}), Read(Make<MS>({{32767, 1}}) * Make<MS>({{1}, {1}})));
  using MI = CMatrix<int, tqacc::SPixelRGBA>;
  EXPECT_EQ((Elements<MI>{{-2147483647 - 1}}), Read(Make<MI>({{2147483647, 1}}) * Make<MI>({{1}, {1}})));
}

TEST_F(BlasArithmetic, SumAndScalarProductAreSilent) {
  CRecordingConsole console;
  bool empty = false;
  auto messages = WithRecordingHandler([&] {
    empty = (MD::Empty(2, 2, 1.0) + MD::Empty(2, 3, 1.0)).isNIL() && (MD() + MD()).isNIL() && (2.0 * MD()).isNIL() &&
            (MD::Empty(2, 2, 1.0) + MD()).isNIL();
  });
  EXPECT_TRUE(empty);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ("", console.errText);
  EXPECT_EQ((Elements<MD>{{1.5, -2}}), Read(0.5 * Make<MD>({{3, -4}})));
}

TEST_F(BlasArithmetic, PrintWritesRowsAtThePrecision) {
  using MI = CMatrix<int, tqacc::SPixelRGBA>;
  struct {
    std::string expected;
    int precision;
  } doubles[] = {{"1.50 -2.00 \n0.00 3.25 \n", 2}, {"2 -2 \n0 3 \n", 0}};
  for (const auto& c : doubles) {
    CRecordingConsole console;
    MD m = Make<MD>({{1.5, -2}, {0, 3.25}});
    m.print(c.precision);
    EXPECT_EQ(c.expected, console.errText);
  }
  CRecordingConsole console;
  MI m = Make<MI>({{1, -2, 30}});
  m.print(3);
  MD none;
  none.print(3);
  EXPECT_EQ("1 -2 30 \n", console.errText);
}
