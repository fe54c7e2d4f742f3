// A key rewritten with a smaller value keeps its block; every read, copy, text form and saved
// form must use the value's own size, and no byte of the earlier value may reach a reader or
// a file. Sets with an empty key cannot be saved whole and are refused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_serdes_properties.h"
#include "support/core_console_capture.h"
#include "tq_test.h"

using namespace tqcore;

namespace {

std::string PathOf(const std::string& name) { return tqtest::TempDir() + "/" + name; }

std::vector<unsigned char> StreamOf(const CProperties& p) {
  auto n = detail::PropertyStreamSize(p);
  EXPECT_FALSE(n.isError()) << (n.isError() ? n.error().messageOnly() : "");
  std::vector<unsigned char> bytes(n.isError() ? 0 : n.get());
  if (!bytes.empty()) {
    EXPECT_EQ(bytes.size(), detail::PropertyStreamWrite(p, bytes.data(), bytes.size()).get());
  }
  return bytes;
}

// The error's message ("" when the call succeeded); reading it marks the error as seen.
template <typename T>
std::string ErrorOf(CExpected<T>&& exp) {
  return exp.isError() ? std::string(exp.error().messageOnly()) : std::string();
}

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

// The set holding "d" = "text" as written fresh: what every reused form must equal.
CProperties FreshText() {
  CProperties fresh;
  PSet<std::string>(fresh, "d", "text");
  return fresh;
}

}  // namespace

TEST(PropertyBlockReuse, SmallerValueReadsCopiesAndStreamsAtItsOwnSize) {
  CProperties p;
  PSet<double>(p, "d", 2.5);
  ASSERT_FALSE(PSet<std::string>(p, "d", "text").isError());
  std::string fault;
  EXPECT_EQ("text", PGet<std::string>(p, "d", "", [&](const std::string&, const CError& e) { fault = e.messageOnly(); }));
  EXPECT_EQ("", fault);
  EXPECT_EQ("text", p.stringOf("d", 0));
  EXPECT_EQ("d:string=text", p.descriptorForProperty("d", 0, ","));
  // Copies and streams carry 5 bytes, exactly as a set written fresh.
  const CProperties copy(p);
  EXPECT_EQ(StreamOf(FreshText()), StreamOf(copy));
  EXPECT_EQ(StreamOf(FreshText()), StreamOf(p));
  CProperties back;
  const std::vector<unsigned char> bytes = StreamOf(p);
  ASSERT_FALSE(detail::PropertyStreamRead(back, bytes.data(), bytes.size()).isError());
  EXPECT_EQ("text", PGet<std::string>(back, "d", ""));
}

TEST(PropertyBlockReuse, SavedFilesHoldNoByteOfAnEarlierValue) {
  CProperties p;
  PSet<std::string>(p, "pw", "secretpassword");
  PSet<std::string>(p, "pw", "x");
  EXPECT_EQ("x", PGet<std::string>(p, "pw", ""));
  const std::string bin = PathOf("reuse.bin");
  ASSERT_TRUE(CProperties::SaveEx(p, bin, "default").get());
  EXPECT_FALSE(Contains(tqtest::ReadFile(bin), "cretpassword"));
  auto loaded = CProperties::LoadEx(bin, "default");
  ASSERT_FALSE(loaded.isError()) << loaded.error().messageOnly();
  EXPECT_EQ("x", PGet<std::string>(loaded.get(), "pw", ""));
  EXPECT_EQ(StreamOf(p), StreamOf(loaded.get()));

  const std::string text = PathOf("reuse.properties");
  ASSERT_TRUE(CProperties::Save(p, text, true).get());
  EXPECT_EQ("pw:string=x\n", tqtest::ReadFile(text));
  // The reused block itself no longer holds the old bytes.
  CProperties again;
  PSet<std::string>(again, "pw", "secretpassword");
  PSet<std::string>(again, "pw", "x");
  PSet<CProperties>(p, "nested", again);
  ASSERT_TRUE(CProperties::SaveEx(p, bin, "default").get());
  EXPECT_FALSE(Contains(tqtest::ReadFile(bin), "cretpassword"));
}

TEST(PropertyBlockReuse, StreamWithTwoRecordsForOneKeyLoadsSavesAndLoadsAgain) {
  // A stream of d (float64) and e (string), then key e renamed d: two records for one key.
  CProperties two;
  PSet<double>(two, "d", 2.5);
  PSet<std::string>(two, "e", "text");
  std::vector<unsigned char> bytes = StreamOf(two);
  // Header 12 bytes, then key descriptors of 12 bytes and 1 key byte each: "d", then "e".
  ASSERT_EQ('d', bytes[12 + 12]);
  ASSERT_EQ('e', bytes[12 + 13 + 12]);
  bytes[12 + 13 + 12] = 'd';
  CProperties loaded;
  auto r = detail::PropertyStreamRead(loaded, bytes.data(), bytes.size());
  ASSERT_FALSE(r.isError()) << r.error().messageOnly();
  EXPECT_EQ(1u, loaded.keyCount());
  EXPECT_EQ("text", PGet<std::string>(loaded, "d", ""));
  const std::vector<unsigned char> saved = StreamOf(loaded);
  EXPECT_EQ(StreamOf(FreshText()), saved);
  CProperties again;
  ASSERT_FALSE(detail::PropertyStreamRead(again, saved.data(), saved.size()).isError());
  EXPECT_EQ("text", PGet<std::string>(again, "d", ""));
}

TEST(PropertyBlockReuse, SavingASetWithAnEmptyKeyIsAnErrorAndWritesNothing) {
  tqtest::CCapturingConsole console;  // the empty key is noted there
  CProperties p;
  PSet<uint32_t>(p, "k", 1);
  PSet<int32_t>(p, "", 5);
  const std::string bin = PathOf("empty-key.bin");
  const std::string text = PathOf("empty-key.properties");
  auto ex = CProperties::SaveEx(p, bin, "default");
  ASSERT_TRUE(ex.isError());
  EXPECT_STREQ("Property with an empty key [] of type int32 cannot be saved", ex.error().messageOnly());
  auto plain = CProperties::Save(p, text, true);
  ASSERT_TRUE(plain.isError());
  EXPECT_STREQ("Property with an empty key [] of type int32 cannot be saved", plain.error().messageOnly());
  EXPECT_NE(0, ::access(bin.c_str(), F_OK));
  EXPECT_NE(0, ::access(text.c_str(), F_OK));
  // An existing file stays as it was.
  tqtest::WriteFile(text, "old=1\n");
  EXPECT_NE("", ErrorOf(CProperties::Save(p, text, false)));
  EXPECT_EQ("old=1\n", tqtest::ReadFile(text));
  // A nested set with an empty key cannot be stored either.
  CProperties outer;
  EXPECT_NE("", ErrorOf(PSet<CProperties>(outer, "inner", p)));
}

TEST(PropertyBlockReuse, EmptyKeysFromFilesAreKeptButNotSaved) {
  tqtest::CCapturingConsole console;
  tqtest::WriteFile(PathOf("empty.properties"), "a=1\n=x\n");
  auto loaded = CProperties::Load(PathOf("empty.properties"));
  ASSERT_FALSE(loaded.isError());
  EXPECT_EQ(2u, loaded.get().keyCount());
  EXPECT_EQ("Property with an empty key [] of type string cannot be saved",
            ErrorOf(CProperties::Save(loaded.get(), PathOf("empty-out.properties"), false)));
  EXPECT_NE(0, ::access(PathOf("empty-out.properties").c_str(), F_OK));
}
