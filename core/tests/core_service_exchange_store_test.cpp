#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core_crc.h"
#include "core_exchange_item.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_exchange_store.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "support/core_paths.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_service_exchange_store_test");

namespace {

using tqcore::CCSExchangeStore;
using tqcore::CProperties;

uint32_t Crc(const std::string& path) {
  return tqcore::CRC32OfData(path.data(), path.size(), CCSExchangeStore::kHANDLE_SEED);
}

// True for an error result (its error taken out).
template <typename T>
bool Failed(tqcore::CExpected<T>&& result) {
  if (!result.isError()) return false;
  (void)result.error();
  return true;
}

unsigned Mode(const std::string& path) { return tqtest::PermissionBits(path); }

// Every test gets its own working folder, so its store starts on an empty disk.
class ExchangeStore : public ::testing::Test {
 protected:
  void SetUp() override {
    work = tqtest::TempDir() + "/work";
    tqtest::MakeFolders(work);
    tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>().set<std::string>("working_dir", work);
    store = std::make_unique<CCSExchangeStore>();
    root = work + "/_EXST_";
  }
  uint32_t region(const std::string& name) {
    auto r = store->regionCreate(name);
    EXPECT_FALSE(r.isError()) << name << ": " << (r.isError() ? r.error().message() : "");
    return r.isError() ? 0 : r.get();
  }
  uint32_t item(uint32_t rh, const std::string& name) {
    auto d = store->dataCreate(rh, name);
    EXPECT_FALSE(d.isError()) << name << ": " << (d.isError() ? d.error().message() : "");
    return d.isError() ? 0 : d.get();
  }
  static CProperties Set(const std::string& key, int32_t value) {
    CProperties p;
    EXPECT_FALSE(tqcore::PSet<int32_t>(p, key, value).isError());
    return p;
  }
  std::string work, root;
  std::unique_ptr<CCSExchangeStore> store;
};

TEST_F(ExchangeStore, RootRegionsAndItemsOnDisk) {
  EXPECT_EQ(root, store->rootFolder());
  EXPECT_EQ(0700u, Mode(root));
  const uint32_t rh = region("images");
  EXPECT_EQ(Crc(root + "/images"), rh);
  EXPECT_EQ(rh, region("images"));
  EXPECT_EQ(0700u, Mode(root + "/images"));
  EXPECT_STREQ("images", store->regionName(rh));
  EXPECT_EQ(rh, store->regionHandle("images").get());

  const uint32_t dh = item(rh, "params");
  EXPECT_EQ(Crc(root + "/images/params"), dh);
  EXPECT_EQ(dh, item(rh, "params"));
  EXPECT_STREQ("params", store->dataName(dh));
  EXPECT_FALSE(tqtest::PathExists(root + "/images/params"));
  EXPECT_EQ(rh, store->regionOfData(dh));

  CProperties read;
  EXPECT_TRUE(Failed(store->propertiesRead(dh, read)));

  ASSERT_FALSE(store->propertiesWrite(dh, Set("first", 1)).isError());
  ASSERT_FALSE(store->propertiesWrite(dh, Set("second", 2)).isError());
  auto got = store->propertiesRead(dh, read);
  ASSERT_FALSE(got.isError());
  EXPECT_EQ(0u, got.get());
  EXPECT_FALSE(read.contains("first"));
  EXPECT_EQ(2, tqcore::PGet<int32_t>(read, "second", 0));

  const uint64_t key = store->uniqueKeyForData(dh);
  EXPECT_EQ((uint64_t(rh) << 32) | dh, key);
  EXPECT_EQ(std::make_pair(rh, dh), store->resolveUniqueKey(key));
  EXPECT_EQ(std::make_pair(0u, 0u), store->resolveUniqueKey(0));

  for (uint32_t unknown : {dh + 1, 7u}) {
    auto w = store->propertiesWrite(unknown, read);
    ASSERT_TRUE(w.isError());
    EXPECT_STREQ("No data", w.error().messageOnly());
    auto r = store->propertiesRead(unknown, read);
    ASSERT_TRUE(r.isError());
    EXPECT_STREQ("No data", r.error().messageOnly());
  }
  auto noRegion = store->regionHandle("elsewhere");
  ASSERT_TRUE(noRegion.isError());
  EXPECT_STREQ("No region", noRegion.error().messageOnly());
  auto noSuchRegion = store->dataCreate(rh + 1, "x");
  ASSERT_TRUE(noSuchRegion.isError());
  EXPECT_STREQ("No such region", noSuchRegion.error().messageOnly());
}

TEST_F(ExchangeStore, NamesOutsideOneFolderAreRefused) {
  const uint32_t rh = region("ok");
  const std::string bad[] = {"", ".", "..", "../x", "a/b", "/abs", "a\\b", "..\\x", std::string("a\0b", 3)};
  for (const std::string& name : bad) {
    auto r = store->regionCreate(name);
    ASSERT_TRUE(r.isError()) << name;
    EXPECT_STREQ("Invalid region name", r.error().messageOnly());
    auto d = store->dataCreate(rh, name);
    ASSERT_TRUE(d.isError()) << name;
    EXPECT_STREQ("Invalid data name", d.error().messageOnly());
    EXPECT_FALSE(store->containsRegion(name));
  }
  // Nothing appeared beside the store's root or inside it but the one region.
  EXPECT_EQ(root + "\n" + root + "/ok\n", tqtest::ListTree(work));
  EXPECT_FALSE(tqtest::PathExists(tqtest::TempDir() + "/x"));
}

TEST_F(ExchangeStore, DetectRegistersWhatIsOnDisk) {
  tqtest::MakeFolders(root + "/r1/sub");
  tqtest::MakeFolders(root + "/r2");
  tqtest::WriteFile(root + "/r1/a", "");
  tqtest::WriteFile(root + "/r2/b", "");
  tqtest::WriteFile(root + "/loose", "");
  // Names the store refuses are left alone, and the entries after them still count.
  tqtest::WriteFile(root + "/r2/back\\slash", "");
  tqtest::MakeFolders(root + "/bad\\region");

  auto d = store->detect();
  ASSERT_FALSE(d.isError()) << d.error().message();
  std::vector<std::string> regions, items;
  store->regionEnumerate([&](const uint32_t& h) { regions.push_back(store->regionName(h)); });
  store->dataEnumerate([&](const uint32_t& h) { items.push_back(store->dataName(h)); });
  std::sort(regions.begin(), regions.end());
  std::sort(items.begin(), items.end());
  EXPECT_EQ((std::vector<std::string>{"r1", "r2"}), regions);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "sub"}), items);
  EXPECT_EQ(Crc(root + "/r1/sub"), item(store->regionHandle("r1").get(), "sub"));
  store->regionEnumerate(nullptr);
  store->dataEnumerate(nullptr);

  // A second scan registers nothing new.
  ASSERT_FALSE(store->detect().isError());
  size_t count = 0;
  store->dataEnumerate([&](const uint32_t&) { ++count; });
  EXPECT_EQ(3u, count);
}

