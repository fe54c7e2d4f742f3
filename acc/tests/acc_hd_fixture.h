#pragma once
// In-process fake reader plug-ins of the hierarchical-data framework: an inspector that
// delivers a scripted node walk for paths ending in ".fake", a node converter that makes a
// 2x2 GRAY8 image (into a TGX file or in memory), and a fixture that registers the services a
// loader needs and captures the error lines logged meanwhile.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "acc_hd_inspector.h"
#include "acc_hd_loader_ref.h"
#include "acc_hd_node_converter.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_tgx.h"
#include "acc_image2d_writer.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_image2d_cache.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_hd_loader.h"
#include "acc_service_registry_image2d.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_globals.h"
#include "core_service_logger.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace tqtest_hd {

using tqacc::SHierarchyDataNode;

struct SFakeNode {
  SHierarchyDataNode::Type type;
  std::string path;
  std::string dataType;
  bool isSigned = true;
  std::vector<uint32_t> dims;  // rank = dims.size()
  std::string bytes;           // attribute value
};

inline SFakeNode Group(const std::string& path) { return {SHierarchyDataNode::GROUP, path, "GROUP", true, {}, ""}; }
inline SFakeNode Dataset(const std::string& path, std::vector<uint32_t> dims = {2, 2}) {
  return {SHierarchyDataNode::DATASET, path, "INT8", false, std::move(dims), ""};
}
inline SFakeNode Attribute(const std::string& name, const std::string& type, bool isSigned,
                           std::vector<uint32_t> dims, std::string bytes) {
  return {SHierarchyDataNode::ATTRIBUTE, name, type, isSigned, std::move(dims), std::move(bytes)};
}
template <typename T>
std::string Bytes(std::initializer_list<T> values) {
  std::string out;
  for (T v : values) out.append(reinterpret_cast<const char*>(&v), sizeof(T));
  return out;
}

// ".", two root attributes, g, g/h, g/d with three attributes, then g and g/d again.
inline std::vector<SFakeNode> SampleWalk() {
  return {Group("."),
          Attribute("title", "STRING", false, {}, "a:b=c"),
          Attribute("scale", "FLOAT64", true, {}, Bytes<double>({2.5})),
          Group("g"),
          Group("g/h"),
          Dataset("g/d"),
          Attribute("x", "INT8", false, {1}, Bytes<uint8_t>({7})),
          Attribute("y", "INT8", false, {}, Bytes<uint8_t>({9})),
          Attribute("z", "FLOAT64", true, {3}, Bytes<double>({1.0, 2.0, 3.0})),
          Group("g"),
          Dataset("g/d")};
}

class CFakeInspector : public tqacc::CHDInspector {
 public:
  CFakeInspector(tqacc::CHDInspectorFactory* pF, std::vector<SFakeNode> walk)
      : tqacc::CHDInspector(pF), m_walk(std::move(walk)) {}
  std::string type() override { return "FAKE"; }
  tqcore::CExpected<bool> inspect(const char*, const std::function<bool(const SHierarchyDataNode&)>& callback) override {
    for (const SFakeNode& f : m_walk) {
      SHierarchyDataNode node{};
      std::strncpy(node.strPath, f.path.c_str(), sizeof(node.strPath) - 1);
      std::strncpy(node.strDataType, f.dataType.c_str(), sizeof(node.strDataType) - 1);
      node.type = f.type;
      node.bSigned = f.isSigned ? 1 : 0;
      node.szRank = f.dims.size();
      uint64_t count = 1;
      for (size_t i = 0; i < f.dims.size(); ++i) {
        node.uDims[i] = f.dims[i];
        count *= f.dims[i];
      }
      node.szCount = count;
      node.uElementSize = 1;
      node.szSizeInBytes = f.type == SHierarchyDataNode::ATTRIBUTE ? f.bytes.size() : count;
      tqcore::CHeapBuffer value = f.bytes.empty() ? tqcore::CHeapBuffer::Create(16, 16, tqcore::CCoreTrace::Empty(), 0)
                                                  : tqcore::CHeapBuffer::FromData(f.bytes.data(), f.bytes.size(), 16,
                                                                                  tqcore::CCoreTrace::Empty(), 0);
      tqcore::CBufferReader reader(value);
      if (f.type == SHierarchyDataNode::ATTRIBUTE) node.pValue = &reader;
      callback(node);
    }
    return true;
  }

 private:
  std::vector<SFakeNode> m_walk;
};

class CFakeInspectorFactory : public tqacc::CHDInspectorFactory {
 public:
  std::string name() override { return "FAKE"; }
  bool accepts(const std::string& path) override {
    return path.size() >= 5 && path.compare(path.size() - 5, 5, ".fake") == 0;
  }
  tqacc::CHDInspector* create(const tqcore::CProperties&) override { return new CFakeInspector(this, walk); }
  void destroy(tqacc::CHDInspector* p) override { delete p; }
  std::vector<SFakeNode> walk = SampleWalk();
};

// The image every conversion makes: 2x2 GRAY8 with the bytes 1, 2, 3, 4.
inline tqacc::CImage2D FakeImage() {
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = 2;
  info.szHeightInPixel = 2;
  info.type = tqacc::GRAY8;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  tqacc::CImage2D image = exp.get();
  tqacc::CImage2DWriter writer(image);
  const unsigned char pixels[] = {1, 2, 3, 4};
  for (uint64_t y = 0; y < 2; ++y) std::memcpy(writer.unsafeScanlineAt(0, y), pixels + 2 * y, 2);
  return image;
}

