// BLAS::MATRIX_PRODUCT, BLAS::MATRIX_PRODUCT_ROWS and BLAS::MATVECPROD over images of the four
// pixel types they multiply: results, wrapping integer sums, the zero-term rule, the checks in
// order, and outputs that must not be written.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "en_blas_test.h"

using namespace tq_en_blas;
using MG16 = tqblas::CMatrix<unsigned short, tqacc::SPixelGray16>;
using MG8 = tqblas::CMatrix<unsigned char, tqacc::SPixelGray8>;

namespace {

// The bytes of the RGBA pixel (0, 0), least significant first.
std::vector<unsigned> Bytes(const MU32& m) {
  const unsigned word = Read(m)[0][0];
  return {word & 0xff, (word >> 8) & 0xff, (word >> 16) & 0xff, word >> 24};
}

const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST_F(EnBlas, MatrixProductOfEveryPixelType) {
  auto product = fastlet<FnProduct>(TQ_FASTLET_BLAS_MATRIX_PRODUCT);
  M64 a = Make<M64>({{1, 2, 3}, {4, 5, 6}}), b = Make<M64>({{1, 0}, {0, 1}, {1, 1}});
  M64 c = M64::Empty(2, 2, -1.0);
  ASSERT_EQ("", ErrorText(product(a.image(), b.image(), c.image())));
  EXPECT_EQ((Elements<M64>{{4, 5}, {10, 11}}), Read(c));

  M32 a32 = Make<M32>({{0.1f, 2}, {3, 4}}), b32 = Make<M32>({{1, 0.3f}, {1, 1}});
  M64 c32 = M64::Empty(2, 2, 0.0);
  ASSERT_EQ("", ErrorText(product(a32.image(), b32.image(), c32.image())));
  EXPECT_EQ(double(0.1f) + 2.0, Read(c32)[0][0]);
  EXPECT_EQ(double(0.1f) * double(0.3f) + 2.0, Read(c32)[0][1]);

  MG16 a16 = Make<MG16>({{65535, 65535}}), b16 = Make<MG16>({{65535}, {65535}});
  MU32 c16 = MU32::Empty(1, 1, 0u);
  ASSERT_EQ("", ErrorText(product(a16.image(), b16.image(), c16.image())));
  EXPECT_EQ((std::vector<unsigned>{0x02, 0x00, 0xFC, 0xFF}), Bytes(c16));

  MG8 a8 = Make<MG8>({{255, 1}, {2, 3}}), b8 = Make<MG8>({{255, 0}, {4, 5}});
  MU32 c8 = MU32::Empty(2, 2, 0u);
  ASSERT_EQ("", ErrorText(product(a8.image(), b8.image(), c8.image())));
  EXPECT_EQ((Elements<MU32>{{65029, 5}, {522, 15}}), Read(c8));

  // Every term counts: a zero times infinity spoils the element, as the plain sum does.
  M64 ai = Make<M64>({{0, 1}}), bi = Make<M64>({{kInf}, {2}});
  M64 ci = M64::Empty(1, 1, 0.0);
  ASSERT_EQ("", ErrorText(product(ai.image(), bi.image(), ci.image())));
  EXPECT_TRUE(std::isnan(Read(ci)[0][0]));

  // A smaller C receives the top-left block.
  M64 small = M64::Empty(1, 1, 0.0);
  ASSERT_EQ("", ErrorText(product(a.image(), b.image(), small.image())));
  EXPECT_EQ((Elements<M64>{{4}}), Read(small));
}

TEST_F(EnBlas, MatrixProductChecksInOrder) {
  auto product = fastlet<FnProduct>(TQ_FASTLET_BLAS_MATRIX_PRODUCT);
  M64 a23 = M64::Empty(2, 3, 1.0), b22 = M64::Empty(2, 2, 1.0), b32 = M64::Empty(3, 2, 1.0), c = M64::Empty(2, 2, 7.0);
  M32 b32f = M32::Empty(3, 2, 1.0f), a23f = M32::Empty(2, 3, 1.0f), c32 = M32::Empty(2, 2, 0.0f);
  MU32 rgba = MU32::Empty(2, 3, 1u);
  tqacc::CImage2D nil;
  struct Case {
    const tqacc::CImage2D *a, *b;
    tqacc::CImage2D* c;
    const char* message;
  };
  const std::vector<Case> cases = {
      {&a23.image(), &b22.image(), &c32.image(), "Invalid size"},
      {&a23.image(), &b32f.image(), &c.image(), "Invalid type for B"},
      {&a23f.image(), &b32f.image(), &c32.image(), "Invalid type for C"},
      {&a23.image(), &nil, &c.image(), "B is NIL"},
      {&a23.image(), &b32.image(), &nil, "C is NIL"},
      {&rgba.image(), &b32.image(), &c.image(), "unsupported pixel type"},
      {&nil, &b32.image(), &c.image(), "unsupported pixel type"},
  };
  for (const auto& k : cases) {
    CRecordingConsole console;
    EXPECT_EQ(k.message, ErrorText(product(*k.a, *k.b, *k.c)));
    const bool unsupported = std::string(k.message) == "unsupported pixel type";
    EXPECT_EQ(unsupported ? "Error: unsupported pixel type\n" : "", console.errText);
  }
  EXPECT_EQ((Elements<M64>{{7, 7}, {7, 7}}), Read(c));
  // A read-only C is refused before anything is written.
  tqacc::CImage2D readOnly = c.image();
  readOnly.setReadOnly(true);
  EXPECT_EQ("Output image is read-only.", ErrorText(product(a23.image(), b32.image(), readOnly)));
  readOnly.setReadOnly(false);
  EXPECT_EQ((Elements<M64>{{7, 7}, {7, 7}}), Read(c));
  // A C taller than A gets the rows A has, then the missing row's read fails.
  M64 tall = M64::Empty(3, 2, 0.0);
  auto exp = product(a23.image(), b32.image(), tall.image());
  EXPECT_TRUE(exp.isError());
  (void)exp.error();
  EXPECT_EQ((std::vector<double>{3, 3}), Read(tall)[0]);
  EXPECT_EQ((std::vector<double>{3, 3}), Read(tall)[1]);
  EXPECT_EQ((std::vector<double>{0, 0}), Read(tall)[2]);
  // A C wider than B gets B's columns of each row, then the read past B's last column fails.
  M64 wide = M64::Empty(2, 3, 0.0);
  auto expWide = product(a23.image(), b32.image(), wide.image());
  EXPECT_TRUE(expWide.isError());
  (void)expWide.error();
  EXPECT_EQ((Elements<M64>{{3, 3, 0}, {0, 0, 0}}), Read(wide));
}

TEST_F(EnBlas, RowWiseProductOfEveryPixelType) {
  auto rows = fastlet<FnProduct>(TQ_FASTLET_BLAS_MATRIX_PRODUCT_ROWS);
  M64 a = Make<M64>({{1, 2, 3}, {4, 5, 6}}), b = Make<M64>({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}});
  M64 c = M64::Empty(2, 4, 0.0);
  ASSERT_EQ("", ErrorText(rows(a.image(), b.image(), c.image())));
  EXPECT_EQ((Elements<M64>{{1, 2, 3, 6}, {4, 5, 6, 15}}), Read(c));
  M64 aat = M64::Empty(2, 2, 0.0);
  ASSERT_EQ("", ErrorText(rows(a.image(), a.image(), aat.image())));
  EXPECT_EQ((Elements<M64>{{14, 32}, {32, 77}}), Read(aat));

