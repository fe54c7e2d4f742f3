#pragma once
// Test support shared by every test binary.
//
// The test main registers an abort handler that records every bug and abort report.
// By default the handler then throws CReportException, which leaves the failing call, so
// a report can be asserted on and never halts or ends the test binary. While a
// CReturningHandler is alive the handler records and returns instead (use it for "result
// after a misuse report" cases and for reports raised inside destructors).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tqtest {

struct SReport {
  bool isAbort = false;
  std::string condition;
  std::string message;
  unsigned int line = 0;
  std::string module;
  std::string function;
};

class CReportException : public std::runtime_error {
 public:
  explicit CReportException(const SReport& r) : std::runtime_error(r.message), report(r) {}
  SReport report;
};

// Reports recorded since the current test started.
const std::vector<SReport>& Reports();
void ClearReports();

class CReturningHandler {
 public:
  CReturningHandler();
  ~CReturningHandler();
  CReturningHandler(const CReturningHandler&) = delete;
  CReturningHandler& operator=(const CReturningHandler&) = delete;
};

// A fresh folder for the current test, removed when the test ends.
const std::string& TempDir();

struct SProcessResult {
  int exitCode = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};
// Runs a program (no shell) with standard input closed, optional extra environment
// entries ("NAME=value") and optional text on standard input.
SProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
                          const std::string& input = std::string());

// Path of a program built into build/bin.
std::string BinPath(const std::string& name);

// Regular-expression oracles (ECMAScript grammar), compiled once in the test library: every
// file that instantiated std::regex itself would pay seconds of build time for it.
// RegexMatch: the whole text matches; RegexSearch: some part does. Groups, when asked for, get
// the whole match and then each group.
bool RegexMatch(const std::string& text, const std::string& pattern, std::vector<std::string>* groups = nullptr);
bool RegexSearch(const std::string& text, const std::string& pattern, std::vector<std::string>* groups = nullptr);
// The pieces between the matches of the pattern (std::sregex_token_iterator with -1).
std::vector<std::string> RegexSplit(const std::string& text, const std::string& pattern);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

}  // namespace tqtest

// The statement makes a report whose message equals msg and, when cond is not null, whose
// condition text equals cond (the report leaves the statement).
#define EXPECT_REPORT_COND(stmt, msg, cond)                                   \
  do {                                                                        \
    bool tq_reported_ = false;                                                \
    try {                                                                     \
      stmt;                                                                   \
    } catch (const ::tqtest::CReportException& tq_e_) {                       \
      tq_reported_ = true;                                                    \
      EXPECT_EQ(std::string(msg), tq_e_.report.message);                      \
      const char* tq_cond_ = cond;                                            \
      if (tq_cond_ != nullptr) { EXPECT_EQ(std::string(tq_cond_), tq_e_.report.condition); } \
    }                                                                         \
    EXPECT_TRUE(tq_reported_) << "no report from: " #stmt;                    \
  } while (0)

#define EXPECT_REPORT(stmt, msg) EXPECT_REPORT_COND(stmt, msg, nullptr)

#define EXPECT_NO_REPORT(stmt)                                                              \
  do {                                                                                      \
    try {                                                                                   \
      stmt;                                                                                 \
    } catch (const ::tqtest::CReportException& tq_e_) {                                     \
      ADD_FAILURE() << "unexpected report: " << tq_e_.report.condition << " / " << tq_e_.report.message; \
    }                                                                                       \
  } while (0)
