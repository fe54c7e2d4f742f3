// Fastlet registry: ids, names, removal, typed lookup, the two console traces.
#include <functional>
#include <string>
#include <vector>

#include "acc_service_registry_fastlet.h"
#include "core_app.h"
#include "core_console.h"
#include "core_crc.h"
#include "tq_test.h"

TQ_TRACE_MODULE("acc_service_registry_fastlet_test");

namespace {

using FnAdd = std::function<int(int, int)>;
using FnNeg = std::function<int(int)>;

// Opens the protected lookups the tests need to see ids.
class CTestRegistry : public tqacc::CCSFastletRegistry {
 public:
  // The registry leaves fastlets still registered alone at its end (their plug-ins may be gone);
  // a test owns what it added and gives every one back, name-bound or not.
  ~CTestRegistry() override {
    std::vector<uint32_t> ids;
    enumerate([&ids](const uint32_t& id) {
      ids.push_back(id);
      return true;
    });
    for (uint32_t id : ids) {
      tqacc::CAbstractFastlet* p = item(id);
      if (p == nullptr) continue;
      if (contains(p->name())) {
        EXPECT_FALSE(removeItemByName(p->name()).isError());
      }
      EXPECT_FALSE(itemRemove(id).isError());
      delete p;
    }
  }
  using tqacc::CCSFastletRegistry::removeItemByName;
  uint32_t idOf(const std::string& name) const {
    const auto* p = itemByName(name, std::string());
    return p == nullptr ? 0 : p->id();
  }
};

std::string ErrorText(tqcore::CExpected<bool>&& exp) {
  if (!exp.isError()) return std::string();
  return exp.error().messageOnly();
}

bool Added(tqcore::CExpected<bool>&& exp) {
  if (exp.isError()) ADD_FAILURE() << exp.error().messageOnly();
  return !exp.isError();
}

class CCapture : public tqcore::CConsole {
 public:
  CCapture() {
    (void)tqcore::CConsole::GetInstance();
    tqcore::CConsole::RegisterConsole(this);
  }
  ~CCapture() override { tqcore::CConsole::ResetConsole(); }
  void out(const char* text) override { outText += text; }
  void err(const char* text) override { errText += text; }
  void flushOut() override {}
  void flushErr() override {}
  std::string outText, errText;
};

class CTestFastlet : public tqacc::CAbstractFastlet {
 public:
  using tqacc::CAbstractFastlet::CAbstractFastlet;
  void* address() override { return nullptr; }
};

const FnAdd kAdd = [](int a, int b) { return a + b; };

TEST(AccFastlet, BaseKeepsTextsAndCodesTheType) {
  CTestFastlet a("NS::A", "sig", "mod");
  EXPECT_EQ(0u, a.id());
  EXPECT_EQ("NS::A", a.name());
  EXPECT_EQ("sig", a.type());
  EXPECT_EQ("mod", a.module());
  CTestFastlet b("NS::B", "sig", "other");
  CTestFastlet c("NS::A", "sih", "mod");
  EXPECT_EQ(a.typeCode(), b.typeCode());
  EXPECT_NE(a.typeCode(), c.typeCode());
  EXPECT_EQ(0u, a.typeCode() >> 32);
  EXPECT_EQ(0x8a889a54u, CTestFastlet("E", "", "m").typeCode());
}

TEST(AccFastletRegistry, IdsAreNeverReused) {
  CTestRegistry reg;
  for (const char* name : {"A", "B", "C"}) ASSERT_TRUE(Added(reg.fastletAdd(name, kAdd, "t")));
  EXPECT_EQ(1u, reg.idOf("A"));
  EXPECT_EQ(2u, reg.idOf("B"));
  EXPECT_EQ(3u, reg.idOf("C"));
  ASSERT_TRUE(Added(reg.fastletRemove("B")));
  ASSERT_TRUE(Added(reg.fastletAdd("D", kAdd, "t")));
  EXPECT_EQ(4u, reg.idOf("D"));
  EXPECT_EQ(3u, reg.count());
}

TEST(AccFastletRegistry, AddAndRemoveErrors) {
  CTestRegistry reg;
  ASSERT_TRUE(Added(reg.fastletAdd("IMAGE2D::MAX", kAdd, "en_image2d")));
  EXPECT_EQ("A fastlet with that name already here [IMAGE2D::MAX]", ErrorText(reg.fastletAdd("IMAGE2D::MAX", kAdd, "x")));
  EXPECT_EQ("Name is empty", ErrorText(reg.fastletAdd("", kAdd, "x")));
  EXPECT_EQ("Fastlet not found", ErrorText(reg.fastletRemove("IMAGE2D::MIN")));
  EXPECT_EQ("en_image2d", reg.moduleForFastlet("IMAGE2D::MAX"));
  EXPECT_EQ(tqcore::GetTypeNameHelper<FnAdd>::GetTypeName(), reg.typeForFastlet("IMAGE2D::MAX"));
  EXPECT_EQ("", reg.moduleForFastlet("nope"));
  EXPECT_EQ("", reg.typeForFastlet(""));
  EXPECT_EQ(1u, reg.count());
}

TEST(AccFastletRegistry, NameBindingAloneLeavesTheCount) {
  CTestRegistry reg;
  ASSERT_TRUE(Added(reg.fastletAdd("A", kAdd, "t")));
  EXPECT_EQ("Fastlet with that name not found", ErrorText(reg.removeItemByName("B")));
  EXPECT_EQ("Name is empty", ErrorText(reg.removeItemByName("")));
  ASSERT_TRUE(Added(reg.removeItemByName("A")));
  EXPECT_FALSE(reg.contains(std::string("A")));
  EXPECT_EQ(1u, reg.count());
}

TEST(AccFastletRegistry, ContainsAndEnumerate) {
  CTestRegistry reg;
  EXPECT_TRUE(reg.contains(std::vector<std::string>{}));
  EXPECT_FALSE(reg.contains(std::string()));
  ASSERT_TRUE(Added(reg.fastletAdd("A", kAdd, "t")));
  ASSERT_TRUE(Added(reg.fastletAdd("B", FnNeg([](int a) { return -a; }), "t")));
  EXPECT_TRUE(reg.contains(std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(reg.contains(std::vector<std::string>{"A", "Z", "B"}));
  std::vector<std::pair<std::string, std::string>> seen;
  reg.enumerate([&](const std::pair<std::string, std::string>& entry) {
    seen.push_back(entry);
    return true;
  });
  ASSERT_EQ(2u, seen.size());
  int calls = 0;
  reg.enumerate([&](const std::pair<std::string, std::string>&) { return ++calls < 1; });
  EXPECT_EQ(1, calls);
  reg.enumerate(std::function<bool(const std::pair<std::string, std::string>&)>());
}

TEST(AccFastletRegistry, LookedUpCallableOutlivesItsFastlet) {
  TQ_TRACE_SCOPE("AccFastletRegistry::LookedUpCallableOutlivesItsFastlet");
  CTestRegistry reg;
  ASSERT_TRUE(Added(reg.fastletAdd("MATH::ADD", kAdd, "t")));
  FnAdd fn = reg.__fastlet<FnAdd>("MATH::ADD", ___ct);
  ASSERT_TRUE(Added(reg.fastletRemove("MATH::ADD")));
  ASSERT_TRUE(static_cast<bool>(fn));
  EXPECT_EQ(5, fn(2, 3));
}

TEST(AccFastletRegistry, LookupReportsAreBugs) {
  TQ_TRACE_SCOPE("AccFastletRegistry::LookupReportsAreBugs");
  CTestRegistry reg;
  ASSERT_TRUE(Added(reg.fastletAdd("MATH::ADD", kAdd, "t")));
  const std::string wanted = std::string("Type mismatch for fastlet [MATH::ADD] [") +
                             tqcore::GetTypeNameHelper<FnAdd>::GetTypeName() + "]!=[" +
                             tqcore::GetTypeNameHelper<FnNeg>::GetTypeName() + "]";
  EXPECT_REPORT_COND((void)reg.__fastlet<FnNeg>("MATH::ADD", ___ct), wanted,
                     "pFastlet->type() != tqcore::GetTypeName<T>()");
  EXPECT_REPORT_COND((void)reg.__fastlet<FnAdd>("MATH::SUB", ___ct),
                     "[[acc_service_registry_fastlet_test/AccFastletRegistry::LookupReportsAreBugs]]: No fastlet "
                     "with that name [MATH::SUB]",
                     "!contains(strName)");
  ASSERT_FALSE(tqtest::Reports().empty());
  // Each instance of the header template holds its own module record; the core numbers the later ones.
  EXPECT_EQ(0u, tqtest::Reports().back().module.rfind("acc_service_registry_fastlet_inlines", 0));
}

TEST(AccFastletRegistry, TraceKeysWriteOneLineEach) {
  TQ_TRACE_SCOPE("AccFastletRegistry::TraceKeysWriteOneLineEach");
  struct SCase {
    uint64_t keyAdd, keyUse;
    int addLines, useLines;
  };
  for (const SCase& c : {SCase{1, 0, 1, 0}, SCase{0, 1, 0, 1}, SCase{0, 0, 0, 0}}) {
    tqcore::CApp::SetNumericKey(1023, c.keyAdd);
    tqcore::CApp::SetNumericKey(1022, c.keyUse);
    CTestRegistry reg;
    std::string text;
    {
      CCapture capture;
      EXPECT_TRUE(Added(reg.fastletAdd("MATH::ADD", kAdd, "en_math")));
      (void)reg.__fastlet<FnAdd>("MATH::ADD", ___ct);
      text = capture.errText;
    }
    auto countOf = [&](const std::string& what) {
      int n = 0;
      for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
      return n;
    };
    EXPECT_EQ(c.addLines, countOf("ADD FASTLET MATH::ADD\n")) << text;
    EXPECT_EQ(c.useLines, countOf("FASTLET=")) << text;
    if (c.addLines) {
      EXPECT_EQ("[" + std::string(33, ' ') + "en_math]: ADD FASTLET MATH::ADD\n", text);
    }
    if (c.useLines) {
      char code[16];
      std::snprintf(code, sizeof code, "[%08x]", static_cast<unsigned>(tqcore::CRC32OfData(
                                                     tqcore::GetTypeNameHelper<FnAdd>::GetTypeName(),
                                                     std::string(tqcore::GetTypeNameHelper<FnAdd>::GetTypeName()).size(),
                                                     0x8a889a54u)));
      EXPECT_NE(std::string::npos, text.find(code)) << text;
      EXPECT_NE(std::string::npos,
                text.find("USED-BY FUN=AccFastletRegistry::TraceKeysWriteOneLineEach TAG=acc_service_registry_fastlet_test\n"));
    }
  }
  tqcore::CApp::SetNumericKey(1023, 0);
  tqcore::CApp::SetNumericKey(1022, 0);
}

}  // namespace
