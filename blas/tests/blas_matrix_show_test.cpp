// matrix_show and symMatCheck over double matrices, read-only images included.
#include <cmath>
#include <limits>
#include <string>

#include "blas_test_matrix.h"
#include "blas_test_services.h"
#include "blas_utilities.h"

using namespace tqblas;
using BlasShow = BlasServices;
using MD = CMatrix<double, tqacc::SPixelF64>;

TEST_F(BlasShow, MatrixShowLines) {
  MD m = Make<MD>({{1, -2.5}, {0, 1e-3}});
  m.image().setReadOnly(true);  // read through the read-only row accessor
  CRecordingConsole console;
  BlasExUtilities::matrix_show(m, "A");
  EXPECT_EQ("A\nnrows: 2\nncols: 2\n 1.000000e+00 -2.500000e+00\n 0.000000e+00 1.000000e-03\n\n", console.errText);
  console.errText.clear();
  MD none;
  BlasExUtilities::matrix_show(none, "E");
  EXPECT_EQ("E\nnrows: 0\nncols: 0\n\n", console.errText);
  m.image().setReadOnly(false);
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(BlasShow, SymMatCheckTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Elements<MD> m;
    bool symmetric;
  } cases[] = {
      {{{0, 1e-17}, {0, 0}}, true},
      {{{1, 2}, {2.0000000000000004, 1}}, false},
      {{{1, nan}, {nan, 1}}, true},
      {{{1, inf}, {-inf, 1}}, true},
      {{{1, nan}, {0, 1}}, false},
      {{{1, inf}, {1, 1}}, false},
      {{{5}}, true},
      {{{1, 2, 3}, {2, 1, 4}, {3, 4, 1}}, true},
      {{{1, 2, 3}, {2, 1, 4}, {3, 4.5, 1}}, false},
  };
  int index = 0;
  for (const auto& c : cases) {
    MD m = Make<MD>(c.m);
    m.image().setReadOnly(true);
    EXPECT_EQ(c.symmetric, BlasExUtilities::symMatCheck(m)) << "case " << index++;
    m.image().setReadOnly(false);
  }
}

TEST_F(BlasShow, SymMatCheckRefusesIllegalMatrices) {
  MD wide = MD::Empty(2, 3, 0.0), none;
  EXPECT_REPORT_COND(BlasExUtilities::symMatCheck(wide), "Illegal Matrix", "mtxIn.nrows() != mtxIn.ncols()");
  EXPECT_REPORT_COND(BlasExUtilities::symMatCheck(none), "Illegal Matrix", "0 == mtxIn.ncols()");
}
