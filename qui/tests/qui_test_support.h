#pragma once
// Shared pieces of the kit's tests: a test item type with its factory, registries that open
// their protected operations, a fixture that registers the session-side services in the
// application's order, a controllable clock and a recorder of notifier events.
#include <QList>
#include <QString>
#include <QVariant>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_service_manager.h"
#include "core_service_notifier.h"
#include "qui_basic_tree_item.h"
#include "qui_service_basic_tree_item_registry.h"
#include "qui_service_session_item_factory_manager.h"
#include "qui_service_session_item_registry.h"
#include "qui_session.h"
#include "qui_session_item.h"
#include "qui_session_item_crde.h"
#include "../src/qui_clock.h"
#include "tq_test.h"

namespace quitest {

// The kit's clock while a fixture runs: tests move it by hand.
inline uint64_t gNowNs = 1000000000000ull;
inline uint64_t FakeClock() { return gNowNs; }

// Calls recorded by the test items and factories, in order ("cleanup:3", "destroy:3").
inline std::vector<std::string> gCalls;

class CTestItem : public tqqui::CSessionItem {
 public:
  explicit CTestItem(QString name, QList<QVariant> columns, QString type = "TestItem")
      : m_name(std::move(name)), m_columns(std::move(columns)), m_type(std::move(type)) {}
  QString name() override { return m_name; }
  QString label() override { return labelText; }
  QString description() override { return descriptionText; }
  QString type() override { return m_type; }
  bool isNIL() const override { return false; }
  QList<QVariant> columnData() override { return m_columns; }
  void setColumnData(int column, const QVariant& value) override {
    if (column >= 0 && column < m_columns.size()) m_columns[column] = value;
  }
  void cleanup() override { gCalls.push_back("cleanup:" + std::to_string(id())); }
  tqcore::CExpected<bool> load(const QString&, const std::function<bool(tqcore::CProgressInfo&)>&) override {
    return true;
  }
  bool canLoad() const override { return true; }
  bool hasRawData() const override { return withRawData; }
  const tqqui::CSessionItemRawDataReader& rawData(tqqui::CSessionItemFeature&) override { std::abort(); }

  using tqqui::CSessionItem::notifyChange;
  using tqqui::CSessionItem::setProgress;
  using tqqui::CSessionItem::setStatus;
  using tqqui::CSessionItem::updateAttachTimestamp;

  std::vector<std::pair<Status, Status>> statusChanges;
  QString labelText;
  QString descriptionText;
  bool withRawData = false;

 protected:
  void onStatusChanged(Status newStatus, Status oldStatus) override { statusChanges.emplace_back(newStatus, oldStatus); }

 private:
  QString m_name;
  QList<QVariant> m_columns;
  QString m_type;
};

// Makes CTestItems named by the property-less creation order ("item1", "item2" ...); keeps the
// ones it made, and frees those still alive when it ends.
class CTestFactory : public tqqui::CSessionItemFactory {
 public:
  explicit CTestFactory(const char* type = "TestItem") : m_type(type) {}
  ~CTestFactory() override {
    for (tqqui::CSessionItem* pItem : m_live) delete pItem;
  }
  const char* type() override { return m_type.c_str(); }
  tqqui::CSessionItem* create(const tqcore::CProperties&) override {
    if (returnNull) return nullptr;
    auto* pItem = new CTestItem(QString("item%1").arg(++m_made), nextColumns, QString::fromStdString(m_type));
    m_live.insert(pItem);
    return pItem;
  }
  void destroy(tqqui::CSessionItem* pItem) override {
    gCalls.push_back("destroy:" + std::to_string(pItem->id()));
    m_live.erase(pItem);
    delete pItem;
  }
  bool returnNull = false;
  QList<QVariant> nextColumns{QVariant("c1"), QVariant("c2")};
  size_t liveCount() const { return m_live.size(); }