  M32 a32 = Make<M32>({{0.1f, 3}}), b32 = Make<M32>({{0.3f, 1}});
  M64 c32 = M64::Empty(1, 1, 0.0);
  ASSERT_EQ("", ErrorText(rows(a32.image(), b32.image(), c32.image())));
  EXPECT_EQ(double(0.1f) * double(0.3f) + 3.0, Read(c32)[0][0]);

  MG8 g8 = Make<MG8>({{255, 255, 255}});
  MU32 c8 = MU32::Empty(1, 1, 0u);
  ASSERT_EQ("", ErrorText(rows(g8.image(), g8.image(), c8.image())));
  EXPECT_EQ((std::vector<unsigned>{0x03, 0xFA, 0x02, 0x00}), Bytes(c8));

  MG16 g16 = Make<MG16>({{65535, 65535, 2}});
  MU32 c16 = MU32::Empty(1, 1, 0u);
  ASSERT_EQ("", ErrorText(rows(g16.image(), g16.image(), c16.image())));
  EXPECT_EQ(static_cast<unsigned>(2ull * 65535 * 65535 + 4), Read(c16)[0][0]);

  // A zero factor drops its term (an infinity facing it leaves the element finite); a NaN
  // facing a non-zero element spoils it.
  const double nan = std::nan("");
  M64 ai = Make<M64>({{kInf, 2}, {nan, 1}}), bi = Make<M64>({{0, 3}});
  M64 ci = M64::Empty(2, 1, 0.0);
  ASSERT_EQ("", ErrorText(rows(ai.image(), bi.image(), ci.image())));
  EXPECT_EQ(6.0, Read(ci)[0][0]);
  M64 bn = Make<M64>({{1, 3}});
  ASSERT_EQ("", ErrorText(rows(ai.image(), bn.image(), ci.image())));
  EXPECT_TRUE(std::isnan(Read(ci)[1][0]));
}

