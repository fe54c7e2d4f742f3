// Session items, their handles, their creation and the observer interfaces.
#include <QModelIndex>
#include <QStandardItemModel>

#include "qui_session_item_attributes.h"
#include "qui_session_item_ref.h"
#include "qui_test_support.h"

namespace {

using namespace quitest;
using tqqui::CSessionItem;
using tqqui::CSessionItemRef;

class SessionItemTest : public CQuiFixture {};

TEST(SessionItemStatics, IdRuleAndStatusTexts) {
  struct {
    unsigned id;
    bool valid;
  } cases[] = {{0, false}, {0x10000000u, false}, {1, true}, {0x0FFFFFFFu, true}, {0x10000001u, false},
               {0x20000000u, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.valid, CSessionItem::IsValid(c.id)) << c.id;
    EXPECT_EQ(c.valid, tqqui::CBasicTreeItem::IsValid(c.id)) << c.id;
  }
  const char* texts[] = {"UNDEFINED", "INITIALIZING", "INITIALIZED", "LOADING", "LOADED",
                         "READY",     "DYING",        "DEAD",        "ERROR"};
  for (unsigned i = 0; i < 9; ++i) {
    EXPECT_STREQ(texts[i], CSessionItem::StatusToString(static_cast<CSessionItem::Status>(i)));
  }
  EXPECT_REPORT(CSessionItem::StatusToString(static_cast<CSessionItem::Status>(9)), "Unknown status");
  tqtest::CReturningHandler returning;
  EXPECT_STREQ("UNKNOWN", CSessionItem::StatusToString(static_cast<CSessionItem::Status>(9)));
}

TEST(SessionItemStatics, NilItem) {
  tqqui::CSessionItemNIL& nil = tqqui::CSessionItemNIL::Instance();
  EXPECT_EQ(&nil, &tqqui::CSessionItemNIL::Instance());
  EXPECT_TRUE(nil.isNIL());
  EXPECT_FALSE(nil.canLoad());
  EXPECT_FALSE(nil.hasRawData());
  EXPECT_TRUE(nil.name().isEmpty());
  EXPECT_TRUE(nil.type().isEmpty());
  auto loaded = nil.load("x", nullptr);
  ASSERT_FALSE(loaded.isError());
  EXPECT_FALSE(loaded.get());
  EXPECT_EQ("SessionItem", CSessionItem::kTYPETAG);
}

TEST_F(SessionItemTest, NewItemStateAndStatusChanges) {
  CTestItem item("x", {});
  EXPECT_EQ(CSessionItem::UNDEFINED, item.status());
  EXPECT_EQ(0u, item.id());
  EXPECT_EQ(0u, item.attachTimestamp());
  EXPECT_EQ(gNowNs, item.creationTimestamp());
  const tqcore::CProgressInfo zero = item.progress();
  EXPECT_EQ(0u, zero.uProgressTotal + zero.uProgressCur + zero.uStageID);

  struct SListener : tqqui::CSessionItemStatusListener {
    std::vector<CSessionItem::Status> heard;
    void onStatusChanged(tqqui::SessionItemStatus s, CSessionItem&) override { heard.push_back(s); }
  } first, second;
  item.statusListenerAdd(first);
  item.statusListenerAdd(second);
  EXPECT_NE(first.id(), second.id());
  EXPECT_EQ(first.id(), first.id());
  item.setStatus(CSessionItem::READY);
  item.setStatus(CSessionItem::LOADING);
  ASSERT_EQ(2u, item.statusChanges.size());
  EXPECT_EQ(std::make_pair(CSessionItem::LOADING, CSessionItem::READY), item.statusChanges[1]);
  EXPECT_TRUE(first.heard.empty());
  tqcore::CProgressInfo p;
  p.uProgressTotal = 10;
  p.uProgressCur = 4;
  item.setProgress(p);
  EXPECT_EQ((std::vector<CSessionItem::Status>{CSessionItem::LOADING}), first.heard);
  EXPECT_EQ((std::vector<CSessionItem::Status>{CSessionItem::LOADING}), second.heard);
  EXPECT_EQ(4u, item.progress().uProgressCur);

  EXPECT_REPORT(item.statusListenerAdd(first), "Already added");
  item.statusListenerRemove(first);
  EXPECT_REPORT(item.statusListenerRemove(first), "Never added");
  EXPECT_EQ(1, item.listenerCount());
  item.statusListenerRemove(second);
}

TEST_F(SessionItemTest, ClientsAreKeyedByAddress) {
  CTestItem item("x", {});
  struct SClient : tqqui::CSessionItemClient {
    tqcore::CExpected<bool> clientSetup() override { return true; }
    tqcore::CExpected<bool> clientReset() override { return true; }
  } a, b;
  item.clientAdd(a);
  item.clientAdd(b);
  EXPECT_REPORT(item.clientAdd(a), "Already added");
  std::vector<unsigned long long> seen;
  item.enumerateClients(nullptr);
  item.enumerateClients([&](tqqui::CSessionItemClient& c) { seen.push_back(c.id()); });
  EXPECT_EQ((std::vector<unsigned long long>{std::min(a.id(), b.id()), std::max(a.id(), b.id())}), seen);
  item.clientRemove(a);
  item.clientRemove(b);
  EXPECT_REPORT(item.clientRemove(b), "Never added");
  EXPECT_EQ(0, item.clientCount());
  EXPECT_STREQ("tqqui::CSessionItemClient", a.metaObject()->className());
}

TEST_F(SessionItemTest, CreateGivesConsecutiveIdsAndLeavesTheCounterOnErrors) {
  const unsigned first = NewItem();
  EXPECT_EQ("Type not found", ErrorOf(tqqui::CSessionItemCreator::Create("Unknown", tqcore::CProperties())));
  factory.returnNull = true;
  EXPECT_EQ("Factory returned NULL", ErrorOf(tqqui::CSessionItemCreator::Create("TestItem", tqcore::CProperties())));
  factory.returnNull = false;
  EXPECT_EQ(first + 1, NewItem());
  EXPECT_REPORT((void)tqqui::CSessionItemCreator::Create(nullptr, tqcore::CProperties()),
                "Session item type cannot be NULL");
}

TEST_F(SessionItemTest, HandlesAnswerAsNilForMissingItems) {
  CSessionItemRef nilRef;
  EXPECT_TRUE(nilRef.isNIL());
  EXPECT_EQ(0u, nilRef.id());
  EXPECT_TRUE(nilRef.name().isEmpty());
  EXPECT_EQ(CSessionItem::UNDEFINED, nilRef.status());
  auto loaded = nilRef.load("x", nullptr);
  ASSERT_FALSE(loaded.isError());
  EXPECT_FALSE(loaded.get());
  EXPECT_REPORT((void)nilRef.path(), "Accessing to a NIL SessionItemRef");
  EXPECT_REPORT((void)nilRef.columnData(), "Accessing to a NIL SessionItemRef");
  EXPECT_REPORT(CSessionItemRef bad(0x10000000u), "Explicit access to invalid id");
  tqtest::ClearReports();

  const unsigned id = NewItem();
  CSessionItemRef ref(id);
  EXPECT_FALSE(ref.isNIL());
  EXPECT_EQ(id, ref.id());
  EXPECT_EQ("TestItem", ref.type());
  gNowNs += tqqui::CCSSessionItemRegistry::kGC_AGE_NS;
  items->gc();  // taken out of use
  EXPECT_TRUE(ref.isNIL());
  EXPECT_TRUE(ref.type().isEmpty());
  EXPECT_EQ(0u, ref.id());
  EXPECT_TRUE(ref.path().isEmpty());  // no report: the handle's own id is valid
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(SessionItemTest, SetColumnDataThroughAHandleNotifiesEachListenerOnce) {
  const unsigned id = NewItem({QVariant("a"), QVariant("b")});
  struct SListener : tqqui::CSessionItemStatusListener {
    int calls = 0;
    void onStatusChanged(tqqui::SessionItemStatus, CSessionItem&) override { ++calls; }
  } l1, l2;
  Item(id).statusListenerAdd(l1);
  Item(id).statusListenerAdd(l2);
  CSessionItemRef(id).setColumnData(1, QVariant("B"));
  EXPECT_EQ(1, l1.calls);
  EXPECT_EQ(1, l2.calls);
  EXPECT_EQ("B", CSessionItemRef(id).columnData().at(1).toString());
  CSessionItemRef().setColumnData(0, QVariant("ignored"));
  Item(id).statusListenerRemove(l1);
  Item(id).statusListenerRemove(l2);
}

TEST_F(SessionItemTest, PathsOfAnItemFollowItsPlaces) {
  const unsigned id = NewItem();
  EXPECT_TRUE(Item(id).path().isEmpty());
  EXPECT_TRUE(Item(id).firstPath().isEmpty());
  ASSERT_FALSE(session->addItem("Input/a", id).isError());
  EXPECT_EQ("Input/a", Item(id).path());
  EXPECT_EQ("Input/a", Item(id).firstPath());
  ASSERT_FALSE(session->addLink("Output/a", id).isError());
  EXPECT_TRUE(Item(id).path().isEmpty());
  EXPECT_EQ("Input/a", Item(id).firstPath());
}

TEST_F(SessionItemTest, IndexHandlesUseTheNodeId) {
  QStandardItemModel model(2, 1);
  const QModelIndex invalid;
  EXPECT_TRUE(CSessionItemRef::FromIndex(invalid).isNIL());
  EXPECT_TRUE(CSessionItemRef::PathFromIndex(invalid).isEmpty());
  const unsigned id = NewItem();
  ASSERT_FALSE(session->addItem("Input/a", id).isError());
  // A model whose indexes carry session-tree node ids as internal ids.
  struct SNodeModel : QStandardItemModel {
    QModelIndex at(unsigned node) const { return createIndex(0, 0, static_cast<quintptr>(node)); }
  } nodesModel;
  const unsigned node = session->nodeByPath("Input/a");
  EXPECT_EQ(id, CSessionItemRef::FromIndex(nodesModel.at(node)).id());
  EXPECT_EQ("Input/a", CSessionItemRef::PathFromIndex(nodesModel.at(node)));
  EXPECT_TRUE(CSessionItemRef::FromIndex(nodesModel.at(session->nodeByPath("Input"))).isNIL());
  EXPECT_TRUE(CSessionItemRef::PathFromIndex(nodesModel.at(999)).isEmpty());
}

TEST(SessionObservers, NodeHandlerIdsAreDecimalAddresses) {
  struct SHandler : tqqui::CSessionItemNodeHandler {
    tqcore::CExpected<bool> onPathAdded(const QString&) override { return true; }
    tqcore::CExpected<bool> onPathRemoved(const QString&) override { return true; }
  } a, b;
  EXPECT_NE(a.id(), b.id());
  EXPECT_TRUE(tqtest::RegexMatch(a.id().toStdString(), "[0-9]+"));
  EXPECT_EQ(QString::number(reinterpret_cast<qulonglong>(static_cast<tqqui::CSessionItemNodeHandler*>(&a))), a.id());
}

}  // namespace
