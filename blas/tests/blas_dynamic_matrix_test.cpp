// Matrices over registered images: every compiled instance, registry accounting, refusals and
// the element conversions.
#include "blas_dynamic_matrix.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_pixel_accessors.h"
#include "blas_matrix_utilities.h"
#include "blas_test_matrix.h"
#include "blas_test_services.h"
#include "core_trace.h"

using namespace tqblas;
using BlasMatrix = BlasServices;

template <typename M>
class BlasMatrixInstance : public BlasServices {};

// The instances the library compiles, listed here on their own so that a change of the table
// shows.
using MatrixInstances =
    ::testing::Types<CMatrix<double, tqacc::SPixelF64>, CMatrix<float, tqacc::SPixelF32>,
                     CMatrix<short, tqacc::SPixelGray16>, CMatrix<signed char, tqacc::SPixelGray16>,
                     CMatrix<unsigned short, tqacc::SPixelGray16>, CMatrix<unsigned int, tqacc::SPixelRGBA>,
                     CMatrix<int, tqacc::SPixelRGBA>, CMatrix<unsigned char, tqacc::SPixelGray8>,
                     CMatrix<unsigned int, tqacc::SPixelGray16>, CMatrix<unsigned int, tqacc::SPixelGray8>,
                     CMatrix<double, tqacc::SPixelF32>, CMatrix<float, tqacc::SPixelF64>>;
TYPED_TEST_SUITE(BlasMatrixInstance, MatrixInstances);

TYPED_TEST(BlasMatrixInstance, EmptyFromCopyAndOperators) {
  using M = TypeParam;
  using T = typename M::Element;
  auto& images = this->m_images;
  {
    M a = M::Empty(2, 3, T(7));
    ASSERT_FALSE(a.isNIL());
    EXPECT_TRUE(a.isRegistered());
    EXPECT_EQ(2u, a.nrows());
    EXPECT_EQ(3u, a.ncols());
    EXPECT_EQ(3u, a.size().first);
    EXPECT_EQ(2u, a.size().second);
    EXPECT_FALSE(a.isReserved());
    EXPECT_EQ(tqacc::PixelTypeFor<typename M::Pixel>(), a.pixelType());
    EXPECT_TRUE(images.contains(a.image().id()));
    EXPECT_EQ((Elements<M>{{7, 7, 7}, {7, 7, 7}}), Read(a));

    Write(a, {{1, 2, 3}, {4, 5, 6}});
    M b = M::From(a);
    EXPECT_TRUE(b.isRegistered());
    EXPECT_NE(a.image().id(), b.image().id());
    EXPECT_EQ(Read(a), Read(b));
    EXPECT_EQ(2u, images.count());

    M c = M::Empty(2, 3, T(0));
    auto copied = CMatrixUtilities::Copy(c, a);
    ASSERT_FALSE(copied.isError()) << copied.error().message();
    EXPECT_EQ(Read(a), Read(c));

    EXPECT_EQ((Elements<M>{{2, 4, 6}, {8, 10, 12}}), Read(a + b));
    EXPECT_EQ((Elements<M>{{3, 6, 9}, {12, 15, 18}}), Read(3.0 * a));
    M t = Make<M>({{1, 0}, {0, 1}, {1, 1}});
    M p = a * t;
    EXPECT_FALSE(p.isRegistered());
    EXPECT_EQ((Elements<M>{{4, 5}, {10, 11}}), Read(p));
    EXPECT_EQ(4u, images.count());  // a, b, c, t; operator results stay out of the registry
  }
  EXPECT_EQ(0u, images.count());
}

