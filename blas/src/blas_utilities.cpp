#include "blas_utilities.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "blas_abstract_matrix.h"
#include "blas_dynamic_matrix.h"
#include "blas_info.h"
#include "core_console.h"
#include "core_error.h"
#include "core_framework.h"
#include "core_trace.h"

TQ_TRACE_MODULE("blas_utilities");

namespace tqblas {

namespace {
constexpr uint32_t kBlasVersion = tqcore::PackVersion(2, 0, 0, 0);
constexpr const char* kBlasVersionText = "2.0.0";
constexpr const char* kBlasBuildTag = "LX-1";
constexpr const char* kBlasTags = "NO-TI/";
}  // namespace

TQ_DEFINE_VERSION_RECORD(CInfo, kBlasVersion, kBlasVersionText, kBlasBuildTag, kBlasTags)

namespace {

// Handlers keyed by the OS thread id. A thread-local guard erases the calling thread's entry
// when the thread ends, so a new thread that is given the same id never finds a dead one's.
class CHandlerTable {
 public:
  static CHandlerTable& Get() {
    static CHandlerTable* table = new CHandlerTable();  // outlives every thread-exit guard
    return *table;
  }
  bool find(uint32_t tid, CAbstractMatrix::ErrorHandler& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_handlers.find(tid);
    if (it == m_handlers.end()) return false;
    out = it->second;
    return true;
  }
  void set(uint32_t tid, const CAbstractMatrix::ErrorHandler& handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.erase(tid);
    m_handlers.emplace(tid, handler);
  }
  void erase(uint32_t tid) {
    CAbstractMatrix::ErrorHandler gone;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_handlers.find(tid);
    if (it == m_handlers.end()) return;
    gone = std::move(it->second);
    m_handlers.erase(it);
  }

 private:
  std::mutex m_mutex;
  std::unordered_map<uint32_t, CAbstractMatrix::ErrorHandler> m_handlers;
};

uint32_t CurrentThreadId() { return static_cast<uint32_t>(::syscall(SYS_gettid)); }

struct SThreadExitGuard {
  uint32_t tid = 0;
  bool armed = false;
  ~SThreadExitGuard() {
    if (armed) CHandlerTable::Get().erase(tid);
  }
};

void DefaultHandler(const tqcore::CError& error) {
  tqcore::CConsole::GetInstance().perr("[ERR_HNDL] Error %s\n", error.message());
}

struct SSubFrameworkRegistration {
  explicit SSubFrameworkRegistration(const char* name) {
    tqcore::detail::RegisterVersionRecord<CInfo>(name);
    CHandlerTable::Get();
  }
} gSubFrameworkRegistration("BLAS");

}  // namespace

CAbstractMatrix::~CAbstractMatrix() = default;

CAbstractMatrix::ErrorHandler CAbstractMatrix::GetErrorHandler() {
  ErrorHandler handler = DefaultHandler;
  CHandlerTable::Get().find(CurrentThreadId(), handler);
  return handler;
}

void CAbstractMatrix::SetErrorHandler(const ErrorHandler& handler) {
  thread_local SThreadExitGuard guard;
  guard.tid = CurrentThreadId();
  guard.armed = true;
  CHandlerTable::Get().set(guard.tid, handler);
}

double BlasExUtilities::tqSIGN(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

double BlasExUtilities::pythag(double a, double b) {
  const double p = std::fabs(a);
  const double q = std::fabs(b);
  if (p > q) {
    const double r = q / p;
    return p * std::sqrt(1.0 + r * r);
  }
  if (q == 0.0) return 0.0;
  const double r = p / q;
  return q * std::sqrt(1.0 + r * r);
}

void BlasExUtilities::vec_show(CVector<double>& v, const std::string& title) {
  TQ_TRACE_SCOPE("tqblas::BlasExUtilities::vec_show");
  auto& console = tqcore::CConsole::GetInstance();
  console.perr("%s\n", title.c_str());
  for (uint64_t i = 0; i < v.size(); ++i) console.perr(" %e\n", v[i]);
  console.perr("\n");
}

void BlasExUtilities::matrix_show(CMatrix<double, tqacc::SPixelF64>& m, const std::string& title) {
  TQ_TRACE_SCOPE("tqblas::BlasExUtilities::matrix_show");
  auto& console = tqcore::CConsole::GetInstance();
  const auto& mtx = m;
  console.perr("%s\n", title.c_str());
  console.perr("nrows: %zu\n", static_cast<size_t>(mtx.nrows()));
  console.perr("ncols: %zu\n", static_cast<size_t>(mtx.ncols()));
  for (uint64_t i = 0; i < mtx.nrows(); ++i) {
    const auto row = mtx[i];
    for (uint64_t j = 0; j < row.size(); ++j) console.perr(" %e", row[j].f8Px);
    console.perr("\n");
  }
  console.perr("\n");
}

bool BlasExUtilities::symMatCheck(CMatrix<double, tqacc::SPixelF64>& m) {
  TQ_TRACE_SCOPE("tqblas::BlasExUtilities::symMatCheck");
  const auto& mtxIn = m;
  if (0 == mtxIn.ncols()) {
    TQ_BUG("0 == mtxIn.ncols()", "Illegal Matrix");
    return false;
  }
  if (0 == mtxIn.nrows()) {
    TQ_BUG("0 == mtxIn.nrows()", "Illegal Matrix");
    return false;
  }
  if (mtxIn.nrows() != mtxIn.ncols()) {
    TQ_BUG("mtxIn.nrows() != mtxIn.ncols()", "Illegal Matrix");
    return false;
  }
  constexpr double kTolerance = 2.220446049250313e-16;  // 2^-52, absolute
  const uint64_t n = mtxIn.nrows();
  // Rows fetched once: each lookup builds a reader.
  std::vector<decltype(mtxIn[0])> rows;
  rows.reserve(n);
  for (uint64_t j = 0; j < n; ++j) {
    rows.push_back(mtxIn[j]);
    if (rows.back().size() != n) return false;
  }
  for (uint64_t j = 0; j < n; ++j) {
    for (uint64_t k = 0; k < n; ++k) {
      const double e = rows[j][k].f8Px;
      const double g = rows[k][j].f8Px;
      if (std::isnan(e) && std::isnan(g)) continue;
      if (std::isinf(e) && std::isinf(g)) continue;
      // Each unordered pair is seen in both orders, so this bounds the absolute difference.
      if (!(e - g < kTolerance)) return false;
    }
  }
  return true;
}

}  // namespace tqblas