 private:
  std::string m_type;
  int m_made = 0;
  std::set<tqqui::CSessionItem*> m_live;
};

class CTestSessionItemRegistry : public tqqui::CCSSessionItemRegistry {
 public:
  using tqqui::CCSSessionItemRegistry::allocateNextID;
  using tqqui::CCSSessionItemRegistry::destroy;
  using tqqui::CCSSessionItemRegistry::itemAdd;
  using tqqui::CCSSessionItemRegistry::itemRemove;
};

class CTestTreeItemRegistry : public tqqui::CCSBasicTreeItemRegistry {
 public:
  using tqqui::CCSBasicTreeItemRegistry::allocateNextID;
  using tqqui::CCSBasicTreeItemRegistry::itemAdd;
  using tqqui::CCSBasicTreeItemRegistry::itemRemove;
};

class CTestSession : public tqqui::CCSSession {
 public:
  using tqqui::CCSSession::nodeByPath;
  using tqqui::CCSSession::nodeCreate;
  using tqqui::CCSSession::nodeDestroy;
  using tqqui::CCSSession::rootNode;
  using tqqui::CCSSession::sessionItemForNode;
};

// Records (sender, event, payload text) of the given events while it lives.
class CEventRecorder {
 public:
  struct SEvent {
    std::string sender;
    std::string event;
    std::string text;
  };
  explicit CEventRecorder(std::vector<std::string> events) : m_events(std::move(events)) {
    auto& notifier = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>();
    for (const std::string& event : m_events) {
      auto subscribed = notifier.subscribe(event.c_str(), "quitest", [this](const char* sender, const char* ev,
                                                                            const tqcore::CBuffer& payload) {
        std::string text(payload.countInBytes(), '\0');
        if (!text.empty()) {
          auto read = tqcore::CBufferReader(payload).readBytesAt(0, reinterpret_cast<unsigned char*>(text.data()),
                                                                 text.size());
          if (read.isError()) ADD_FAILURE() << read.error().message();
        }
        received.push_back({sender, ev, text.c_str()});
      });
      EXPECT_FALSE(subscribed.isError()) << subscribed.error().message();
    }
  }
  ~CEventRecorder() {
    auto& notifier = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSNotifier>();
    for (const std::string& event : m_events) {
      auto unsubscribed = notifier.unsubscribe(event.c_str(), "quitest");
      if (unsubscribed.isError()) (void)unsubscribed.error();
    }
  }
  size_t count(const std::string& event) const {
    size_t n = 0;
    for (const SEvent& e : received) n += e.event == event ? 1 : 0;
    return n;
  }
  std::vector<SEvent> received;

 private:
  std::vector<std::string> m_events;
};

// Registers the session-side services in the application's order (tree-item registry,
// session-item registry, factory manager, session) and removes them in reverse order.
class CQuiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gNowNs = 1000000000000ull;
    tqqui::detail::SetSteadyClockForTesting(&FakeClock);
    nodes = new CTestTreeItemRegistry;
    items = new CTestSessionItemRegistry;
    factories = new tqqui::CCSSessionItemFactoryManager;
    Register(*nodes);
    Register(*items);
    Register(*factories);
    factories->registerFactoryFor(factory.type(), factory);
    if (withSession) {
      session = new CTestSession;
      Register(*session);
    }
  }
  void TearDown() override {
    if (session != nullptr) {
      Unregister(tqqui::CCSSession::Type());
      delete session;
    }
    Unregister(tqqui::CCSSessionItemFactoryManager::Type());
    delete factories;
    Unregister(tqqui::CCSSessionItemRegistry::Type());
    delete items;
    Unregister(tqqui::CCSBasicTreeItemRegistry::Type());
    delete nodes;
    tqqui::detail::SetSteadyClockForTesting(nullptr);
  }

  static void Register(tqcore::CCoreService& service) {
    auto registered = tqcore::CCoreServiceManager::GetInstance().registerService(service);
    ASSERT_FALSE(registered.isError()) << registered.error().message();
  }
  static void Unregister(const char* type) {
    auto unregistered = tqcore::CCoreServiceManager::GetInstance().unregisterService(type);
    EXPECT_FALSE(unregistered.isError()) << unregistered.error().message();
  }

  // A new registered test item; fails the test when creation fails.
  unsigned NewItem(QList<QVariant> columns = {QVariant("c1"), QVariant("c2")}) {
    factory.nextColumns = std::move(columns);
    auto created = tqqui::CSessionItemCreator::Create(factory.type(), tqcore::CProperties());
    if (created.isError()) {
      ADD_FAILURE() << created.error().message();
      return 0;
    }
    return created.get();
  }
  CTestItem& Item(unsigned id) { return static_cast<CTestItem&>(items->itemByID(id)); }

  bool withSession = true;
  CTestFactory factory;
  CTestTreeItemRegistry* nodes = nullptr;
  CTestSessionItemRegistry* items = nullptr;
  tqqui::CCSSessionItemFactoryManager* factories = nullptr;
  CTestSession* session = nullptr;
};

// The message part of an error result (empty for a value), which is what the tests compare.
template <typename T>
std::string ErrorOf(tqcore::CExpected<T>&& result) {
  if (!result.isError()) return std::string();
  return result.error().messageOnly();
}

}  // namespace quitest
