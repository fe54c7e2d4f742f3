#include <string>
#include <vector>

#include "core_service_language_interop.h"
#include "core_service_manager.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_service_language_interop_test");

namespace {

using tqcore::CCSLanguageInterop;
using tqcore::CLanguageExecutive;

// A language that records what it is asked to do.
class CRecordingExecutive : public CLanguageExecutive {
 public:
  explicit CRecordingExecutive(std::string name, bool ready = true) : m_name(std::move(name)) { setNIL(!ready); }
  std::string name() const override { return m_name; }
  std::string type() const override { return "Recording"; }
  Status status() const override { return kREADY; }
  void commandLineArgs(const std::vector<std::string>& a) override { args = a; }
  tqcore::CExpected<uint64_t> run(RunMode) override {
    ran = Unhex(codeBuffer().toHex());
    return uint64_t(42);
  }
  tqcore::CExpected<bool> waitFor(uint64_t, bool) override { return true; }
  void discardPending() override {}
  void stop() override {}
  bool isBusy() override { return false; }
  void shutdown() override { ++shutdowns; }

  static std::string Unhex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
  }

  std::vector<std::string> args;
  std::string ran;
  int shutdowns = 0;

 private:
  std::string m_name;
};

TEST(CLanguageExecutive, StatusTextsAndFreshState) {
  EXPECT_STREQ("UNDEFINED", CLanguageExecutive::StatusToString(CLanguageExecutive::Status(0)));
  EXPECT_STREQ("LOADING", CLanguageExecutive::StatusToString(CLanguageExecutive::kLOADING));
  EXPECT_STREQ("CRASHED", CLanguageExecutive::StatusToString(CLanguageExecutive::kCRASHED));
  EXPECT_STREQ("UNDEFINED", CLanguageExecutive::StatusToString(CLanguageExecutive::Status(6)));
  CRecordingExecutive fresh("x", false);
  EXPECT_TRUE(fresh.isNIL());
  EXPECT_EQ("", fresh.filename());
  EXPECT_EQ(4096u, fresh.codeBuffer().capacityInBytes());
}

TEST(CLanguageExecutive, RunFromStringAndFile) {
  CRecordingExecutive le("x");
  auto empty = le.runFromString("", CLanguageExecutive::kRUN_OWN_THREAD);
  ASSERT_TRUE(empty.isError());
  EXPECT_STREQ("Empty string as input", empty.error().messageOnly());
  auto ran = le.runFromString("x = 1", CLanguageExecutive::kRUN_OWN_THREAD);
  ASSERT_FALSE(ran.isError());
  EXPECT_EQ(42u, ran.get());
  EXPECT_EQ("x = 1", le.ran);
  EXPECT_EQ(5u, le.codeBuffer().countInBytes());

  auto noName = le.runFromFile("", CLanguageExecutive::kRUN_OWN_THREAD);
  ASSERT_TRUE(noName.isError());
  EXPECT_STREQ("Empty filename", noName.error().messageOnly());
  const std::string missing = tqtest::TempDir() + "/missing.py";
  auto notThere = le.runFromFile(missing, CLanguageExecutive::kRUN_OWN_THREAD);
  ASSERT_TRUE(notThere.isError());
  EXPECT_EQ(0u, std::string(notThere.error().messageOnly()).find("Cannot map file " + missing + " ("));
  EXPECT_EQ(missing, le.filename());

  const std::string script = tqtest::TempDir() + "/script.py";
  tqtest::WriteFile(script, "print(7)\n");
  ASSERT_FALSE(le.runFromFile(script, CLanguageExecutive::kRUN_MAIN_THREAD).isError());
  EXPECT_EQ("print(7)\n", le.ran);

  auto nil = le.load(tqcore::CBuffer());
  ASSERT_TRUE(nil.isError());
  EXPECT_STREQ("NIL buffer as input", nil.error().messageOnly());
  EXPECT_EQ(9u, le.codeBuffer().countInBytes());
  le.clearInternalBuffers();
  EXPECT_EQ(0u, le.codeBuffer().countInBytes());
}

TEST(CCSLanguageInterop, RegistryAndNilExecutive) {
  CCSLanguageInterop interop;
  CLanguageExecutive& nil = interop.languageExecutiveByName("");
  EXPECT_TRUE(nil.isNIL());
  EXPECT_EQ("NIL", nil.name());
  EXPECT_EQ(&nil, &interop.languageExecutiveByName("Python"));
  auto run = nil.run(CLanguageExecutive::kRUN_OWN_THREAD);
  ASSERT_TRUE(run.isError());
  EXPECT_STREQ("Cannot run", run.error().messageOnly());
  auto wait = nil.waitFor(1, true);
  ASSERT_TRUE(wait.isError());
  EXPECT_STREQ("Cannot wait", wait.error().messageOnly());
  auto regNil = interop.languageExecutiveRegister(nil);
  ASSERT_TRUE(regNil.isError());
  EXPECT_STREQ("\"NIL\" is NIL", regNil.error().messageOnly());

  std::vector<std::string> names{"stale"};
  EXPECT_EQ(0u, interop.enumerateLanguageExecutives(names));
  EXPECT_TRUE(names.empty());
  interop.shutdown();

  CRecordingExecutive python("Python"), lua("Lua"), other("Python"), unnamed("");
  ASSERT_FALSE(interop.languageExecutiveRegister(python).isError());
  ASSERT_FALSE(interop.languageExecutiveRegister(lua).isError());
  ASSERT_FALSE(interop.languageExecutiveRegister(unnamed).isError());
  auto dup = interop.languageExecutiveRegister(other);
  ASSERT_TRUE(dup.isError());
  EXPECT_STREQ("\"Python\" already registered", dup.error().messageOnly());
  EXPECT_EQ(&python, &interop.languageExecutiveByName("Python"));
  EXPECT_FALSE(interop.exists(""));
  EXPECT_TRUE(interop.languageExecutiveByName("").isNIL());
  EXPECT_EQ(3u, interop.enumerateLanguageExecutives(names));
  EXPECT_EQ((std::vector<std::string>{"", "Lua", "Python"}), names);
  interop.shutdown();
  EXPECT_EQ(1, python.shutdowns);
  EXPECT_EQ(1, lua.shutdowns);
  EXPECT_TRUE(interop.exists("Lua"));

  auto empty = interop.languageExecutiveUnregister("");
  ASSERT_TRUE(empty.isError());
  EXPECT_STREQ("Empty string as input", empty.error().messageOnly());
  EXPECT_FALSE(interop.languageExecutiveUnregister("Lua").isError());
  auto twice = interop.languageExecutiveUnregister("Lua");
  ASSERT_TRUE(twice.isError());
  EXPECT_STREQ("\"Lua\" not found", twice.error().messageOnly());
}

TEST(CCSLanguageInterop, CommandLineReachesTheRegisteredExecutives) {
  auto& interop = tqcore::CCoreServiceManager::GetInstance().service<CCSLanguageInterop>();
  CRecordingExecutive python("Python");
  ASSERT_FALSE(interop.languageExecutiveRegister(python).isError());
  char prog[] = "/bin/app", opt[] = "--x";
  char* argv[] = {prog, opt};
  CCSLanguageInterop::DispatchCommandLineArgs(2, argv);
  EXPECT_EQ((std::vector<std::string>{"/bin/app", "--x"}), python.args);
  CCSLanguageInterop::DispatchCommandLineArgs(0, argv);
  EXPECT_TRUE(python.args.empty());
  EXPECT_FALSE(interop.languageExecutiveUnregister("Python").isError());
}

}  // namespace