TEST_F(ExchangeStore, ASecondStoreFindsItemsByKey) {
  const uint32_t dh = item(region("pass"), "set");
  ASSERT_FALSE(store->propertiesWrite(dh, Set("v", 42)).isError());
  const uint64_t key = store->uniqueKeyForData(dh);

  CCSExchangeStore other;
  EXPECT_TRUE(Failed(other.regionHandle("pass")));
  const auto pair = other.resolveUniqueKey(key);
  EXPECT_EQ(key >> 32, pair.first);
  CProperties read;
  ASSERT_FALSE(other.propertiesRead(pair.second, read).isError());
  EXPECT_EQ(42, tqcore::PGet<int32_t>(read, "v", 0));
  EXPECT_EQ(pair.first, other.regionHandle("pass").get());
}

TEST_F(ExchangeStore, ResetAndVanishedRegions) {
  const uint32_t rh = region("gone");
  const uint32_t written = item(rh, "w");
  const uint32_t unwritten = item(rh, "u");
  ASSERT_FALSE(store->propertiesWrite(written, Set("k", 1)).isError());
  store->reset();
  CProperties read;
  auto r = store->propertiesRead(written, read);
  ASSERT_TRUE(r.isError());
  EXPECT_STREQ("No data", r.error().messageOnly());
  ASSERT_FALSE(store->detect().isError());
  EXPECT_FALSE(store->propertiesRead(written, read).isError());
  EXPECT_EQ(nullptr, store->dataName(unwritten));

  EXPECT_TRUE(store->containsRegion("gone"));
  tqtest::RemoveTree(root + "/gone");
  EXPECT_FALSE(store->containsRegion("gone"));
  EXPECT_EQ(nullptr, store->regionName(rh));
  EXPECT_TRUE(Failed(store->regionHandle("gone")));
  EXPECT_EQ(rh, region("gone"));
  EXPECT_TRUE(tqtest::IsFolder(root + "/gone"));

  // Without the root folder the scan fails; key operations log and go on.
  tqtest::RemoveTree(root);
  EXPECT_TRUE(Failed(store->detect()));
  EXPECT_EQ((uint64_t(rh) << 32) | written, store->uniqueKeyForData(written));
  EXPECT_EQ(std::make_pair(rh, written), store->resolveUniqueKey((uint64_t(rh) << 32) | written));
}

