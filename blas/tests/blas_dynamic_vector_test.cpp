#include <cstring>
#include <string>
#include <utility>

#include "blas_dynamic_vector.h"
#include "blas_test_services.h"
#include "blas_utilities.h"
#include "core_console.h"

using tqblas::CVector;
using BlasVector = BlasServices;

TEST_F(BlasVector, EmptyOfZeroIsNilAndTouchesNoRegistry) {
  const uint64_t before = m_buffers.count();
  {
    CVector<double> v = CVector<double>::Empty(0, 1.0);
    EXPECT_TRUE(v.isNIL());
    EXPECT_EQ(0u, v.size());
    EXPECT_EQ(0u, v.sizeInBytes());
    EXPECT_EQ(0u, m_buffers.count() - before);
    EXPECT_REPORT_COND(v[0], "Out of range", "x >= szItem");
  }
  EXPECT_EQ(before, m_buffers.count());
}

TEST_F(BlasVector, EmptyFillsAndRegistersOnce) {
  const uint64_t before = m_buffers.count();
  {
    CVector<double> v = CVector<double>::Empty(3, 2.5);
    EXPECT_FALSE(v.isNIL());
    EXPECT_EQ(3u, v.size());
    EXPECT_EQ(24u, v.sizeInBytes());
    EXPECT_NE(0u, v.id());
    EXPECT_EQ(before + 1, m_buffers.count());
    const double expected[3] = {2.5, 2.5, 2.5};
    EXPECT_EQ(0, std::memcmp(expected, v.data(), sizeof(expected)));
    EXPECT_REPORT_COND(v[3], "Out of range", "x >= szItem");

    CVector<double> copy = CVector<double>::From(v);
    copy[1] = -1.0;
    EXPECT_EQ(before + 2, m_buffers.count());
    EXPECT_EQ(2.5, v[1]);
    EXPECT_EQ(-1.0, std::as_const(copy)[1]);

    // Moving hands the registration over; assigning over a vector ends its own registration.
    CVector<double> moved(std::move(v));
    EXPECT_EQ(before + 2, m_buffers.count());
    copy = std::move(moved);
    EXPECT_EQ(before + 1, m_buffers.count());
    EXPECT_EQ(2.5, copy[1]);
  }
  EXPECT_EQ(before, m_buffers.count());
}

TEST_F(BlasVector, OverflowingSizeGivesNil) {
  const uint64_t before = m_buffers.count();
  CVector<double> v = CVector<double>::Empty(uint64_t(1) << 61, 0.0);
  EXPECT_TRUE(v.isNIL());
  EXPECT_EQ(before, m_buffers.count());
}

TEST_F(BlasVector, ShowPrintsTitleElementsAndEmptyLine) {
  struct CRecording : tqcore::CConsole {
    void out(const char* text) override { outText += text; }
    void err(const char* text) override { errText += text; }
    void flushOut() override {}
    void flushErr() override {}
    std::string outText, errText;
  } console;
  CVector<double> v = CVector<double>::Empty(2, 1.5);
  v[1] = -2.0;
  CVector<double> none;
  tqcore::CConsole::RegisterConsole(&console);
  tqblas::BlasExUtilities::vec_show(v, "v");
  tqblas::BlasExUtilities::vec_show(none, "n");
  tqcore::CConsole::ResetConsole();
  EXPECT_EQ("v\n 1.500000e+00\n -2.000000e+00\n\nn\n\n", console.errText);
  EXPECT_EQ("", console.outText);
}