TEST_F(BlasMatrix, MoveHandsTheRegistrationOn) {
  using M = CMatrix<double, tqacc::SPixelF64>;
  {
    M a = M::Empty(2, 2, 1.0);
    const uint32_t id = a.image().id();
    M b;
    b = std::move(a);
    EXPECT_TRUE(a.isNIL());
    EXPECT_FALSE(a.isRegistered());
    EXPECT_EQ(id, b.image().id());
    M c(std::move(b));
    EXPECT_TRUE(b.isNIL());
    EXPECT_TRUE(m_images.contains(id));
    EXPECT_EQ(1u, m_images.count());
  }
  EXPECT_EQ(0u, m_images.count());
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(BlasMatrix, AssigningOverARegisteredMatrixRemovesItsImage) {
  using M = CMatrix<float, tqacc::SPixelF32>;
  M a = M::Empty(2, 2, 1.0f);
  const uint32_t first = a.image().id();
  a = M::Empty(3, 1, 2.0f);
  EXPECT_FALSE(m_images.contains(first));
  EXPECT_TRUE(m_images.contains(a.image().id()));
  EXPECT_EQ(1u, m_images.count());
  EXPECT_EQ(3u, a.nrows());
}

TEST_F(BlasMatrix, WrappingLeavesTheRegistryAlone) {
  using M = CMatrix<double, tqacc::SPixelF64>;
  tqacc::CImage2D image = RamImage(2, 3, tqacc::REAL64);
  ASSERT_FALSE(image.isNIL());
  {
    M wrap(image);
    EXPECT_FALSE(wrap.isRegistered());
    wrap[1][0].f8Px = 4.5;
  }
  EXPECT_EQ(0u, m_images.count());
  EXPECT_EQ(4.5, M(image)[1][0].f8Px);  // the pixels are shared, not copied
}

TEST_F(BlasMatrix, RefusedSizesAndPixelTypesGiveEmptyMatrices) {
  using M = CMatrix<double, tqacc::SPixelF64>;
  CRecordingConsole console;
  struct Case {
    uint64_t rows, cols;
    const char* message;
  } cases[] = {{0, 3, "0 height"},
               {3, 0, "0 width"},
               {uint64_t(1) << 32, 1, "Size above 32 bits"},
               {1, uint64_t(1) << 32, "Size above 32 bits"}};
  for (const auto& c : cases) {
    console.errText.clear();
    M m = M::Empty(c.rows, c.cols, 1.0);
    EXPECT_TRUE(m.isNIL());
    EXPECT_FALSE(m.isRegistered());
    EXPECT_EQ(0u,
              console.errText.rfind("tqacc::CImage2DCreator::CreateInRAM({ ncols, nrows, tqacc::PixelTypeFor<P>() }, "
                                    "TQ_CORE_TRACE_INFO) E=L=",
                                    0))
        << console.errText;
    EXPECT_NE(std::string::npos, console.errText.find(std::string(",E=") + c.message + "\n")) << console.errText;
  }
  EXPECT_TRUE(M::From(M()).isNIL());

  tqacc::CImage2D gray = RamImage(2, 2, tqacc::GRAY8);
  ASSERT_FALSE(gray.isNIL());
  console.errText.clear();
  M wrong(gray);
  EXPECT_TRUE(wrong.isNIL());
  EXPECT_NE(std::string::npos, console.errText.find("E=Pixel type does not match the element type")) << console.errText;
  EXPECT_EQ(0u, m_images.count());
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(BlasMatrix, EmptyMatrixRowsAndCopyErrors) {
  using M = CMatrix<double, tqacc::SPixelF64>;
  M none;
  const M& cnone = none;
  EXPECT_TRUE(none[0].empty());
  EXPECT_TRUE(cnone[0].empty());
  M m = M::Empty(2, 2, 0.0);
  EXPECT_TRUE(m[2].empty());  // past the last row
  EXPECT_EQ(2u, m[1].size());
  EXPECT_REPORT_COND(m[0][2], "Out of range", "szIndex >= szCount");

  auto in = CMatrixUtilities::Copy(m, none);
  ASSERT_TRUE(in.isError());
  EXPECT_EQ("Input matrix is NIL.", std::string(in.error().messageOnly()));
  auto out = CMatrixUtilities::Copy(none, m);
  ASSERT_TRUE(out.isError());
  EXPECT_EQ("Output matrix is NIL.", std::string(out.error().messageOnly()));
}

TEST(BlasMatrixConversion, StoredValues) {
  using namespace tqacc;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Integer element types that fit the pixel come back unchanged.
  EXPECT_EQ(-5, (PixelToElement<signed char, SPixelGray16>(ElementToPixel<signed char, SPixelGray16>(-5))));
  EXPECT_EQ(-32768, (PixelToElement<short, SPixelGray16>(ElementToPixel<short, SPixelGray16>(-32768))));
  EXPECT_EQ(-7, (PixelToElement<int, SPixelRGBA>(ElementToPixel<int, SPixelRGBA>(-7))));
  EXPECT_EQ(4000000000u,
            (PixelToElement<unsigned int, SPixelRGBA>(ElementToPixel<unsigned int, SPixelRGBA>(4000000000u))));
  // Narrower pixels keep their own value.
  EXPECT_EQ(65535u, (PixelToElement<unsigned int, SPixelGray16>(ElementToPixel<unsigned int, SPixelGray16>(70000u))));
  EXPECT_EQ(255u, (PixelToElement<unsigned int, SPixelGray8>(ElementToPixel<unsigned int, SPixelGray8>(256u))));
  EXPECT_EQ(double(0.1f), (PixelToElement<double, SPixelF32>(ElementToPixel<double, SPixelF32>(0.1))));
  // Doubles into integer element types saturate; NaN gives 0.
  struct Case {
    double v;
    int asInt;
    unsigned asUnsigned;
    signed char asChar;
  } cases[] = {{nan, 0, 0, 0},
               {1e300, 2147483647, 4294967295u, 127},
               {-1e300, -2147483647 - 1, 0, -128},
               {-2.7, -2, 0, -2},
               {2.7, 2, 2, 2},
               {200.0, 200, 200, 127},
               {-0.5, 0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.asInt, SaturatingCast<int>(c.v)) << c.v;
    EXPECT_EQ(c.asUnsigned, SaturatingCast<unsigned>(c.v)) << c.v;
    EXPECT_EQ(c.asChar, SaturatingCast<signed char>(c.v)) << c.v;
  }
}

TEST_F(BlasMatrix, ScalarProductSaturatesIntegerElements) {
  using M = CMatrix<short, tqacc::SPixelGray16>;
  M m = Make<M>({{100, -100, 3}});
  EXPECT_EQ((Elements<M>{{32767, -32768, 3000}}), Read(1000.0 * m));
  EXPECT_EQ((Elements<M>{{0, 0, 0}}), Read(std::nan("") * m));
  using U = CMatrix<unsigned int, tqacc::SPixelGray8>;
  EXPECT_EQ((Elements<U>{{0, 0}}), Read(-1.0 * Make<U>({{3, 1}})));
  EXPECT_EQ((Elements<U>{{255, 255}}), Read(300.0 * Make<U>({{3, 1}})));
}

TEST_F(BlasMatrix, ReadOnlyImagesAreReadNotWritten) {
  using M = CMatrix<double, tqacc::SPixelF64>;
  M m = M::Empty(1, 2, 4.0);
  m.image().setReadOnly(true);
  const M& view = m;
  EXPECT_EQ(4.0, view[0][1].f8Px);
  EXPECT_REPORT_COND(m[0], "Cannot write to read-only image", "image.isReadOnly()");
  m.image().setReadOnly(false);
}

TEST_F(BlasMatrix, AFailedRegistryRemovalIsABugReport) {
  using M = CMatrix<double, tqacc::SPixelF64>;
  M m = M::Empty(1, 1, 0.0);
  auto removed = m_images.itemRemove(m.image().id());
  ASSERT_FALSE(removed.isError());
  tqtest::CReturningHandler returning;
  m = M();  // ending the registration it owned
  ASSERT_EQ(1u, tqtest::Reports().size());
  EXPECT_EQ("exp.isError()", tqtest::Reports()[0].condition);
  EXPECT_NE(std::string::npos, tqtest::Reports()[0].message.find("E=Item does not exist"))
      << tqtest::Reports()[0].message;
  EXPECT_FALSE(m.isRegistered());
}
