#pragma once
// Small helpers of the matrix tests: a console that records, and matrices to and from nested
// lists of elements.
#include <cstdint>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_creator.h"
#include "blas_dynamic_matrix.h"
#include "core_trace.h"
#include "core_console.h"
#include "tq_test.h"

// Takes the process console's place while it lives.
class CRecordingConsole : public tqcore::CConsole {
 public:
  CRecordingConsole() {
    (void)tqcore::CConsole::GetInstance();  // the default exists before it is replaced
    tqcore::CConsole::RegisterConsole(this);
  }
  ~CRecordingConsole() override { tqcore::CConsole::ResetConsole(); }
  void out(const char* text) override { outText += text; }
  void err(const char* text) override { errText += text; }
  void flushOut() override {}
  void flushErr() override {}
  std::string outText, errText;
};

template <typename M>
using Elements = std::vector<std::vector<typename M::Element>>;

template <typename M>
Elements<M> Read(const M& m) {
  Elements<M> rows;
  for (uint64_t i = 0; i < m.nrows(); ++i) {
    const auto row = m[i];
    rows.emplace_back();
    for (uint64_t j = 0; j < row.size(); ++j)
      rows.back().push_back(tqblas::PixelToElement<typename M::Element>(row[j]));
  }
  return rows;
}

template <typename M>
void Write(M& m, const Elements<M>& values) {
  for (uint64_t i = 0; i < values.size(); ++i) {
    auto row = m[i];
    for (uint64_t j = 0; j < values[i].size(); ++j)
      row[j] = tqblas::ElementToPixel<typename M::Element, typename M::Pixel>(values[i][j]);
  }
}

// A registered matrix holding the rows given.
template <typename M>
M Make(const Elements<M>& values) {
  M m = M::Empty(values.size(), values.empty() ? 0 : values[0].size(), typename M::Element(0));
  Write(m, values);
  return m;
}

// A RAM image made outside the matrix class (NIL, with a test failure, when that fails).
inline tqacc::CImage2D RamImage(uint32_t width, uint32_t height, tqacc::PixelType type) {
  tqacc::CImage2D::Info info;
  info.szWidthInPixel = width;
  info.szHeightInPixel = height;
  info.type = type;
  auto made = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  if (made.isError()) {
    ADD_FAILURE() << made.error().message();
    return tqacc::CImage2D();
  }
  return made.get();
}
