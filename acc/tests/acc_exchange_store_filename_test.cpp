// File-name hand-over through the exchange store: the text is stored under a region named
// after the tag and read back by its decimal key text.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "acc_image2d_support.h"
#include "acc_service_algorithm_controller_support.h"
#include "core_service_exchange_store.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::TqPrivExchangeStoreGetFilename;
using tqacc::TqPrivExchangeStoreSetFilename;
using tqcore::CCSExchangeStore;

// The controller tests' store of the test's own (the controller is not used here).
class FilenameHandOver : public tqacctest::ControllerTest {
 protected:
  // The item's name and its region's name behind a key text.
  std::pair<std::string, std::string> names(const std::string& keyText) {
    const auto handles = m_store->resolveUniqueKey(std::stoull(keyText));
    const char* data = m_store->dataName(handles.second);
    const char* region = m_store->regionName(handles.first);
    return {data ? data : "", region ? region : ""};
  }
};

TEST_F(FilenameHandOver, StoresUnderTheTagsRegionAndReadsBack) {
  struct Case {
    const char* tag;
    const char* text;
    const char* region;
  };
  const Case cases[] = {
      {"X@@@/g/b", "data/x.he5", "filename-exchangeX"},
      {"A@@@/g/b", "C:\\data\\x.he5", "filename-exchangeA"},
      {"", "/tmp/y.h5", "filename-exchange"},
      {"B", "convert a b", "filename-exchangeB"},
  };
  std::size_t counter = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::size_t before = counter;
    const std::string key = TqPrivExchangeStoreSetFilename(c.tag, c.text, counter);
    EXPECT_EQ(before + 1, counter);
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(std::string::npos, key.find_first_not_of("0123456789")) << key;
    EXPECT_NE('0', key[0]);
    const auto [item, region] = names(key);
    EXPECT_EQ("filename." + std::to_string(counter), item);
    EXPECT_EQ(c.region, region);
    EXPECT_TRUE(std::filesystem::exists(m_work + "/_EXST_/" + region + "/" + item));
    EXPECT_EQ(c.text, TqPrivExchangeStoreGetFilename(key.c_str()));
  }
}

TEST_F(FilenameHandOver, ACounterResetByItsOwnerReusesTheItem) {
  std::size_t counter = 0;
  const std::string first = TqPrivExchangeStoreSetFilename("X@@@d", "first.h5", counter);
  counter = 0;
  const std::string second = TqPrivExchangeStoreSetFilename("X@@@d", "second.h5", counter);
  EXPECT_EQ(first, second);
  EXPECT_EQ("second.h5", TqPrivExchangeStoreGetFilename(first.c_str()));
}

TEST_F(FilenameHandOver, BadKeyTextsGiveTheEmptyTextAndOneLine) {
  std::size_t counter = 0;
  const std::string key = TqPrivExchangeStoreSetFilename("X", "x.h5", counter);
  ASSERT_FALSE(key.empty());
  // Another item of the same region, never created.
  const uint64_t missing = (std::stoull(key) & 0xFFFFFFFF00000000ull) | 0x1234u;
  for (const std::string& text : {std::string("abc"), std::string(), std::to_string(missing)}) {
    SCOPED_TRACE(text);
    tqacctest::CConsoleCapture console;
    EXPECT_EQ("", TqPrivExchangeStoreGetFilename(text.c_str()));
    EXPECT_EQ(0u, console.errText.rfind("E=", 0)) << console.errText;
    EXPECT_EQ(1, std::count(console.errText.begin(), console.errText.end(), '\n')) << console.errText;
  }
  EXPECT_REPORT_COND(TqPrivExchangeStoreGetFilename(nullptr), "Input data cannot be null", "nullptr == pStr");
}

}  // namespace
