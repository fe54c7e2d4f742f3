#pragma once
// The scripted writer against an in-process recording writer: a factory for paths ending in
// ".rec" whose writer keeps every pushed node (with the buffer or image bound to it), removes
// nodes like a real writer and "writes" by remembering the list (or fails when asked to).
#include <chrono>
#include <cstring>
#include <thread>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acc_hd_fixture.h"
#include "acc_hd_scriptable_writer.h"
#include "acc_hd_writer.h"
#include "acc_image2d.h"
#include "acc_image2d_support.h"
#include "acc_service_hd_registry_writer_factory.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"

namespace tqtest_hd {

// The load mode of the statements made from files in these tests.
constexpr tqacc::CHDLoader::DatasetModeLoad kMode = tqacc::CHDLoader::kEXPORTED;

struct SPushed {
  SHierarchyDataNode node{};
  tqacc::CImage2D image;
  std::string imagePath;
  std::string path() const { return std::string(node.strPath, strnlen(node.strPath, sizeof(node.strPath))); }
  std::string dataType() const {
    return std::string(node.strDataType, strnlen(node.strDataType, sizeof(node.strDataType)));
  }
};

struct SRecord {
  std::vector<SPushed> pushed;                       // in push order (first node per path)
  std::map<std::string, std::vector<SPushed>> files;  // written files: their nodes
  bool failWrites = false;
  int writes = 0;
};

class CRecordingWriter : public tqacc::CHDWriter {
 public:
  CRecordingWriter(tqacc::CHDWriterFactory* pF, SRecord& record) : tqacc::CHDWriter(pF), m_record(record) {
    m_record.pushed.clear();
  }
  std::string type() override { return "REC"; }
  void initialize() override { m_record.pushed.clear(); }
  SHierarchyDataNode& nextNode(NodeType, uint64_t bufferId) override {
    fresh();
    m_node.uBufferID = bufferId;
    return m_node;
  }
  SHierarchyDataNode& nextNode(NodeType, const std::string& imagePath) override {
    fresh();
    m_imagePath = imagePath;
    return m_node;
  }
  SHierarchyDataNode& nextNode(NodeType, const tqacc::CImage2D& image) override {
    fresh();
    m_image = image;
    return m_node;
  }
  SHierarchyDataNode& nextNode() override {
    fresh();
    return m_node;
  }
  tqcore::CExpected<bool> pushNode(const SHierarchyDataNode& node) override {
    SPushed p;
    p.node = node;
    p.image = m_image;
    p.imagePath = m_imagePath;
    for (const SPushed& q : m_record.pushed)
      if (q.path() == p.path()) return true;
    m_record.pushed.push_back(p);
    return true;
  }
  tqcore::CExpected<bool> removeNode(const std::string& path, bool withChildren) override {
    bool removed = false;
    for (size_t i = m_record.pushed.size(); i-- > 0;) {
      const std::string p = m_record.pushed[i].path();
      if (p == path || (withChildren && p.size() > path.size() && p.compare(0, path.size(), path) == 0 &&
                        p[path.size()] == '/')) {
        m_record.pushed.erase(m_record.pushed.begin() + static_cast<std::ptrdiff_t>(i));
        removed = true;
      }
    }
    return removed;
  }
  tqcore::CExpected<bool> write(const char* path) override {
    ++m_record.writes;
    if (m_record.failWrites)
      return tqcore::CError(__LINE__, "rec", "write", "Recorded write failed", tqcore::CError::kERROR, 0);
    m_record.files[path] = m_record.pushed;
    m_record.pushed.clear();
    return true;
  }

 private:
  void fresh() {
    m_node = SHierarchyDataNode{};
    m_image = tqacc::CImage2D();
    m_imagePath.clear();
  }
  SRecord& m_record;
  SHierarchyDataNode m_node{};
  tqacc::CImage2D m_image;
  std::string m_imagePath;
};

class CRecordingWriterFactory : public tqacc::CHDWriterFactory {
 public:
  std::string name() override { return "REC"; }
  bool accepts(const std::string& path) override {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".rec") == 0;
  }
  tqacc::CHDWriter* create(const tqcore::CProperties& properties) override {
    lastCreateFile = tqcore::PGet<bool>(properties, "create_file", false);
    return new CRecordingWriter(this, record);
  }
  void destroy(tqacc::CHDWriter* p) override { delete p; }
  SRecord record;
  bool lastCreateFile = false;
};

// The scripted writer with the loader services, a writer registry and the recording factory.
class HDScript : public CHDLoaderFixture {
 protected:
  void SetUp() override {
    CHDLoaderFixture::SetUp();
    ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(m_writers).isError());
    ASSERT_FALSE(m_writers.itemAdd(m_factory).isError());
  }
  void TearDown() override {
    m_script.reset();
    EXPECT_FALSE(tqcore::CCoreServiceManager::GetInstance().unregisterService(m_writers.type()).isError());
    CHDLoaderFixture::TearDown();
  }
  tqacc::CHDScriptableWriter& script() {
    if (!m_script) m_script = std::make_unique<tqacc::CHDScriptableWriter>();
    return *m_script;
  }
  // Loads the text (through a buffer holding exactly its bytes); the load's error text.
  std::string load(const std::string& text) {
    tqcore::CHeapBuffer buffer = text.empty() ? tqcore::CHeapBuffer::Create(1, 0, tqcore::CCoreTrace::Empty(), 0)
                                              : tqcore::CHeapBuffer::FromData(text.data(), text.size(), 0,
                                                                              tqcore::CCoreTrace::Empty(), 0);
    return ErrorOf(script().load(buffer));
  }
  // Steps until the end or an error; the error text, and the steps run. A statement that stays
  // current (a write or clone running on its own thread) is polled again after 1 ms.
  std::string run(int* steps = nullptr) {
    int n = 0;
    while (!script().isTerminated()) {
      ++n;
      const uint64_t before = script().currentIndex();
      auto exp = script().executeOneStep();
      if (exp.isError()) {
        if (steps != nullptr) *steps = n;
        return exp.error().messageOnly();
      }
      if (!script().isTerminated() && before == script().currentIndex())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (steps != nullptr) *steps = n;
    return std::string();
  }
  std::string loadAndRun(const std::string& text) {
    const std::string loaded = load(text);
    return loaded.empty() ? run() : loaded;
  }
  std::vector<std::string> pushedPaths() const {
    std::vector<std::string> out;
    for (const SPushed& p : m_factory.record.pushed) out.push_back(p.path());
    return out;
  }
  const SPushed* pushedAt(const std::string& path) const {
    for (const SPushed& p : m_factory.record.pushed)
      if (p.path() == path) return &p;
    return nullptr;
  }
  // The bytes of a registered core buffer.
  std::string bufferBytes(uint64_t id) {
    if (!m_buffers.contains(id)) return "<not registered>";
    tqcore::CHeapBuffer& b = m_buffers.item(id);
    tqcore::CUnsafeBufferReader reader(b);
    return std::string(reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0)), b.countInBytes());
  }

  tqacc::CCSHDWriterFactoryRegistry m_writers;
  CRecordingWriterFactory m_factory;
  std::unique_ptr<tqacc::CHDScriptableWriter> m_script;
};

}  // namespace tqtest_hd