TEST_F(EnBlas, RowWiseProductChecksInOrderAndNeverWritesOutsideC) {
  auto rows = fastlet<FnProduct>(TQ_FASTLET_BLAS_MATRIX_PRODUCT_ROWS);
  M64 a23 = M64::Empty(2, 3, 1.0), b24 = M64::Empty(2, 4, 1.0), b43 = M64::Empty(4, 3, 1.0);
  M32 b23f = M32::Empty(2, 3, 1.0f), c24f = M32::Empty(2, 4, 0.0f);
  M64 c24 = M64::Empty(2, 4, 5.0), c14 = M64::Empty(1, 4, 5.0), c23 = M64::Empty(2, 3, 5.0);
  MU32 rgba = MU32::Empty(2, 3, 0u);
  tqacc::CImage2D nil;
  struct Case {
    const tqacc::CImage2D *a, *b;
    tqacc::CImage2D* c;
    const char* message;
  };
  const std::vector<Case> cases = {
      {&nil, &nil, &nil, "unsupported pixel type"},
      {&rgba.image(), &b43.image(), &c24.image(), "unsupported pixel type"},
      {&a23.image(), &nil, &c24.image(), "Error. The second input image is NIL"},
      {&a23.image(), &b43.image(), &nil, "Error. The output image is NIL"},
      {&a23.image(), &b24.image(), &c24.image(),
       "Columns number of the first image must have same columns number of second image "},
      {&a23.image(), &b23f.image(), &c24.image(), "The two input images must have same pixel type "},
      {&a23.image(), &b43.image(), &c14.image(), "Wrong output image size"},
      {&a23.image(), &b43.image(), &c23.image(), "Wrong output image size"},
      {&a23.image(), &b43.image(), &c24f.image(), "Wrong output image pixel type"},
  };
  for (const auto& k : cases) {
    CRecordingConsole console;
    EXPECT_EQ(k.message, ErrorText(rows(*k.a, *k.b, *k.c)));
  }
  EXPECT_EQ((Elements<M64>{{5, 5, 5, 5}}), Read(c14));
  EXPECT_EQ((Elements<M64>{{5, 5, 5}, {5, 5, 5}}), Read(c23));
  tqacc::CImage2D readOnly = c24.image();
  readOnly.setReadOnly(true);
  EXPECT_EQ("Output image is read-only.", ErrorText(rows(a23.image(), b43.image(), readOnly)));
  readOnly.setReadOnly(false);
  EXPECT_EQ((Elements<M64>{{5, 5, 5, 5}, {5, 5, 5, 5}}), Read(c24));
}

namespace {

// A vector of elements of V over memory of the test, with free capacity after its content.
template <typename V>
struct SVector {
  explicit SVector(const std::vector<V>& values, uint64_t spare = 0) : storage(values) {
    storage.resize(values.size() + spare);
    buffer = tqcore::CBuffer::AssumeMutableInside(storage.data(), storage.size() * sizeof(V), values.size() * sizeof(V));
  }
  std::vector<V> content() const {
    std::vector<V> out(buffer.countInBytes() / sizeof(V));
    std::memcpy(out.data(), storage.data(), out.size() * sizeof(V));
    return out;
  }
  std::vector<V> storage;
  tqcore::CBuffer buffer;
};

}  // namespace

