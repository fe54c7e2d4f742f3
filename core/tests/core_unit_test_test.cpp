#include <cstdio>
#include <string>

#include "core_app.h"
#include "core_unit_test.h"
#include "support/core_console_capture.h"
#include "tq_test.h"

namespace {

using tqcore::UnitTestGroup;
using tqcore::UnitTestItem;

int PassOne(UnitTestGroup* g, UnitTestItem* it) {
  tqcore::SubUnitTestRes(g, it, "check<&>", "unused", 0, "file.cpp", 12);
  it->passed = 3;
  it->failed = 1;
  it->total = 4;
  return 0;
}

int FailOne(UnitTestGroup* g, UnitTestItem* it) {
  tqcore::SubUnitTestRes(g, it, "bad", "expected ]]> and <tag> & \"q\"\x01", 1, "dir/\"odd\".cpp", 7);
  it->passed = 2;
  it->failed = 0;
  it->total = 2;
  return 0;
}

char gProgram[] = "prog";
char* gArgv[] = {gProgram, nullptr};

std::string RunReport(UnitTestGroup* groups, uint32_t count, const char* form) {
  tqtest::CCapturingConsole console;
  tqcore::UnitTestRun(groups, count, form, 1, gArgv);
  return console.outText;
}

UnitTestGroup OnePassingGroup() {
  UnitTestGroup g{};
  g.name = "G1";
  g.aTestItems[0] = {"t1", "checks one thing", &PassOne, 0, 0, 0};
  return g;
}

TEST(UnitTestRunner, XmlLogOfOnePassedCheck) {
  UnitTestGroup g = OnePassingGroup();
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TestLog>\n<TestSuite name=\"Master\">\n"
      "  <TestSuite name=\"G1\">\n"
      "    <TestCase name=\"check&lt;&amp;&gt;\" file=\"file.cpp\" line=\"12\">\n"
      "      <TestingTime>1</TestingTime>\n"
      "    </TestCase>\n"
      "  </TestSuite>\n"
      "</TestSuite>\n</TestLog>\n",
      RunReport(&g, 1, "XML"));
}

TEST(UnitTestRunner, PlainTextRecordsAndSums) {
  UnitTestGroup g[2] = {OnePassingGroup(), {}};
  g[1].name = "G2";
  g[1].aTestItems[0] = {"t2", "fails", &FailOne, 0, 0, 0};
  const std::string out = RunReport(g, 2, "TXT");
  std::string expected =
      "BEGIN TEST Master\n"
      "TEST GROUP: G1\n"
      " TEST PURPOSE: checks one thing\n"
      "@   12 [PASSED] check<&>  \n"
      "\n\n"
      "TEST GROUP: G2\n"
      " TEST PURPOSE: fails\n"
      "@    7 [FAILED] bad expected ]]> and <tag> & \"q\"\x01 dir/\"odd\".cpp\n"
      "\n\n"
      "TEST END.\n";
  expected += std::string(60, ' ') + "prog TOTAL:     6 FAILED:     1 PASSED:     5.\n";
  EXPECT_EQ(expected, out);
}

TEST(UnitTestRunner, TfsIsJUnitAndUnknownFormKeepsThePrevious) {
  UnitTestGroup g = OnePassingGroup();
  const std::string junit = RunReport(&g, 1, "JUnit");
  EXPECT_EQ(0u, junit.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"G1\">\n"));
  EXPECT_EQ(junit, RunReport(&g, 1, "TFS"));
  EXPECT_EQ(junit, RunReport(&g, 1, "whatever"));
  EXPECT_EQ(0u, RunReport(&g, 1, nullptr).find("BEGIN TEST Master\n"));
}

TEST(UnitTestRunner, EmptyGroupStillHasItsRecords) {
  UnitTestGroup g{};
  g.name = "Empty";
  g.aTestItems[1] = {"never", "after the end", &PassOne, 0, 0, 0};
  EXPECT_EQ("BEGIN TEST Master\nTEST GROUP: Empty\n\n" "TEST END.\n" + std::string(60, ' ') +
                "prog TOTAL:     0 FAILED:     0 PASSED:     0.\n",
            RunReport(&g, 1, "TXT"));
}

// The JUnit report stays well-formed whatever the texts hold: xmllint and ElementTree read it.
TEST(UnitTestRunner, JUnitReportIsWellFormed) {
  UnitTestGroup g[2] = {OnePassingGroup(), {}};
  g[1].name = "G<2>&'";
  g[1].aTestItems[0] = {"t2", "fails", &FailOne, 0, 0, 0};
  g[1].aTestItems[1] = {"t3", "fails again", &FailOne, 0, 0, 0};
  for (const char* form : {"JUnit", "XML"}) {
    const std::string path = tqtest::TempDir() + "/" + form + ".xml";
    tqtest::WriteFile(path, RunReport(g, 2, form));
    const auto lint = tqtest::RunProcess({"/usr/bin/xmllint", "--noout", path});
    EXPECT_EQ(0, lint.exitCode) << form << ": " << lint.err;
  }
  const auto py = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import sys, xml.etree.ElementTree as ET\n"
       "root = ET.parse(sys.argv[1]).getroot()\n"
       "errors = root.findall('.//error')\n"
       "print(len(root.findall('.//testcase')), len(errors), errors[0].text, errors[0].get('file'))\n",
       tqtest::TempDir() + "/JUnit.xml"});
  ASSERT_EQ(0, py.exitCode) << py.err;
  EXPECT_EQ("3 2 expected ]]&gt; and &lt;tag&gt; &amp; &quot;q&quot;? dir/\"odd\".cpp\n", py.out);
}

TEST(UnitTestRunner, NumericKey279WritesToStandardOutput) {
  UnitTestGroup g = OnePassingGroup();
  tqcore::CApp::SetNumericKey(279, 1);
  testing::internal::CaptureStdout();
  const std::string console = RunReport(&g, 1, "TXT");
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  tqcore::CApp::SetNumericKey(279, 0);
  EXPECT_TRUE(console.empty());
  EXPECT_EQ(0u, out.find("BEGIN TEST Master\nTEST GROUP: G1\n")) << out;
}

TEST(UnitTestRunner, MisuseIsABugReport) {
  UnitTestGroup g = OnePassingGroup();
  EXPECT_REPORT_COND(tqcore::UnitTestRun(nullptr, 1, "TXT", 1, gArgv), "NULL pointer to test suite.", "nullptr == pTG");
  EXPECT_REPORT_COND(tqcore::UnitTestRun(&g, 0, "TXT", 1, gArgv), "No test to perform.", "0 == uTGCount");
  EXPECT_REPORT_COND(tqcore::UnitTestRun(&g, 1, "TXT", 0, gArgv), "Number of argc cannot be 0", "0 == argc");
  char* nullArgv[] = {nullptr};
  EXPECT_REPORT_COND(tqcore::UnitTestRun(&g, 1, "TXT", 1, nullArgv), "argv[0] cannot be NULL", "nullptr == argv[0]");
  g.aTestItems[0].test = nullptr;
  tqtest::CCapturingConsole console;
  EXPECT_REPORT(tqcore::UnitTestRun(&g, 1, "TXT", 1, gArgv), "NULL test.");
}

}  // namespace
