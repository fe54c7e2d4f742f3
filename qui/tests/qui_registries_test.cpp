// The two item registries and the session-item factory manager.
#include "qui_test_support.h"

namespace {

using namespace quitest;
using tqqui::CCSSessionItemRegistry;

class RegistryTest : public CQuiFixture {
 protected:
  RegistryTest() { withSession = false; }
  std::vector<unsigned> LiveIds() {
    std::vector<unsigned> ids;
    items->enumerateItems([&](unsigned id) { ids.push_back(id); });
    return ids;
  }
};

TEST_F(RegistryTest, IdsStartAtOneAndAreNotReused) {
  EXPECT_EQ(1u, items->allocateNextID());
  EXPECT_EQ(2u, items->allocateNextID());
  EXPECT_EQ(1u, nodes->allocateNextID());
  const unsigned id = NewItem();
  EXPECT_EQ(3u, id);
  ASSERT_FALSE(items->itemRemove(id).isError());
  items->gc();
  EXPECT_EQ(4u, NewItem());
}

TEST_F(RegistryTest, ContainsOfAnInvalidIdIsABugReport) {
  EXPECT_REPORT_COND((void)items->contains(0), "Could not check existence since ID is not valid",
                     "!CSessionItem::IsValid(idItem)");
  EXPECT_REPORT_COND((void)nodes->contains(0x10000000u), "Could not check existence since ID is not valid",
                     "!CBasicTreeItem::IsValid(idItem)");
  EXPECT_REPORT_COND((void)items->itemByID(5), "Item not in registry", "!contains(idItem)");
  EXPECT_FALSE(items->contains(5));
}

TEST_F(RegistryTest, AdditionAndRemovalErrorsAndEvents) {
  CEventRecorder events({CCSSessionItemRegistry::kEV_ITEM_ADDED, CCSSessionItemRegistry::kEV_ITEM_REMOVED});
  const unsigned id = NewItem();
  EXPECT_EQ(1u, events.count("CCSSessionItemRegistry::ItmAdd"));
  EXPECT_EQ("tqqui::CCSSessionItemRegistry", events.received.at(0).sender);
  EXPECT_EQ("", events.received.at(0).text);
  EXPECT_EQ("Item already in registry", ErrorOf(items->itemAdd(Item(id))));
  EXPECT_EQ(1u, events.count("CCSSessionItemRegistry::ItmAdd"));

  CTestItem unnumbered("x", {});
  EXPECT_EQ("Could not add invalid item", ErrorOf(items->itemAdd(unnumbered)));
  EXPECT_EQ("Could not remove invalid item", ErrorOf(items->itemRemove(0)));
  EXPECT_EQ("Item not in registry", ErrorOf(items->itemRemove(99)));
  ASSERT_FALSE(items->itemRemove(id).isError());
  EXPECT_EQ(1u, events.count("CCSSessionItemRegistry::ItmRem"));
  EXPECT_EQ("Item not in registry", ErrorOf(items->itemRemove(id)));
  EXPECT_EQ(0u, items->count());
}

TEST_F(RegistryTest, EnumerationIsInAscendingIdOrder) {
  items->enumerateItems(nullptr);
  const unsigned i1 = NewItem(), i2 = NewItem(), i3 = NewItem();
  // Filed again last: 3 and 2 stay, 1 comes back; the enumeration still goes by id.
  CTestItem& first = Item(i1);
  ASSERT_FALSE(items->itemRemove(i1).isError());
  ASSERT_FALSE(items->itemAdd(first).isError());
  EXPECT_EQ((std::vector<unsigned>{i1, i2, i3}), LiveIds());
}

TEST_F(RegistryTest, CollectionTakesOutThenDestroys) {
  CEventRecorder events({CCSSessionItemRegistry::kEV_ITEM_REMOVED});
  const unsigned young = NewItem();
  const unsigned old = NewItem();
  const unsigned watched = NewItem();
  const unsigned used = NewItem();
  gNowNs += 1000;
  Item(young).updateAttachTimestamp();
  Item(old).updateAttachTimestamp();
  Item(watched).updateAttachTimestamp();
  Item(used).updateAttachTimestamp();
  struct SListener : tqqui::CSessionItemStatusListener {
    void onStatusChanged(tqqui::SessionItemStatus, tqqui::CSessionItem&) override {}
  } listener;
  struct SClient : tqqui::CSessionItemClient {
    tqcore::CExpected<bool> clientSetup() override { return true; }
    tqcore::CExpected<bool> clientReset() override { return true; }
  } client;
  Item(watched).statusListenerAdd(listener);
  Item(used).clientAdd(client);

  gNowNs += 5000000;  // 5 ms: nothing is old enough
  items->gc();
  EXPECT_EQ(4u, items->count());
  EXPECT_TRUE(gCalls.empty());

  Item(young).updateAttachTimestamp();  // attached again just now
  gNowNs += 5000000;                    // old: 10 ms since attached; young: 5 ms
  items->gc();
  EXPECT_EQ(1u, events.count("CCSSessionItemRegistry::ItmRem"));
  EXPECT_FALSE(items->contains(old));
  EXPECT_TRUE(items->contains(young));
  EXPECT_TRUE(gCalls.empty());  // taken out of use, not destroyed yet
  std::vector<unsigned> waiting;
  items->enumerateRemovedItems([&](const tqqui::CSessionItem& item) { waiting.push_back(item.id()); });
  EXPECT_EQ((std::vector<unsigned>{old}), waiting);

  items->gc();
  const std::string o = std::to_string(old);
  EXPECT_EQ((std::vector<std::string>{"cleanup:" + o, "destroy:" + o}), gCalls);
  EXPECT_TRUE(items->contains(watched));
  EXPECT_TRUE(items->contains(used));
  Item(watched).statusListenerRemove(listener);
  Item(used).clientRemove(client);
}

TEST_F(RegistryTest, AWaitingItemAddedAgainSurvivesTheNextCollection) {
  const unsigned id = NewItem();
  gNowNs += CCSSessionItemRegistry::kGC_AGE_NS;  // never attached: attach time 0
  items->gc();
  ASSERT_FALSE(items->contains(id));
  std::vector<const tqqui::CSessionItem*> waiting;
  items->enumerateRemovedItems([&](const tqqui::CSessionItem& item) { waiting.push_back(&item); });
  ASSERT_EQ(1u, waiting.size());
  ASSERT_FALSE(items->itemAdd(const_cast<tqqui::CSessionItem&>(*waiting[0])).isError());
  Item(id).updateAttachTimestamp();
  items->gc();
  EXPECT_TRUE(gCalls.empty());
  EXPECT_TRUE(items->contains(id));
}

TEST_F(RegistryTest, DestroyWithoutAFactoryIsABugReport) {
  const unsigned id = NewItem();
  ASSERT_FALSE(items->itemRemove(id).isError());
  factories->unregisterFactoryFor("TestItem");
  std::vector<tqqui::CSessionItem*> waiting;
  items->enumerateRemovedItems([&](const tqqui::CSessionItem& item) { waiting.push_back(const_cast<tqqui::CSessionItem*>(&item)); });
  ASSERT_EQ(1u, waiting.size());
  EXPECT_REPORT_COND(items->destroy(waiting[0]), "Type not found", "!sfm.contains(baType.constData())");
  EXPECT_REPORT_COND(items->destroy(nullptr), "Pointer to item cannot be NULL", "nullptr == pItem");
  factories->registerFactoryFor("TestItem", factory);
  items->gc();
  EXPECT_EQ(2u, gCalls.size());
}

TEST_F(RegistryTest, TreeRegistryKeepsRemovedNodes) {
  const unsigned a = tqqui::CBasicTreeItem::Create("a", 0).get();
  const unsigned b = tqqui::CBasicTreeItem::Create("b", 0).get();
  ASSERT_FALSE(tqqui::CBasicTreeItem::Destroy(a).isError());
  for (int i = 0; i < 3; ++i) {
    const unsigned c = tqqui::CBasicTreeItem::Create("c", 0).get();
    ASSERT_FALSE(tqqui::CBasicTreeItem::Destroy(c).isError());
  }
  std::vector<unsigned> removed;
  nodes->enumerateRemovedItems([&](const tqqui::CBasicTreeItem& item) {
    removed.push_back(const_cast<tqqui::CBasicTreeItem&>(item).id());
  });
  EXPECT_EQ((std::vector<unsigned>{a, b + 1, b + 2, b + 3}), removed);
  EXPECT_EQ(1u, nodes->count());
  EXPECT_EQ("Item already in registry", ErrorOf(nodes->itemAdd(nodes->itemByID(b))));
}

// Factory manager.

class FactoryManagerTest : public RegistryTest {};

TEST_F(FactoryManagerTest, RegistrationIsExactAndAnnounced) {
  CEventRecorder events({tqqui::CCSSessionItemFactoryManager::kEV_FACTORY_ADDED,
                         tqqui::CCSSessionItemFactoryManager::kEV_FACTORY_REMOVED});
  CTestFactory hd("SessionItemHD");
  factories->registerFactoryFor("SessionItemHD", hd);
  EXPECT_REPORT_COND(factories->registerFactoryFor("SessionItemHD", hd), "Already registered",
                     "0 != m_pImpl->m_map.count(pStrType)");
  EXPECT_TRUE(factories->contains("SessionItemHD"));
  EXPECT_FALSE(factories->contains("sessionitemhd"));
  factories->unregisterFactoryFor("SessionItemHD");
  EXPECT_STREQ("SessionItemHD", hd.type());  // the factory stays its owner's
  factories->registerFactoryFor("SessionItemHD", hd);
  EXPECT_EQ(2u, events.count("CCSSessionItemFactoryManager::FctAdd"));
  EXPECT_EQ(1u, events.count("CCSSessionItemFactoryManager::FctRem"));
  EXPECT_EQ("tqqui::CCSSessionItemFactoryManager", events.received.at(0).sender);
  factories->unregisterFactoryFor("SessionItemHD");
}

TEST_F(FactoryManagerTest, MisuseIsReported) {
  EXPECT_REPORT_COND(factories->registerFactoryFor(nullptr, factory), "Factory type cannot be NULL",
                     "nullptr == pStrType");
  EXPECT_REPORT_COND((void)factories->contains(nullptr), "Factory type cannot be NULL", "nullptr == pStrType");
  EXPECT_REPORT_COND(factories->unregisterFactoryFor("nothing"), "Not registered",
                     "0 == m_pImpl->m_map.count(pStrType)");
  EXPECT_REPORT_COND((void)factories->factory("nothing"), "Not registered", "0 == m_pImpl->m_map.count(pStrType)");
}

TEST_F(FactoryManagerTest, EnumerationIsInByteOrderOfTypeName) {
  factories->unregisterFactoryFor("TestItem");
  CTestFactory b("b"), upperA("A"), a("a");
  for (CTestFactory* f : {&b, &upperA, &a}) factories->registerFactoryFor(f->type(), *f);
  std::vector<std::string> order;
  factories->enumerateFactories(nullptr);
  factories->enumerateFactories([&](tqqui::CSessionItemFactory& f) { order.push_back(f.type()); });
  EXPECT_EQ((std::vector<std::string>{"A", "a", "b"}), order);
  for (CTestFactory* f : {&b, &upperA, &a}) factories->unregisterFactoryFor(f->type());
  factories->registerFactoryFor(factory.type(), factory);
}

}  // namespace

namespace {

// The tree-item registry owns its nodes: it deletes live and removed ones when it ends.
TEST(TreeRegistryOwnership, NodesGoWithTheRegistry) {
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  auto* registry = new tqqui::CCSBasicTreeItemRegistry;
  ASSERT_FALSE(manager.registerService(*registry).isError());
  const unsigned root = tqqui::CBasicTreeItem::Create("root", 0).get();
  const unsigned child = tqqui::CBasicTreeItem::Create("child", root).get();
  const unsigned gone = tqqui::CBasicTreeItem::Create("gone", 0).get();
  ASSERT_FALSE(tqqui::CBasicTreeItem::Destroy(gone).isError());
  int destroyed = 0;
  for (unsigned id : {root, child}) {
    QObject::connect(&registry->itemByID(id), &QObject::destroyed, [&] { ++destroyed; });
  }
  registry->enumerateRemovedItems([&](const tqqui::CBasicTreeItem& item) {
    QObject::connect(&item, &QObject::destroyed, [&] { ++destroyed; });
  });
  (void)gone;
  ASSERT_FALSE(manager.unregisterService(tqqui::CCSBasicTreeItemRegistry::Type()).isError());
  delete registry;
  EXPECT_EQ(3, destroyed);
}

}  // namespace
