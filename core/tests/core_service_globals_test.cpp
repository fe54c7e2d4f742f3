#include <sys/stat.h>

#include <string>
#include <vector>

#include "core_buffer_heap.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_service_globals_test");

namespace {

using tqcore::CBuffer;
using tqcore::CCSGlobals;
using tqcore::CError;
using tqcore::CExpected;
using tqcore::CHeapBuffer;

CCSGlobals::Getter NoGetter() { return nullptr; }
CCSGlobals::Setter NoSetter() { return nullptr; }

// An active property over a live value of T.
template <typename T>
struct SLive {
  T value{};
  CCSGlobals::Getter getter() {
    return [this](const std::string&, const std::string&) -> CExpected<CHeapBuffer> {
      return tqcore::CActivePropertyHandler<T>::As(value);
    };
  }
  CCSGlobals::Setter setter() {
    return [this](const std::string&, const std::string&, const CBuffer& b) -> CExpected<uint64_t> {
      TQ_TRACE_SCOPE("SLive::setter");
      auto v = tqcore::CActivePropertyHandler<T>::To(CHeapBuffer::FromBuffer(b, 0, ___ct, __LINE__));
      if (v.isError()) return v.error();
      value = v.get();
      return uint64_t(1);
    };
  }
};

TEST(CCSGlobals, CreateChecksInOrder) {
  CCSGlobals globals;
  SLive<int> live;
  struct Case {
    std::string name, type;
    CCSGlobals::Getter getter;
    CCSGlobals::Setter setter;
    std::string message;
  } cases[] = {
      {"", "", NoGetter(), NoSetter(), "Name is empty"},
      {"n", "", NoGetter(), NoSetter(), "Type is empty"},
      {"n", "int", NoGetter(), NoSetter(), "Getter cannot be NIL"},
      {"n", "int", live.getter(), NoSetter(), "Setter cannot be NIL"},
  };
  for (auto& c : cases) {
    auto r = globals.create(c.name, c.type, c.getter, c.setter);
    ASSERT_TRUE(r.isError());
    EXPECT_EQ(c.message, r.error().messageOnly());
  }
  globals.set<int32_t>("normal", 3);
  auto normal = globals.create("normal", "int", live.getter(), live.setter());
  ASSERT_TRUE(normal.isError());
  EXPECT_NE(std::string::npos, std::string(normal.error().messageOnly()).find("\"normal\""));
  ASSERT_FALSE(globals.create("live", tqcore::GetTypeNameHelper<int>::GetTypeName(), live.getter(), live.setter()).isError());
  auto again = globals.create("live", "int", live.getter(), live.setter());
  ASSERT_TRUE(again.isError());
  EXPECT_NE(std::string::npos, std::string(again.error().messageOnly()).find("\"live\""));
  EXPECT_TRUE(globals.isActiveProperty("live"));
  EXPECT_FALSE(globals.contains("live"));
}

TEST(CCSGlobals, ActivePropertiesReadAndWriteLiveState) {
  CCSGlobals globals;
  SLive<int> number;
  SLive<std::string> text;
  ASSERT_FALSE(globals.create("n", tqcore::GetTypeNameHelper<int>::GetTypeName(), number.getter(), number.setter()).isError());
  ASSERT_FALSE(globals.create("t", tqcore::GetTypeNameHelper<std::string>::GetTypeName(), text.getter(), text.setter()).isError());
  number.value = 17;
  EXPECT_EQ(17, globals.get<int>("n", -1));
  globals.set<int>("n", 23);
  EXPECT_EQ(23, number.value);
  globals.set<std::string>("t", "live text");
  EXPECT_EQ("live text", text.value);
  EXPECT_EQ("live text", globals.get<std::string>("t", ""));

  std::vector<std::string> errors;
  auto handler = [&](const std::string& key, const CError& e) { errors.push_back(key + ": " + e.messageOnly()); };
  EXPECT_FALSE(globals.get<bool>("t", false, handler));
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(std::string("t: Type mismatch for \"t\" (yours is ") + tqcore::GetTypeNameHelper<bool>::GetTypeName() +
                ", registered is " + tqcore::GetTypeNameHelper<std::string>::GetTypeName() + ")",
            errors[0]);
  EXPECT_EQ("fallback", globals.get<std::string>("missing", "fallback"));

  // A normal property of the same name hides the active one.
  globals.set<int32_t>("shadow", 1);
  SLive<int> hidden;
  auto hiddenResult = globals.create("shadow", "int", hidden.getter(), hidden.setter());
  ASSERT_TRUE(hiddenResult.isError());
  (void)hiddenResult.error();
}

TEST(CCSGlobals, FailingGettersAndSetters) {
  CCSGlobals globals;
  const std::string boolType = tqcore::GetTypeNameHelper<bool>::GetTypeName();
  ASSERT_FALSE(globals.create("empty", boolType,
                              [](const std::string&, const std::string&) -> CExpected<CHeapBuffer> { return CHeapBuffer(); },
                              [](const std::string&, const std::string&, const CBuffer&) -> CExpected<uint64_t> {
                                TQ_TRACE_SCOPE("failing setter");
                                return TQ_ERROR("refused");
                              }).isError());
  std::vector<std::string> errors;
  auto handler = [&](const std::string&, const CError& e) { errors.push_back(e.messageOnly()); };
  EXPECT_TRUE(globals.get<bool>("empty", true, handler));
  globals.set<bool>("empty", true, handler);
  EXPECT_EQ((std::vector<std::string>{"Pointer to data is NULL", "refused"}), errors);
  EXPECT_FALSE(globals.contains("empty"));
  EXPECT_TRUE(globals.isActiveProperty("empty"));
  globals.set<bool>("empty", true);  // without a handler: logged, the process goes on
}

TEST(CCSGlobals, PlainConversionsCheckTheSize) {
  TQ_TRACE_SCOPE("PlainConversionsCheckTheSize");
  auto one = tqcore::CActivePropertyHandler<bool>::As(true);
  ASSERT_FALSE(one.isError());
  EXPECT_EQ(1u, one.get().countInBytes());
  auto tooShort = tqcore::CActivePropertyHandler<double>::To(one.get());
  ASSERT_TRUE(tooShort.isError());
  EXPECT_STREQ("Wrong object size", tooShort.error().messageOnly());
  auto four = tqcore::CActivePropertyHandler<int>::As(-7);
  ASSERT_FALSE(four.isError());
  EXPECT_EQ("f9ffffff", four.get().toHex());
  // Any non-zero byte reads back as true, never as an invalid bool.
  const unsigned char two = 2;
  auto b = tqcore::CActivePropertyHandler<bool>::To(CHeapBuffer::FromData(&two, 1, 0, ___ct, __LINE__));
  ASSERT_FALSE(b.isError());
  EXPECT_TRUE(b.get());
}

// Types that cannot be copied byte for byte travel in their registered memory form.
template <typename T>
void ExpectMemoryFormRoundTrip(const T& value, const std::string& expectedHead) {
  auto buffer = tqcore::CActivePropertyHandler<T>::As(value);
  ASSERT_FALSE(buffer.isError()) << buffer.error().message();
  EXPECT_EQ(expectedHead, buffer.get().toHex().substr(0, expectedHead.size()));
  auto back = tqcore::CActivePropertyHandler<T>::To(buffer.get());
  ASSERT_FALSE(back.isError()) << back.error().message();
  EXPECT_EQ(value, back.get());
}

TEST(CCSGlobals, NonTrivialTypesUseTheirMemoryForm) {
  // "VECT", four zero bytes, count, item size, then the elements.
  ExpectMemoryFormRoundTrip(std::vector<int32_t>{1, -2, 3},
                            "56454354000000000300000000000000040000000000000001000000feffffff03000000");
  ExpectMemoryFormRoundTrip(std::vector<double>{1.5, -2.25}, "56454354000000000200000000000000");
  ExpectMemoryFormRoundTrip(std::vector<std::string>{"a", "", "long enough to leave any small-string buffer"},
                            "");
  ExpectMemoryFormRoundTrip(std::vector<uint8_t>(1000, 0xAB), "5645435400000000e803000000000000");
}

TEST(CCSGlobals, ConversionRefusals) {
  TQ_TRACE_SCOPE("ConversionRefusals");
  struct SCase {
    const char* name;
    CExpected<CHeapBuffer> result;
    const char* message;
  };
  const unsigned char junk[3] = {1, 2, 3};
  const CHeapBuffer small = CHeapBuffer::FromData(junk, sizeof(junk), 0, ___ct, __LINE__);
  auto toVector = [&]() -> CExpected<CHeapBuffer> {
    auto v = tqcore::CActivePropertyHandler<std::vector<int32_t>>::To(small);
    if (v.isError()) return v.error();
    return CHeapBuffer();
  };
  auto toView = [&]() -> CExpected<CHeapBuffer> {
    // A buffer read back from a block would be a view into memory the caller releases.
    auto asBlock = tqcore::CActivePropertyHandler<CBuffer>::As(CBuffer::AssumeInside(junk, 3, 3));
    if (asBlock.isError()) return asBlock.error();
    EXPECT_EQ(24u + 3u, asBlock.get().countInBytes());
    auto v = tqcore::CActivePropertyHandler<CBuffer>::To(asBlock.get());
    if (v.isError()) return v.error();
    return CHeapBuffer();
  };
  auto unregistered = [&]() -> CExpected<CHeapBuffer> {
    auto v = tqcore::CActivePropertyHandler<std::vector<std::vector<int>>>::To(small);
    if (v.isError()) return v.error();
    return CHeapBuffer();
  };
  SCase cases[] = {
      {"unregistered As", tqcore::CActivePropertyHandler<std::vector<std::vector<int>>>::As({{1}}), "Unsupported type"},
      {"unregistered To", unregistered(), "Unsupported type"},
      {"malformed memory form", toVector(), "Input is invalid"},
      {"view type To", toView(), "Unsupported type"},
  };
  for (SCase& c : cases) {
    ASSERT_TRUE(c.result.isError()) << c.name;
    EXPECT_STREQ(c.message, c.result.error().messageOnly()) << c.name;
  }
}

TEST(CCSGlobals, ActivePropertyOfAVectorType) {
  CCSGlobals globals;
  SLive<std::vector<int32_t>> live;
  live.value = {4, 5};
  const std::string type = tqcore::GetTypeNameHelper<std::vector<int32_t>>::GetTypeName();
  auto created = globals.create("list", type, live.getter(), live.setter());
  ASSERT_FALSE(created.isError());
  std::vector<std::string> errors;
  auto handler = [&](const std::string&, const CError& e) { errors.push_back(e.messageOnly()); };
  EXPECT_EQ((std::vector<int32_t>{4, 5}), globals.get<std::vector<int32_t>>("list", {}, handler));
  globals.set<std::vector<int32_t>>("list", {7, 8, 9}, handler);
  EXPECT_EQ((std::vector<int32_t>{7, 8, 9}), live.value);
  EXPECT_EQ((std::vector<int32_t>{7, 8, 9}), globals.get<std::vector<int32_t>>("list", {}, handler));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(CCSGlobals, SavedByOneProcessReadByAnother) {
  const std::string config = tqtest::TempDir() + "/config";
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + config};
  auto saved = tqtest::RunProcess({tqtest::BinPath("tq_core_services_probe"), "globals-save"}, env);
  ASSERT_EQ(0, saved.exitCode) << saved.err;
  struct stat st;
  EXPECT_EQ(0, ::stat((config + "/tqorvantis/Viewer.globals").c_str(), &st));
  auto loaded = tqtest::RunProcess({tqtest::BinPath("tq_core_services_probe"), "globals-load"}, env);
  ASSERT_EQ(0, loaded.exitCode) << loaded.err;
  EXPECT_EQ("count=42 greeting=hello\n", loaded.out);
}

TEST(CCSGlobals, RegisteredAsABuiltInService) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  EXPECT_TRUE(manager.exists("tqcore::CCSGlobals"));
  EXPECT_TRUE(manager.exists("tqcore::CCSLanguageInterop"));
  EXPECT_TRUE(manager.exists("tqcore::CCSSerDesProperties"));
}

}  // namespace