class CFakeConverter : public tqacc::CHDNodeConverter {
 public:
  CFakeConverter(tqacc::CHDNodeConverterFactory* pF, const std::string& file, bool fails)
      : tqacc::CHDNodeConverter(pF, file), m_file(file), m_fails(fails) {}
  std::string type() override { return "FAKE"; }
  std::string filename() override { return m_file; }
  std::string resourceName() override { return m_last; }
  tqcore::CExpected<bool> convert(const char* node, const char* output, const char*) override {
    if (m_fails) return tqcore::CError(__LINE__, "fake", "convert", "Fake conversion failed", tqcore::CError::kERROR, 0);
    m_last = node;
    m_image = FakeImage();
    if (output != nullptr) return tqacc::CImage2DSaveTGX(output, m_image);
    return true;
  }
  tqcore::CExpected<tqacc::CImage2D> imageOf(const char*, const char*) override {
    if (m_image.isNIL()) return tqcore::CError(__LINE__, "fake", "imageOf", "No image", tqcore::CError::kERROR, 0);
    return m_image;
  }

 private:
  std::string m_file, m_last;
  bool m_fails;
  tqacc::CImage2D m_image;
};

class CFakeConverterFactory : public tqacc::CHDNodeConverterFactory {
 public:
  std::string name() override { return "FAKE"; }
  bool accepts(const std::string& path) override {
    return path.size() >= 5 && path.compare(path.size() - 5, 5, ".fake") == 0;
  }
  tqacc::CHDNodeConverter* create(const tqcore::CProperties& pro) override {
    return new CFakeConverter(this, tqcore::PGet<std::string>(pro, "filename", ""), fails);
  }
  void destroy(tqacc::CHDNodeConverter* p) override { delete p; }
  bool fails = false;
};

// The error-level lines logged while it lives (read after stop()).
class CLogCapture {
 public:
  CLogCapture() : m_logger(tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>()) {
    m_logger.setDisabled(false);
    m_logger.open((tqtest::TempDir() + "/capture.log").c_str(), 64, 4000);
    m_logger.setFormatter([this](FILE*, const tqcore::CLogItem& item, const char* text) {
      if ((item.size & 0xFFu) == tqcore::CCSLogger::kLEVEL_ERROR) lines.emplace_back(text);
    });
  }
  ~CLogCapture() { stop(); }
  const std::vector<std::string>& stop() {
    if (!m_stopped) {
      m_stopped = true;
      m_logger.flush();
      m_logger.reset();
      m_logger.setDisabled(false);
    }
    return lines;
  }
  std::vector<std::string> lines;

 private:
  tqcore::CCSLogger& m_logger;
  bool m_stopped = false;
};

// Registers the registries and the fake factories for one test.
class CHDLoaderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& m = tqcore::CCoreServiceManager::GetInstance();
    for (tqcore::CCoreService* s : std::initializer_list<tqcore::CCoreService*>{
             &m_inspectors, &m_converters, &m_loaders, &m_buffers, &m_images, &m_cache})
      ASSERT_FALSE(m.registerService(*s).isError()) << s->type();
    ASSERT_FALSE(m_inspectors.itemAdd(m_inspectorFactory).isError());
    ASSERT_FALSE(m_converters.itemAdd(m_converterFactory).isError());
    m_path = tqtest::TempDir() + "/sample.fake";
    // Exported datasets go to a folder of the test's own.
    m_work = tqtest::TempDir() + "/work";
    ASSERT_EQ(0, ::mkdir(m_work.c_str(), 0700));
    m.service<tqcore::CCSGlobals>().set<std::string>("working_dir", m_work);
  }
  void TearDown() override {
    auto& m = tqcore::CCoreServiceManager::GetInstance();
    m.service<tqcore::CCSGlobals>().set<std::string>("working_dir", "");
    // Loaders left by a failed test go before the registries they use.
    std::vector<uint32_t> ids;
    m_loaders.enumerate([&ids](const uint32_t& id) {
      ids.push_back(id);
      return true;
    });
    for (uint32_t id : ids) {
      auto exp = m_loaders.itemRemove(id);
      if (exp.isError()) (void)exp.error();
    }
    for (tqcore::CCoreService* s : std::initializer_list<tqcore::CCoreService*>{
             &m_inspectors, &m_converters, &m_loaders, &m_buffers, &m_images, &m_cache})
      EXPECT_FALSE(m.unregisterService(s->type()).isError());
  }
  tqacc::CHDLoaderRef LoadSample(tqacc::CHDLoader::DatasetModeLoad mode = tqacc::CHDLoader::kDEFERRED) {
    auto exp = tqacc::CHDLoaderRef::Load(m_path, mode, nullptr);
    if (exp.isError()) {
      ADD_FAILURE() << exp.error().messageOnly();
      return tqacc::CHDLoaderRef();
    }
    return exp.get();
  }

  tqacc::CCSHDInspectorFactoryRegistry m_inspectors;
  tqacc::CCSHDNodeConverterFactoryRegistry m_converters;
  tqacc::CCSHDLoaderRegistry m_loaders;
  tqacc::CCSCoreBufferRegistry m_buffers;
  tqacc::CCSImage2DRegistry m_images;
  tqacc::CCSImage2DCache m_cache;
  CFakeInspectorFactory m_inspectorFactory;
  CFakeConverterFactory m_converterFactory;
  std::string m_path;
  std::string m_work;
};

template <typename TExpected>
std::string ErrorOf(TExpected&& exp) {
  return exp.isError() ? std::string(exp.error().messageOnly()) : std::string();
}

}  // namespace tqtest_hd