TEST_F(EnBlas, MatrixVectorProductAppendsTheResult) {
  auto mv = fastlet<FnMatVec>(TQ_FASTLET_BLAS_MAT_VEC_PROD);
  M64 a = Make<M64>({{1, 2, 3}, {4, 5, 6}});
  SVector<double> x3({1, 1, 1}), x2({1, 1});
  SVector<double> y({}, 8);
  ASSERT_EQ("", ErrorText(mv(a.image(), x3.buffer, false, y.buffer)));
  EXPECT_EQ((std::vector<double>{6, 15}), y.content());
  ASSERT_EQ("", ErrorText(mv(a.image(), x2.buffer, true, y.buffer)));
  EXPECT_EQ((std::vector<double>{6, 15, 5, 7, 9}), y.content());

  // REAL32 images take and give doubles.
  M32 a32 = Make<M32>({{0.5f, 2}});
  SVector<double> xd({2, 0.25}), yd({}, 1);
  ASSERT_EQ("", ErrorText(mv(a32.image(), xd.buffer, false, yd.buffer)));
  EXPECT_EQ((std::vector<double>{1.5}), yd.content());

  // Grey images take and give unsigned 32-bit integers; sums wrap.
  MG8 g = Make<MG8>({{255, 1}, {2, 3}});
  SVector<unsigned> xu({0x01010102u, 3}), yu({}, 2);
  ASSERT_EQ("", ErrorText(mv(g.image(), xu.buffer, false, yu.buffer)));
  EXPECT_EQ((std::vector<unsigned>{static_cast<unsigned>(255ull * 0x01010102u + 3), 2u * 0x01010102u + 9}),
            yu.content());

  // Trailing bytes that make no whole element are ignored: 20 bytes against a width of 2.
  M64 w2 = Make<M64>({{1, 2}});
  std::vector<unsigned char> raw(24, 0);
  const double ones[2] = {1, 1};
  std::memcpy(raw.data(), ones, sizeof ones);
  tqcore::CBuffer x20 = tqcore::CBuffer::AssumeMutableInside(raw.data(), raw.size(), 20);
  SVector<double> y1({}, 1);
  ASSERT_EQ("", ErrorText(mv(w2.image(), x20, false, y1.buffer)));
  EXPECT_EQ((std::vector<double>{3}), y1.content());
}

TEST_F(EnBlas, MatrixVectorProductChecksBeforeAppending) {
  auto mv = fastlet<FnMatVec>(TQ_FASTLET_BLAS_MAT_VEC_PROD);
  M64 a = Make<M64>({{1, 2, 3}, {4, 5, 6}});
  M32 a32 = Make<M32>({{1, 2, 3}});
  MU32 rgba = MU32::Empty(1, 1, 0u);
  SVector<double> x2({1, 1}), x3({1, 1, 1}), y({9}, 1);
  SVector<float> xf({1, 1, 1});
  tqcore::CBuffer nilBuffer;
  tqacc::CImage2D nil;
  struct Case {
    const tqacc::CImage2D* a;
    const tqcore::CBuffer* x;
    bool transpose;
    tqcore::CBuffer* y;
    const char* message;
  };
  const std::vector<Case> cases = {
      {&nil, &nilBuffer, false, &nilBuffer, "Error. The input image is NIL"},
      {&a.image(), &nilBuffer, false, &nilBuffer, "Error. The input buffer is NIL"},
      {&a.image(), &x3.buffer, false, &nilBuffer, "Error. The output buffer is NIL"},
      {&rgba.image(), &x3.buffer, false, &y.buffer, "unsupported pixel type"},
      {&a.image(), &x2.buffer, false, &y.buffer, "Image columns number must have same vector buffer size "},
      {&a.image(), &x3.buffer, true, &y.buffer, "Image rows number must have same vector buffer size "},
      {&a32.image(), &xf.buffer, false, &y.buffer, "Image columns number must have same vector buffer size "},
      // Room for one more element, the result has two.
      {&a.image(), &x3.buffer, false, &y.buffer, "Output buffer has no room for the result"},
  };
  for (const auto& k : cases) {
    CRecordingConsole console;
    EXPECT_EQ(k.message, ErrorText(mv(*k.a, *k.x, k.transpose, *k.y)));
    EXPECT_EQ((std::vector<double>{9}), y.content());
  }
}
