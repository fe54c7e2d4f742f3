#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "blas_abstract_matrix.h"
#include "blas_info.h"
#include "blas_utilities.h"
#include "core_console.h"
#include "core_error.h"
#include "core_framework.h"
#include "blas_test_matrix.h"
#include "tq_test.h"

namespace {


tqcore::CError MakeError(const char* message) {
  return tqcore::CError(1, "blas_test", "test", message, tqcore::CError::kERROR, 0);
}

}  // namespace

TEST(BlasInfo, VersionRecord) {
  const auto& info = tqblas::CInfo::GetInstance();
  EXPECT_EQ(0x02000000u, info.versionNumber());
  EXPECT_EQ(0u, std::string(info.versionString()).rfind("2.0.0-", 0));
  EXPECT_EQ(info.versionString(), tqblas::CInfo::GetInstance().versionString());
  EXPECT_STREQ("NO-TI/", info.tagString());
  EXPECT_TRUE(tqblas::CInfo::VerifyGT(0, 0, 0, 2));
  EXPECT_FALSE(tqblas::CInfo::VerifyGT(0, 1, 0, 2));
}

TEST(BlasUtilities, SignAndPythag) {
  using tqblas::BlasExUtilities;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b, sign;
  } signs[] = {{3, -0.0, 3}, {-3, 0.0, 3}, {-3, nan, -3}, {3, nan, -3}, {3, -1, -3}, {-2, 5, 2}};
  for (const auto& c : signs) {
    const double got = BlasExUtilities::tqSIGN(c.a, c.b);
    EXPECT_EQ(c.sign, got) << c.a << " " << c.b;
  }
  struct PCase {
    double a, b, r;
  } pyth[] = {{3, 4, 5}, {-4, 3, 5}, {0, 0, 0}, {nan, 0, 0}, {1e300, 1e300, 1e300 * std::sqrt(2.0)}};
  for (const auto& c : pyth) EXPECT_DOUBLE_EQ(c.r, BlasExUtilities::pythag(c.a, c.b)) << c.a << " " << c.b;
  EXPECT_TRUE(std::isnan(BlasExUtilities::pythag(0, nan)));
}

TEST(BlasErrorHandler, DefaultWritesTheMessage) {
  CRecordingConsole console;
  tqblas::CAbstractMatrix::GetErrorHandler()(MakeError("Wrong dimensions"));
  EXPECT_EQ("[ERR_HNDL] Error L=1,M=blas_test,F=test,E=Wrong dimensions\n", console.errText);
}

TEST(BlasErrorHandler, PerThreadAndRemovedAtThreadEnd) {
  std::string seenHere, seenThere;
  bool otherSawOwn = false;
  std::thread other([&] {
    tqblas::CAbstractMatrix::SetErrorHandler([&](const tqcore::CError& e) { seenThere += e.messageOnly(); });
    tqblas::CAbstractMatrix::SetErrorHandler([&](const tqcore::CError& e) { seenThere += std::string("2:") + e.messageOnly(); });
    tqblas::CAbstractMatrix::GetErrorHandler()(MakeError("x"));
    otherSawOwn = true;
  });
  other.join();
  EXPECT_TRUE(otherSawOwn);
  EXPECT_EQ("2:x", seenThere);

  // This thread never set one: it gets the default handler.
  CRecordingConsole console;
  tqblas::CAbstractMatrix::GetErrorHandler()(MakeError("y"));
  // Threads started afterwards (possibly reusing the ended thread's id) start from the default too.
  for (int i = 0; i < 4; ++i) {
    std::thread later([] { tqblas::CAbstractMatrix::GetErrorHandler()(MakeError("z")); });
    later.join();
  }
  std::string expected = "[ERR_HNDL] Error L=1,M=blas_test,F=test,E=y\n";
  for (int i = 0; i < 4; ++i) expected += "[ERR_HNDL] Error L=1,M=blas_test,F=test,E=z\n";
  EXPECT_EQ(expected, console.errText);
  EXPECT_EQ("2:x", seenThere);
}
