#include "core_property_reader.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core_properties.h"
#include "core_property_abstract.h"
#include "core_property_collection.h"
#include "core_property_writer.h"
#include "support/core_property_collection_image.h"
#include "tq_test.h"

namespace {

using tqcore::CAbstractProperty;
using tqcore::CPropertyAccessor;
using tqcore::CPropertyCollection;
using tqcore::CPropertyReader;
using tqcore::CPropertyWriter;
using tqtest::collection::MakeImage;

struct CTestAccessor : CPropertyAccessor {
  using CPropertyAccessor::askFor;
  using CPropertyAccessor::CPropertyAccessor;
};

struct CTestReader : CPropertyReader {
  using CPropertyReader::CPropertyReader;
  using CPropertyReader::property;
};

TEST(PropertyAccessor, KeysChainIntoAPathPerThread) {
  CTestAccessor accessor;
  EXPECT_EQ("", accessor.askFor());
  accessor["cam"]["gain"];
  EXPECT_EQ("cam/gain", accessor.askFor());
  EXPECT_EQ("", accessor.askFor());
  accessor["half"];
  accessor.reset();
  accessor["one"];
  EXPECT_EQ("one", accessor.askFor());

  // Several threads first use the accessor at the same time; each builds its own path.
  constexpr int kThreads = 8;
  std::vector<std::string> results(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int i = 0; i < 50; ++i) {
        accessor["t" + std::to_string(t)]["k" + std::to_string(i)];
        const std::string path = accessor.askFor();
        if (path != "t" + std::to_string(t) + "/k" + std::to_string(i)) {
          results[t] = path;
          return;
        }
      }
      results[t] = "ok";
    });
  accessor["main"];
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ("ok", results[t]) << t;
  EXPECT_EQ("main", accessor.askFor());
}

TEST(PropertyAccessor, ReadOnlyCollectionRefusesTheWritingOperations) {
  std::vector<unsigned char> image = MakeImage("x:uint32");
  const CPropertyCollection pc(image.data(), image.size(), nullptr);
  CPropertyAccessor accessor(pc);
  EXPECT_TRUE(accessor.contains("x"));
  EXPECT_EQ("0", accessor.stringOf("x", 0));
  tqcore::CProperties props;
  EXPECT_FALSE(accessor.setToProperties(props, "x", "").isError());
  EXPECT_REPORT_COND(accessor.enumerate(nullptr), "Property collection is NULL", "nullptr == m_pImpl->m_ppcRW");
  EXPECT_REPORT((void)accessor.registerChangeCB({"x"}, nullptr), "Property collection is NULL");
  EXPECT_REPORT((void)accessor.setFromProperties(props, "x", ""), "Property collection is NULL");

  CPropertyAccessor empty;
  EXPECT_REPORT_COND((void)empty.contains("x"), "Property collection is NULL", "nullptr == m_pImpl->m_ppcRO");
}

TEST(PropertyReader, UnknownNameGivesNullAndBindingsDescribeTheirDescriptor) {
  std::vector<unsigned char> image = MakeImage("x:uint32\nname:string:maxlength:uint64=7");
  auto* pd = reinterpret_cast<tqcore::CPropertyCollectionTypes::CPD*>(image.data() + 112 + 12 + 16 + 16);
  ASSERT_STREQ("x", pd->cName);
  pd->setIsArray();  // flags do not enter the descriptor check
  const CPropertyCollection pc(image.data(), image.size(), nullptr);
  CTestReader reader(pc);
  EXPECT_EQ(nullptr, reader.property("nope", ""));
  const CAbstractProperty* x = reader.property("x", "");
  ASSERT_NE(nullptr, x);
  EXPECT_TRUE(x->isBinding());
  EXPECT_TRUE(x->isArray());
  EXPECT_EQ("x", x->name());
  EXPECT_EQ("uint32", x->type());
  EXPECT_EQ(4u, x->sizeInBytes());
  EXPECT_EQ(4u, x->maxSizeInBytes());
  EXPECT_EQ(static_cast<const void*>(image.data() + 120), x->address());
  EXPECT_EQ(pd, x->descriptor());
  const CAbstractProperty* name = reader.property("name", "");
  ASSERT_NE(nullptr, name);
  EXPECT_FALSE(name->isArray());
  EXPECT_EQ("string", name->type());
  EXPECT_EQ(8u, name->maxSizeInBytes());
  EXPECT_NE(x->id(), name->id());
}

// A property without image memory, to exercise the base's own record.
struct CPlainProperty : CAbstractProperty {
  using CAbstractProperty::CAbstractProperty;
  using CAbstractProperty::setID;
  bool isBinding() const override { return false; }
  bool isArray() const override { return false; }
  void* address() override { return nullptr; }
  const void* address() const override { return nullptr; }
  const tqcore::CPropertyCollectionTypes::CPD* descriptor() const override { return nullptr; }
};

TEST(AbstractProperty, CopiesCarryTheRecordAndAssignmentsReplaceIt) {
  CPlainProperty a("gain", "float64");
  a.setID(42);
  CPlainProperty copy(a);
  EXPECT_EQ(42u, copy.id());
  EXPECT_EQ("gain", copy.name());
  EXPECT_EQ("float64", copy.type());
  CPlainProperty other;
  EXPECT_EQ(CAbstractProperty::kINVALID_ID, other.id());
  EXPECT_EQ("", other.name());
  other = a;
  EXPECT_EQ("gain", other.name());
  CPlainProperty moved(std::move(copy));
  EXPECT_EQ(42u, moved.id());
  CPlainProperty target;
  target = std::move(moved);
  EXPECT_EQ("float64", target.type());
}

TEST(PropertyWriter, SecondWriterOnAnotherThreadWaitsForTheFirst) {
  std::vector<unsigned char> image = MakeImage("x:uint32");
  CPropertyCollection pc(image.data(), image.size(), nullptr);
  std::atomic<bool> started{false};
  std::atomic<bool> acquired{false};
  std::atomic<bool> released{false};
  std::atomic<bool> releasedBeforeAcquired{false};
  std::thread second;
  {
    CPropertyWriter first(pc);
    second = std::thread([&] {
      started.store(true);
      CPropertyWriter writer(pc);
      releasedBeforeAcquired.store(released.load());
      acquired.store(true);
    });
    while (!started.load()) std::this_thread::yield();
    // The lock is held here, so the second writer cannot have got it.
    EXPECT_FALSE(acquired.load());
    released.store(true);
  }
  second.join();
  EXPECT_TRUE(acquired.load());
  EXPECT_TRUE(releasedBeforeAcquired.load());
}

}  // namespace
