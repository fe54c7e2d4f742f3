// Image analyzer registry: ids "A-%08zu", the name index, removal, lookups, enumeration and
// concurrent use from several threads.
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "acc_service_image2d_analyzer_registry.h"
#include "tq_test.h"

TQ_TRACE_MODULE("acc_service_image2d_analyzer_registry_test");

namespace {

class CNamedAnalyzer : public tqacc::CImage2DAnalyzer {
 public:
  explicit CNamedAnalyzer(const std::string& name) { setName(name); }
};

class CTestRegistry : public tqacc::CCSImage2DAnalyzerRegistry {
 public:
  using tqacc::CCSImage2DAnalyzerRegistry::IDFor;
};

template <typename TExpected>
std::string ErrorText(TExpected&& exp) {
  return exp.isError() ? std::string(exp.error().messageOnly()) : std::string();
}

TEST(AccImage2DAnalyzer, NameAndIdStartEmptyAndCopiesAreDeep) {
  tqacc::CImage2DAnalyzer empty;
  EXPECT_STREQ("", empty.name());
  EXPECT_EQ("", empty.id());
  CNamedAnalyzer a("STATS");
  tqacc::CCSImage2DAnalyzerRegistry reg;
  ASSERT_EQ("", ErrorText(reg.itemAdd(a)));
  tqacc::CImage2DAnalyzer copy(a);
  EXPECT_STREQ("STATS", copy.name());
  EXPECT_EQ("A-00000001", copy.id());
  tqacc::CImage2DAnalyzer moved(std::move(copy));
  EXPECT_STREQ("STATS", moved.name());
  // The moved-from analyzer has no state left: using it is a bug report.
  EXPECT_REPORT_COND((void)copy.name(), "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT_COND((void)copy.id(), "Implementation is NULL", "nullptr == m_pImpl");
  // Copying or moving into it is a report too; the source keeps its state.
  EXPECT_REPORT_COND(copy = moved, "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT_COND(copy = std::move(moved), "Implementation is NULL", "nullptr == m_pImpl");
  EXPECT_STREQ("STATS", moved.name());
  ASSERT_EQ("", ErrorText(reg.itemRemove("A-00000001")));
  // The registered one and its copies are separate objects.
  EXPECT_EQ(nullptr, reg.item("A-00000001"));
  EXPECT_EQ("A-00000001", a.id());
}

TEST(AccImage2DAnalyzerRegistry, TypeName) {
  tqacc::CCSImage2DAnalyzerRegistry reg;
  EXPECT_STREQ("tqacc::CCSImage2DAnalyzerRegistry", tqacc::CCSImage2DAnalyzerRegistry::Type());
  EXPECT_STREQ("tqacc::CCSImage2DAnalyzerRegistry", static_cast<const tqcore::CCoreService&>(reg).type());
}

TEST(AccImage2DAnalyzerRegistry, IdsNamesAndRemoval) {
  tqacc::CCSImage2DAnalyzerRegistry reg;
  CNamedAnalyzer stats("STATS"), histogram("HISTOGRAM"), stats2("STATS"), stats3("STATS");
  ASSERT_EQ("", ErrorText(reg.itemAdd(stats)));
  ASSERT_EQ("", ErrorText(reg.itemAdd(histogram)));
  EXPECT_EQ("A-00000001", stats.id());
  EXPECT_EQ("A-00000002", histogram.id());
  EXPECT_EQ(&stats, reg.itemByName("STATS"));
  EXPECT_EQ(&stats, reg.item("A-00000001"));
  const auto& constReg = reg;
  EXPECT_EQ(&histogram, constReg.item("A-00000002"));

  // A second "STATS" changes nothing, the counter included.
  EXPECT_EQ("Analyzer with that name already registred", ErrorText(reg.itemAdd(stats2)));
  EXPECT_EQ("", stats2.id());
  EXPECT_EQ(2u, reg.count());

  ASSERT_EQ("", ErrorText(reg.itemRemove("A-00000001")));
  EXPECT_FALSE(reg.exists("STATS"));
  EXPECT_FALSE(reg.contains("A-00000001"));
  EXPECT_EQ(1u, reg.count());
  EXPECT_STREQ("STATS", stats.name());  // the analyzer itself is untouched
  ASSERT_EQ("", ErrorText(reg.itemAdd(stats3)));
  EXPECT_EQ("A-00000003", stats3.id());
  EXPECT_EQ(&stats3, reg.itemByName("STATS"));

  // Removing an id that is not registered is an error value, not a stop.
  for (const char* id : {"A-00000001", "A-99999999", ""}) EXPECT_EQ("Item does not exist", ErrorText(reg.itemRemove(id)));
  EXPECT_EQ(2u, reg.count());
  ASSERT_EQ("", ErrorText(reg.itemRemove("A-00000002")));
  ASSERT_EQ("", ErrorText(reg.itemRemove("A-00000003")));
  EXPECT_EQ(0u, reg.count());
}

TEST(AccImage2DAnalyzerRegistry, IdTextsHaveAtLeastEightDigits) {
  struct SCase {
    uint64_t counter;
    const char* id;
  };
  for (const SCase& c : {SCase{1, "A-00000001"}, SCase{99999999, "A-99999999"}, SCase{100000000, "A-100000000"},
                         SCase{18446744073709551615ull, "A-18446744073709551615"}})
    EXPECT_EQ(c.id, CTestRegistry::IDFor(c.counter));
}

TEST(AccImage2DAnalyzerRegistry, LookupsOfUnknownKeysAreExact) {
  tqacc::CCSImage2DAnalyzerRegistry reg;
  CNamedAnalyzer stats("STATS");
  ASSERT_EQ("", ErrorText(reg.itemAdd(stats)));
  EXPECT_EQ(nullptr, reg.itemByName("stats"));
  EXPECT_EQ(nullptr, reg.itemByName("MEAN"));
  EXPECT_EQ(nullptr, reg.item("a-00000001"));
  EXPECT_FALSE(reg.exists("Stats"));
  EXPECT_FALSE(reg.contains("A-1"));
  EXPECT_TRUE(reg.exists("STATS"));
  EXPECT_TRUE(reg.contains("A-00000001"));
  ASSERT_EQ("", ErrorText(reg.itemRemove(stats.id())));
}

TEST(AccImage2DAnalyzerRegistry, EnumerateStopsAndMayLookUp) {
  tqacc::CCSImage2DAnalyzerRegistry reg;
  EXPECT_TRUE(reg.enumerate([](const std::string&) { return false; }));
  CNamedAnalyzer a("STATS"), b("HISTOGRAM"), c("STDDEV");
  for (auto* p : {&a, &b, &c}) ASSERT_EQ("", ErrorText(reg.itemAdd(*p)));
  int calls = 0;
  EXPECT_FALSE(reg.enumerate([&calls](const std::string&) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(1, calls);
  EXPECT_TRUE(reg.enumerate(nullptr));
  // The callback may use the locked operations.
  std::set<std::string> names;
  EXPECT_TRUE(reg.enumerate([&](const std::string& id) {
    const tqacc::CImage2DAnalyzer* p = reg.item(id);
    if (p == nullptr || reg.itemByName(p->name()) != p) return false;
    names.insert(p->name());
    return true;
  }));
  EXPECT_EQ((std::set<std::string>{"HISTOGRAM", "STATS", "STDDEV"}), names);
  for (auto* p : {&a, &b, &c}) ASSERT_EQ("", ErrorText(reg.itemRemove(p->id())));
}

// Each thread adds, finds and removes its own analyzers and competes for one shared name; a
// thread sanitizer build checks the locking.
TEST(AccImage2DAnalyzerRegistry, EightThreadsAddLookUpAndRemove) {
  constexpr int kTHREADS = 8, kROUNDS = 400;
  tqacc::CCSImage2DAnalyzerRegistry reg;
  std::vector<std::vector<std::string>> ids(kTHREADS);
  std::atomic<int> failures{0}, sharedWins{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kTHREADS; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < kROUNDS; ++k) {
        CNamedAnalyzer own("T" + std::to_string(t) + "-" + std::to_string(k)), shared("SHARED");
        if (!ErrorText(reg.itemAdd(own)).empty()) ++failures;
        ids[t].push_back(own.id());
        if (reg.itemByName(own.name()) != &own || reg.item(own.id()) != &own) ++failures;
        if (!reg.contains(own.id()) || !reg.exists(own.name())) ++failures;
        if (ErrorText(reg.itemAdd(shared)).empty()) {
          ++sharedWins;
          ids[t].push_back(shared.id());
          if (!ErrorText(reg.itemRemove(shared.id())).empty()) ++failures;
        }
        (void)reg.count();
        if (!ErrorText(reg.itemRemove(own.id())).empty()) ++failures;
        if (ErrorText(reg.itemRemove(own.id())) != "Item does not exist") ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(0u, reg.count());
  std::set<std::string> distinct;
  for (const auto& v : ids) distinct.insert(v.begin(), v.end());
  EXPECT_EQ(static_cast<size_t>(kTHREADS * kROUNDS + sharedWins.load()), distinct.size());
  EXPECT_GE(sharedWins.load(), 1);
}

}  // namespace