// Two paths of one kind with the same handle: the second is refused, never made an alias.
// The handle checksum is affine: two names of one length whose CRCs agree keep agreeing behind any common
// prefix, whatever the seed, so this pair collides under every root and region folder.
TEST_F(ExchangeStore, HandleCollisionsAreRefused) {
  const std::string n1 = "n00780965", n2 = "n01060600";
  ASSERT_EQ(Crc(root + "/" + n1), Crc(root + "/" + n2));
  const uint32_t rh = region(n1);
  auto second = store->regionCreate(n2);
  ASSERT_TRUE(second.isError());
  EXPECT_STREQ("Region handle collision", second.error().messageOnly());
  EXPECT_FALSE(tqtest::PathExists(root + "/" + n2));
  EXPECT_STREQ(n1.c_str(), store->regionName(rh));

  const uint32_t dh = item(rh, n1);
  auto clash = store->dataCreate(rh, n2);
  ASSERT_TRUE(clash.isError());
  EXPECT_STREQ("Data handle collision", clash.error().messageOnly());
  EXPECT_STREQ(n1.c_str(), store->dataName(dh));
  // A scan meeting the colliding folder ends with the refusal; what it found before stays.
  tqtest::MakeFolders(root + "/" + n2);
  auto scanned = store->detect();
  ASSERT_TRUE(scanned.isError());
  EXPECT_STREQ("Region handle collision", scanned.error().messageOnly());
  EXPECT_STREQ(n1.c_str(), store->regionName(rh));
}

TEST_F(ExchangeStore, BugReportsForInvalidHandles) {
  EXPECT_REPORT_COND(store->regionName(0), "Invalid handle", "kINVALID_REGION_HANDLE == id");
  EXPECT_REPORT_COND(store->dataName(0), "Invalid handle", "kINVALID_DATA_HANDLE == id");
  EXPECT_REPORT_COND((void)store->dataCreate(0, "x"), "Invalid handle", "kINVALID_REGION_HANDLE == id");
  EXPECT_REPORT_COND(store->uniqueKeyForData(12345), "No data handle", "0 == m_pImpl->m_mapD4R.count(id)");
}

class CNoItem : public tqcore::CExchangeItem {
 public:
  std::string exchangeItemType() override { return "NONE"; }
  tqcore::CExpected<bool> load() override { return true; }
  tqcore::CExpected<bool> save() override { return true; }
  void setDrivingProperties(const CProperties&) override {}
};

TEST_F(ExchangeStore, DeclaredOperationsAndCreators) {
  const uint32_t rh = region("r");
  const uint32_t dh = item(rh, "d");
  EXPECT_FALSE(store->containsData("d"));
  CNoItem it;
  auto expectError = [](auto&& result, const char* message) {
    ASSERT_TRUE(result.isError());
    EXPECT_STREQ(message, result.error().messageOnly());
  };
  expectError(store->regionDestroy(rh), "Not implemented");
  expectError(store->dataDestroy(rh, dh), "Not implemented");
  expectError(store->dataWrite(dh, it), "Not implemented");
  expectError(store->dataRead(dh, it), "Not implemented");
  expectError(store->dataFlush(dh), "Not implemented");
  expectError(store->dataCreate(rh, "i", "IMAGE2D", CProperties()), "Type not supported");

  auto creator = [](const uint32_t&, const std::string&, const uint32_t&, const CProperties&)
      -> tqcore::CExpected<bool> { return true; };
  EXPECT_FALSE(store->exchangeItemCreatorRegister("IMAGE2D", creator).isError());
  EXPECT_FALSE(store->exchangeItemCreatorRegister("CUBE", creator).isError());
  expectError(store->exchangeItemCreatorRegister("IMAGE2D", creator), "Already registered");
  expectError(store->dataCreate(rh, "i", "IMAGE2D", CProperties()), "Not implemented yet");
  std::vector<std::string> types{"first"};
  store->enumerateExchangeItemTypes(types);
  EXPECT_EQ((std::vector<std::string>{"first", "CUBE", "IMAGE2D"}), types);
  store->reset();
  types.clear();
  store->enumerateExchangeItemTypes(types);
  EXPECT_EQ(2u, types.size());
}

TEST(ExchangeStoreProcesses, KeyWrittenByOneProgramIsReadByAnother) {
  const std::string work = tqtest::TempDir();
  auto writer = tqtest::RunProcess({tqtest::BinPath("tq_core_exchange_probe"), "store-write", work});
  ASSERT_EQ(0, writer.exitCode) << writer.err;
  std::vector<std::string> groups;
  ASSERT_TRUE(tqtest::RegexSearch(writer.out, "key=([0-9]+)", &groups)) << writer.out;
  auto reader = tqtest::RunProcess({tqtest::BinPath("tq_core_exchange_probe"), "store-read", work, groups[1]});
  ASSERT_EQ(0, reader.exitCode) << reader.err;
  EXPECT_EQ("count=42 text=hello\n", reader.out);
  EXPECT_EQ(0700u, Mode(work + "/_EXST_/transfer"));
}

}  // namespace
