// Registration of the engine's operations, the key dispatch of the keyed operations and the
// pixel-type check of their matrices.
#include <algorithm>
#include <string>
#include <vector>

#include "en_blas_test.h"

using namespace tq_en_blas;

namespace {

const std::vector<std::string> kNames = {TQ_FASTLET_BLAS_BACKSLASH,
                                         TQ_FASTLET_BLAS_COND,
                                         TQ_FASTLET_BLAS_INV,
                                         TQ_FASTLET_BLAS_LU,
                                         TQ_FASTLET_BLAS_MATRIX_PRODUCT,
                                         TQ_FASTLET_BLAS_MATRIX_PRODUCT_ROWS,
                                         TQ_FASTLET_BLAS_MAT_VEC_PROD,
                                         TQ_FASTLET_BLAS_POWELL,
                                         TQ_FASTLET_BLAS_NORM2,
                                         TQ_FASTLET_BLAS_SVD,
                                         TQ_FASTLET_BLAS_TRANSPOSE,
                                         TQ_FASTLET_BLAS_INTERP_1D};

// The registered names in the order they were added (by registry id).
template <typename Registry>
std::vector<std::string> Names(const Registry& registry) {
  std::vector<std::pair<uint32_t, std::string>> entries;
  registry.enumerate([&](const std::pair<std::string, std::string>& entry) {
    entries.emplace_back(registry.idOf(entry.first), entry.first);
    return true;
  });
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.second);
  return names;
}

}  // namespace

TEST_F(EnBlas, InitRegistersEveryOperationInOrderUnderTheEngineModule) {
  EXPECT_EQ(kNames, Names(m_fastlets));
  for (const auto& name : kNames) EXPECT_EQ("en_blas", m_fastlets.moduleForFastlet(name)) << name;
  EXPECT_EQ(tqcore::GetTypeNameHelper<FnLU>::GetTypeName(), m_fastlets.typeForFastlet(TQ_FASTLET_BLAS_LU));
  EXPECT_EQ(tqcore::GetTypeNameHelper<FnInterp1D>::GetTypeName(), m_fastlets.typeForFastlet(TQ_FASTLET_BLAS_INTERP_1D));

  CRecordingConsole console;
  EXPECT_NO_REPORT(tq_acc_plugin_init());
  EXPECT_EQ(kNames.size(), m_fastlets.count());
  EXPECT_EQ("", console.errText);
}

TEST_F(EnBlas, TeardownRemovesWhatIsThereAndSkipsWhatIsGone) {
  ASSERT_FALSE(m_fastlets.fastletRemove(TQ_FASTLET_BLAS_LU).isError());
  CRecordingConsole console;
  EXPECT_NO_REPORT(tq_acc_plugin_teardown());
  EXPECT_EQ(0u, m_fastlets.count());
  EXPECT_EQ("", console.errText);
  tq_acc_plugin_init();
  EXPECT_EQ(kNames, Names(m_fastlets));
}

TEST_F(EnBlas, UnknownKeysAreUnmappedWithOneConsoleLine) {
  auto lu = fastlet<FnLU>(TQ_FASTLET_BLAS_LU);
  auto inverse = fastlet<FnInv>(TQ_FASTLET_BLAS_INV);
  M64 a = Make<M64>({{1, 2}, {3, 4}});
  M64 y = Make<M64>({{0, 0}, {0, 0}});
  MIdx indx = MIdx::Empty(1, 2, 0u);
  for (const std::string key : {"F64", "f64 ", "", "norm2f64", "f 64"}) {
    CRecordingConsole console;
    int d = 7;
    auto exp = lu(key, a, indx, d);
    ASSERT_TRUE(exp.isError()) << key;
    const tqcore::CError error = exp.error();
    EXPECT_STREQ("Unmapped operation type.", error.messageOnly());
    EXPECT_STREQ("en_blas_fastlet_lu_decomposition", error.module());
    EXPECT_STREQ("tq_en_blas::luDecSet", error.function());
    EXPECT_EQ(7, d);
    std::vector<std::string> groups;
    ASSERT_TRUE(tqtest::RegexMatch(console.errText,
                                   R"(E \[tq_en_blas::fastlet_lu_decomposition::<lambda>::operator\(\)\] @\d+ == )"
                                   R"(exp\.isError\(\) \(C=L=\d+,M=en_blas_fastlet_lu_decomposition,)"
                                   R"(F=tq_en_blas::luDecSet,E=Unmapped operation type\.\)\n)"))
        << console.errText;
    EXPECT_EQ("Unmapped operation type.", ErrorText(inverse(key, a, y))) << key;
  }
  EXPECT_EQ((Elements<M64>{{1, 2}, {3, 4}}), Read(a));
}

TEST_F(EnBlas, MatricesOfAnotherPixelTypeThanTheKeyNamesAreRefused) {
  auto lu = fastlet<FnLU>(TQ_FASTLET_BLAS_LU);
  auto inverse = fastlet<FnInv>(TQ_FASTLET_BLAS_INV);
  M32 a32 = Make<M32>({{1, 2}, {3, 4}});
  M64 a64 = Make<M64>({{1, 2}, {3, 4}});
  MI32 ai = Make<MI32>({{1, 2}, {3, 4}});
  MIdx indx = MIdx::Empty(1, 2, 0u);
  M64 indx64 = M64::Empty(1, 2, 0.0);
  int d = 0;
  const std::string kMismatch = "Matrix pixel type does not match the operation type.";
  CRecordingConsole console;
  EXPECT_EQ(kMismatch, ErrorText(lu("f64", a32, indx, d)));
  EXPECT_EQ(kMismatch, ErrorText(lu("f32", a64, indx, d)));
  EXPECT_EQ(kMismatch, ErrorText(lu("i32", a64, indx, d)));
  EXPECT_EQ(kMismatch, ErrorText(lu("f64", a64, indx64, d)));
  EXPECT_EQ(kMismatch, ErrorText(inverse("f64", a64, ai)));
  EXPECT_EQ((Elements<M32>{{1, 2}, {3, 4}}), Read(a32));
  // A matrix of another element type over the key's pixels is the same matrix.
  tqblas::CMatrix<float, tqacc::SPixelF64> wide = Make<tqblas::CMatrix<float, tqacc::SPixelF64>>({{0, 2}, {3, 0}});
  EXPECT_EQ("", ErrorText(lu("f64", wide, indx, d)));
  EXPECT_EQ(-1, d);
}
