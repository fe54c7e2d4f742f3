#include "core_unit_test.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core_abort.h"
#include "core_trace.h"
#include "core_app.h"
#include "core_service_main_thread_task_scheduler.h"
#include "core_service_manager.h"
#include "core_text_heap.h"
#include "core_unsafe_text_format.h"

TQ_TRACE_MODULE("core_unit_test");

namespace tqcore {

namespace {

enum Form : uint32_t { kFORM_TXT = 0, kFORM_XML = 1, kFORM_JUNIT = 2 };

// The records of one report form; a null record writes nothing.
struct FormRecords {
  const char* runStart;     // %s suite name
  const char* groupStart;   // %s group name
  const char* testStart;    // %s purpose
  const char* checkOpen;    // XML forms: name, file, line
  const char* checkError;   // XML forms: file, line, message
  const char* checkClose;
  const char* testEnd;
  const char* groupEnd;
  const char* runEnd;       // plain text: program, total, failed, passed
};

constexpr FormRecords kFORMS[] = {
    {"BEGIN TEST %s\n", "TEST GROUP: %s\n", " TEST PURPOSE: %s\n", nullptr, nullptr, nullptr, "\n", "\n",
     "TEST END.\n%64s TOTAL: %5u FAILED: %5u PASSED: %5u.\n"},
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TestLog>\n<TestSuite name=\"%s\">\n", "  <TestSuite name=\"%s\">\n",
     nullptr, "    <TestCase name=\"%s\" file=\"%s\" line=\"%u\">\n",
     "      <Error file=\"%s\" line=\"%u\"><![CDATA[%s]]></Error>\n",
     "      <TestingTime>1</TestingTime>\n    </TestCase>\n", nullptr, "  </TestSuite>\n",
     "</TestSuite>\n</TestLog>\n"},
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n", "  <testsuite name=\"%s\">\n", nullptr,
     "    <testcase name=\"%s\" file=\"%s\" line=\"%u\">\n", "      <error file=\"%s\" line=\"%u\"><![CDATA[%s]]></error>\n",
     "    </testcase>\n", nullptr, "  </testsuite>\n", "</testsuites>\n"},
};

constexpr const char* kSUITE_NAME = "Master";
constexpr uint64_t kCHANNEL_KEY = 279;
constexpr int kPUMP_COUNT = 1000;

// Process-wide state of the runner: kept between runs, used by SubUnitTestRes.
Form gForm = kFORM_TXT;
bool gToStdout = false;
std::string gProgram;

const FormRecords& Records() { return kFORMS[gForm]; }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename... Args>
void Emit(const char* pFormat, Args... args) {
  if (nullptr == pFormat) return;
  if (gToStdout) {
    std::printf(pFormat, args...);
    return;
  }
  // Sized to the whole record, so that no record is cut (a cut record would break the XML).
  const int iLength = std::snprintf(nullptr, 0, pFormat, args...);
  if (iLength < 0) return;
  CUnsafeTextFormat text(static_cast<uint64_t>(iLength) + 1, pFormat, args...);
  cout << static_cast<const char*>(text);
}
#pragma GCC diagnostic pop

// Text for the XML forms: the five markup characters as entities, and the control characters
// that XML 1.0 cannot hold as '?'. Plain text is written as it is.
std::string Escaped(const char* pText) {
  std::string out;
  if (nullptr == pText) return out;
  if (kFORM_TXT == gForm) return pText;
  for (const char* p = pText; '\0' != *p; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '>': out += "&gt;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(*p) < 0x20 && '\t' != *p && '\n' != *p && '\r' != *p) {
          out += '?';
        } else {
          out += *p;
        }
    }
  }
  return out;
}

void PumpScheduler() {
  auto& scheduler = CCoreServiceManager::GetInstance().service<CCSMainThreadTaskScheduler>();
  for (int i = 0; i < kPUMP_COUNT; ++i) scheduler.monitor();
}

void SelectForm(const char* pStrForm) {
  if (nullptr == pStrForm || 0 == std::strcmp(pStrForm, "TXT")) {
    gForm = kFORM_TXT;
  } else if (0 == std::strcmp(pStrForm, "XML")) {
    gForm = kFORM_XML;
  } else if (0 == std::strcmp(pStrForm, "JUnit") || 0 == std::strcmp(pStrForm, "TFS")) {
    gForm = kFORM_JUNIT;
  }
}

}  // namespace

void SubUnitTestRes(UnitTestGroup*, UnitTestItem*, const char* pStrName, const char* pStrMessage, uint32_t uStatus,
                    const char* pStrFile, uint32_t uLine) {
  const bool bFailed = 1u == uStatus;
  const std::string strName = Escaped(pStrName);
  const std::string strMessage = Escaped(pStrMessage);
  // File names are escaped as well: an attribute value holding a quote would end the record.
  const std::string strFile = Escaped(pStrFile);
  if (kFORM_TXT == gForm) {
    Emit("@ %4u [%6s] %s %s %s\n", uLine, bFailed ? "FAILED" : "PASSED", strName.c_str(),
         bFailed ? strMessage.c_str() : "", bFailed ? strFile.c_str() : "");
    return;
  }
  const FormRecords& r = Records();
  Emit(r.checkOpen, strName.c_str(), strFile.c_str(), uLine);
  if (bFailed) Emit(r.checkError, strFile.c_str(), uLine, strMessage.c_str());
  Emit(r.checkClose);
}

void UnitTestRun(UnitTestGroup* pTG, uint32_t uTGCount, const char* pStrForm, int argc, char** argv) {
  TQ_TRACE_SCOPE("tqcore::UnitTestRun");
  TQ_BUG_IF(nullptr == pTG, "NULL pointer to test suite.");
  if (nullptr == pTG) return;
  TQ_BUG_IF(0 == uTGCount, "No test to perform.");
  if (0 == uTGCount) return;
  TQ_BUG_IF(0 == argc, "Number of argc cannot be 0");
  if (0 == argc || nullptr == argv) return;
  TQ_BUG_IF(nullptr == argv[0], "argv[0] cannot be NULL");
  if (nullptr == argv[0]) return;

  gProgram = argv[0];
  SelectForm(pStrForm);
  gToStdout = 1 == CApp::GetNumericKey(kCHANNEL_KEY);
  const FormRecords& r = Records();

  Emit(r.runStart, Escaped(kSUITE_NAME).c_str());
  PumpScheduler();
  uint32_t uTotal = 0, uFailed = 0, uPassed = 0;
  for (uint32_t k = 0; k < uTGCount; ++k) {
    Emit(r.groupStart, Escaped(pTG[k].name).c_str());
    for (uint32_t i = 0; i < 64 && nullptr != pTG[k].aTestItems[i].name; ++i) {
      UnitTestItem& item = pTG[k].aTestItems[i];
      if (nullptr == pTG[k].aTestItems[i].test) {
        TQ_BUG("nullptr == pTG[k].aTestItems[i].test", "NULL test.");
        continue;
      }
      Emit(r.testStart, nullptr == item.purpose ? "" : item.purpose);
      (void)item.test(&pTG[k], &item);
      PumpScheduler();
      uTotal += item.total;
      uFailed += item.failed;
      uPassed += item.passed;
      Emit(r.testEnd);
    }
    PumpScheduler();
    Emit(r.groupEnd);
  }
  Emit(r.runEnd, gProgram.c_str(), uTotal, uFailed, uPassed);
  if (gToStdout) std::fflush(stdout);
}

}  // namespace tqcore
