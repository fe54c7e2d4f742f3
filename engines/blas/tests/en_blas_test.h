#pragma once
// The engine's tests run against its operations registered in a fastlet registry of their own,
// beside the buffer and image registries that matrices live in; oracles are numpy programs run
// by Debian's /usr/bin/python3.
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "acc_service_registry_fastlet.h"
#include "blas_test_matrix.h"
#include "blas_test_services.h"
#include "en_blas.h"

using M64 = tqblas::CMatrix<double, tqacc::SPixelF64>;
using M32 = tqblas::CMatrix<float, tqacc::SPixelF32>;
using MI32 = tqblas::CMatrix<int, tqacc::SPixelRGBA>;
using MU32 = tqblas::CMatrix<unsigned int, tqacc::SPixelRGBA>;
using MIdx = MU32;

extern "C" void tq_acc_plugin_init();
extern "C" void tq_acc_plugin_teardown();

class EnBlas : public BlasServices {
 protected:
  void SetUp() override {
    BlasServices::SetUp();
    auto added = tqcore::CCoreServiceManager::GetInstance().registerService(m_fastlets);
    ASSERT_FALSE(added.isError());
    tq_acc_plugin_init();
  }
  void TearDown() override {
    tq_acc_plugin_teardown();
    auto removed = tqcore::CCoreServiceManager::GetInstance().unregisterService(tqacc::CCSFastletRegistry::Type());
    ASSERT_FALSE(removed.isError());
    BlasServices::TearDown();
  }
  template <typename Fn>
  Fn fastlet(const char* name) {
    TQ_TRACE_SCOPE("EnBlas::fastlet");
    return m_fastlets.__fastlet<Fn>(name, ___ct);
  }
  // Opens the ids the registry gives in the order of addition.
  class CRegistry : public tqacc::CCSFastletRegistry {
   public:
    uint32_t idOf(const std::string& name) const {
      const auto* p = itemByName(name, std::string());
      return p == nullptr ? 0 : p->id();
    }
  };
  CRegistry m_fastlets;
  static inline tqcore::CCoreTraceModule ___cm{"en_blas_test", nullptr};
};

// The message of an error result ("" for a value).
template <typename T>
std::string ErrorText(tqcore::CExpected<T>&& exp) {
  if (!exp.isError()) return std::string();
  return exp.error().messageOnly();
}

namespace numpy {

constexpr const char* kPython = "/usr/bin/python3";

inline bool Available() {
  if (0 != ::access(kPython, X_OK)) return false;
  return 0 == tqtest::RunProcess({kPython, "-c", "import numpy"}).exitCode;
}

// The numbers exactly (17 significant digits), blank-separated, one line per call.
inline std::string Line(const std::vector<double>& values) {
  std::string line;
  char text[64];
  for (double v : values) {
    std::snprintf(text, sizeof(text), "%.17g ", v);
    line += text;
  }
  return line + "\n";
}

// The head of a script that reads blocks of "m n ..." then m rows of a from its input; the
// rest of the script goes on with m, n, the line's further fields and a.
inline std::string BlockScript(const std::string& body) {
  return "import sys, numpy as np\n"
         "lines = sys.stdin.read().split('\\n')\n"
         "i = 0\n"
         "while i < len(lines) and lines[i].strip():\n"
         "  head = [int(v) for v in lines[i].split()]; m, n = head[0], head[1]; i += 1\n"
         "  a = np.array([[float(x) for x in lines[i + r].split()] for r in range(m)]); i += m\n" +
         body;
}

// Every number the script prints for the input given on its standard input.
inline std::vector<double> Run(const std::string& script, const std::string& input) {
  auto result = tqtest::RunProcess({kPython, "-c", script}, {}, input);
  EXPECT_EQ(0, result.exitCode) << result.err;
  std::vector<double> numbers;
  std::istringstream in(result.out);
  for (std::string word; in >> word;) numbers.push_back(std::stod(word));
  return numbers;
}

}  // namespace numpy

#define SKIP_WITHOUT_NUMPY() \
  if (!numpy::Available()) GTEST_SKIP() << numpy::kPython << " with numpy is not available"
