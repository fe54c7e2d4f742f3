#include <string>

#include "core_dynamic_library.h"
#include "tq_test.h"

namespace {

using tqcore::CDynamicLibrary;

const std::string kProbe = std::string(TQ_TEST_LIB_DIR) + "/testing/tq_dynlib_probe.so";

template <typename T>
std::string ErrorOf(tqcore::CExpected<T>&& result) {
  if (!result.isError()) return "<no error>";
  return result.error().messageOnly();
}

TEST(CDynamicLibrary, NewHandleIsNotValid) {
  CDynamicLibrary lib;
  EXPECT_FALSE(lib.isValid());
  EXPECT_STREQ("", lib.path());
  EXPECT_EQ("Library needs to be opened first", ErrorOf(lib.symbol("tq_probe_add")));
  EXPECT_EQ("Library path cannot be NULL", ErrorOf(lib.load(nullptr)));
  EXPECT_EQ("Symbol name pointer cannot be NULL", ErrorOf(lib.symbol(nullptr)));
}

TEST(CDynamicLibrary, LoadResolveAndClose) {
  CDynamicLibrary lib;
  auto loaded = lib.load(kProbe.c_str());
  ASSERT_FALSE(loaded.isError()) << loaded.error().message();
  EXPECT_TRUE(loaded.get());
  EXPECT_TRUE(lib.isValid());
  EXPECT_EQ(kProbe, lib.path());

  auto add = lib.symbol("tq_probe_add");
  ASSERT_FALSE(add.isError());
  EXPECT_EQ(5, reinterpret_cast<int (*)(int, int)>(add.get())(2, 3));
  auto name = lib.symbol("tq_probe_name");
  ASSERT_FALSE(name.isError());
  EXPECT_STREQ("probe", reinterpret_cast<const char* (*)()>(name.get())());

  EXPECT_EQ("Could not find symbol \"missing\"", ErrorOf(lib.symbol("missing")));

  lib.close();
  EXPECT_FALSE(lib.isValid());
  EXPECT_EQ(kProbe, lib.path());
  EXPECT_EQ("Library needs to be opened first", ErrorOf(lib.symbol("tq_probe_add")));
}

// dlopen("") would hand out the main program; an empty name loads nothing.
TEST(CDynamicLibrary, EmptyNameIsAnError) {
  CDynamicLibrary lib;
  EXPECT_EQ("Could not load library : Library path cannot be empty", ErrorOf(lib.load("")));
  EXPECT_FALSE(lib.isValid());
  EXPECT_EQ("Library needs to be opened first", ErrorOf(lib.symbol("main")));
}

TEST(CDynamicLibrary, FailedLoadNamesThePathAndTheLoadersReason) {
  CDynamicLibrary lib;
  const std::string missing = tqtest::TempDir() + "/no_such_library.so";
  const std::string message = ErrorOf(lib.load(missing.c_str()));
  EXPECT_EQ(0u, message.rfind("Could not load library " + missing + ": Could not load library (", 0)) << message;
  EXPECT_NE(std::string::npos, message.find("no_such_library.so")) << message;
  EXPECT_FALSE(lib.isValid());
  EXPECT_EQ(missing, lib.path());

  // A failed load leaves an earlier successful one in place.
  ASSERT_FALSE(lib.load(kProbe.c_str()).isError());
  tqtest::WriteFile(missing, "not an ELF file");
  EXPECT_NE("<no error>", ErrorOf(lib.load(missing.c_str())));
  EXPECT_TRUE(lib.isValid());
  EXPECT_FALSE(lib.symbol("tq_probe_add").isError());
}

TEST(CDynamicLibrary, LongPathsAreRecordedCut) {
  CDynamicLibrary lib;
  const std::string longPath = "/" + std::string(300, 'p');
  EXPECT_NE("<no error>", ErrorOf(lib.load(longPath.c_str())));
  EXPECT_EQ(longPath.substr(0, 255), lib.path());
}

}  // namespace
