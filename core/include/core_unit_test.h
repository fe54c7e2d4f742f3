#pragma once
// A small runner for groups of test functions with one report on standard output: plain
// text ("TXT"), an XML test log ("XML") or JUnit XML ("JUnit", "TFS"). Test functions count
// their own checks in their item and report each check with SubUnitTestRes.
#include <cstdint>
#include "core_export.h"

namespace tqcore {

struct UnitTestGroup;

struct UnitTestItem {
  const char* name;     // null ends the group's list
  const char* purpose;
  int (*test)(UnitTestGroup* pGroup, UnitTestItem* pItem);  // the result is ignored
  uint32_t passed;
  uint32_t failed;
  uint32_t total;
};

struct UnitTestGroup {
  const char* name;
  UnitTestItem aTestItems[64];
};

// Runs every test of uTGCount groups; pStrForm null or "TXT", "XML", "JUnit"/"TFS" (any other
// name keeps the previous run's form). With numeric key 279 set to 1 the report goes to the C
// runtime's standard output, otherwise to tqcore::cout.
TQCORE_API void UnitTestRun(UnitTestGroup* pTG, uint32_t uTGCount, const char* pStrForm, int argc, char** argv);
// The report record of one check: uStatus 1 failed, any other value passed.
TQCORE_API void SubUnitTestRes(UnitTestGroup* pGroup, UnitTestItem* pItem, const char* pStrName,
                               const char* pStrMessage, uint32_t uStatus, const char* pStrFile, uint32_t uLine);

}  // namespace tqcore
