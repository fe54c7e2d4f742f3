#pragma once
// Test factories and objects of the three hierarchical-data factory registries, and a fixture
// typed over the three families.
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_hd_registry_writer_factory.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace tqtest_hd {

// Objects of each family that answer every operation with nothing.
template <typename TObject>
class CStubObject;
template <>
class CStubObject<tqacc::CHDInspector> : public tqacc::CHDInspector {
 protected:
  using tqacc::CHDInspector::CHDInspector;
  std::string type() override { return "TEST"; }
  tqcore::CExpected<bool> inspect(const char*, const std::function<bool(const tqacc::SHierarchyDataNode&)>&) override {
    return true;
  }
};
template <>
class CStubObject<tqacc::CHDNodeConverter> : public tqacc::CHDNodeConverter {
 protected:
  using tqacc::CHDNodeConverter::CHDNodeConverter;
  std::string type() override { return "TEST"; }
  std::string filename() override { return std::string(); }
  std::string resourceName() override { return std::string(); }
  tqcore::CExpected<bool> convert(const char*, const char*, const char*) override { return true; }
  tqcore::CExpected<tqacc::CImage2D> imageOf(const char*, const char*) override { return tqacc::CImage2D(); }
};
template <>
class CStubObject<tqacc::CHDWriter> : public tqacc::CHDWriter {
 protected:
  using tqacc::CHDWriter::CHDWriter;
  std::string type() override { return "TEST"; }
  void initialize() override {}
  tqacc::SHierarchyDataNode& nextNode(NodeType, uint64_t) override { return m_node; }
  tqacc::SHierarchyDataNode& nextNode(NodeType, const std::string&) override { return m_node; }
  tqacc::SHierarchyDataNode& nextNode(NodeType, const tqacc::CImage2D&) override { return m_node; }
  tqacc::SHierarchyDataNode& nextNode() override { return m_node; }
  tqcore::CExpected<bool> pushNode(const tqacc::SHierarchyDataNode&) override { return true; }
  tqcore::CExpected<bool> removeNode(const std::string&, bool) override { return false; }
  tqcore::CExpected<bool> write(const char*) override { return true; }
  tqacc::SHierarchyDataNode m_node;
};

template <typename TObject>
class CTestObject : public CStubObject<TObject> {
 public:
  template <typename... Args>
  explicit CTestObject(Args&&... args) : CStubObject<TObject>(std::forward<Args>(args)...) {}
  using TObject::factory;
  std::string filename, filenameType;
};

// Accepts the paths that end in one of its suffixes; counts what it is asked and does.
template <typename TFactory, typename TObject>
class CTestFactory : public TFactory {
 public:
  explicit CTestFactory(std::vector<std::string> suffixes, bool createsNothing = false)
      : m_suffixes(std::move(suffixes)), m_createsNothing(createsNothing) {}
  std::string name() override { return "TEST"; }
  bool accepts(const std::string& path) override {
    ++asked;
    for (const auto& s : m_suffixes)
      if (path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0) return true;
    return false;
  }
  TObject* create(const tqcore::CProperties& properties) override {
    ++created;
    if (m_createsNothing) return nullptr;
    const std::string file = tqcore::PGet<std::string>(properties, "filename", "?");
    CTestObject<TObject>* p = nullptr;
    if constexpr (std::is_same_v<TObject, tqacc::CHDNodeConverter>)
      p = new CTestObject<TObject>(this, file);
    else
      p = new CTestObject<TObject>(this);
    p->filename = file;
    p->filenameType = tqcore::PGet<std::string>(properties, "filename-type", "?");
    return p;
  }
  void destroy(TObject* object) override {
    ++destroyed;
    delete static_cast<CTestObject<TObject>*>(object);
  }
  int asked = 0, created = 0, destroyed = 0;

 private:
  std::vector<std::string> m_suffixes;
  bool m_createsNothing;
};

template <typename TRegistry, typename TFactory, typename TObject>
struct SFamily {
  using Registry = TRegistry;
  using Factory = CTestFactory<TFactory, TObject>;
  using Object = CTestObject<TObject>;
};
using Inspectors = SFamily<tqacc::CCSHDInspectorFactoryRegistry, tqacc::CHDInspectorFactory, tqacc::CHDInspector>;
using Converters =
    SFamily<tqacc::CCSHDNodeConverterFactoryRegistry, tqacc::CHDNodeConverterFactory, tqacc::CHDNodeConverter>;
using Writers = SFamily<tqacc::CCSHDWriterFactoryRegistry, tqacc::CHDWriterFactory, tqacc::CHDWriter>;

template <typename F>
const char* Unsupported() {
  return std::is_same_v<F, Inspectors> ? "Unsupported resource type" : "Unsupported file type";
}
template <typename F>
const char* TypeName() {
  if constexpr (std::is_same_v<F, Inspectors>) return "tqacc::CCSHDInspectorFactoryRegistry";
  if constexpr (std::is_same_v<F, Converters>) return "tqacc::CCSHDNodeConverterFactoryRegistry";
  return "tqacc::CCSHDWriterFactoryRegistry";
}

template <typename TExpected>
std::string ErrorText(TExpected&& exp) {
  return exp.isError() ? std::string(exp.error().messageOnly()) : std::string();
}

template <typename F>
class CHDRegistryFixture : public ::testing::Test {
 protected:
  using Factory = typename F::Factory;
  using Object = typename F::Object;
  // Adds the factory and expects success.
  void add(Factory& f) {
    auto exp = reg.itemAdd(f);
    ASSERT_FALSE(exp.isError()) << ErrorText(exp);
  }
  std::vector<uint32_t> ids() const {
    std::vector<uint32_t> out;
    EXPECT_TRUE(reg.enumerate([&out](const uint32_t& id) {
      out.push_back(id);
      return true;
    }));
    return out;
  }
  Object* createFor(const char* path, const char* type = "h5") {
    auto exp = reg.createFor(path, type, tqcore::CProperties());
    if (exp.isError()) {
      ADD_FAILURE() << ErrorText(exp);
      return nullptr;
    }
    return static_cast<Object*>(exp.get());
  }
  typename F::Registry reg;
};

using Families = ::testing::Types<Inspectors, Converters, Writers>;

}  // namespace tqtest_hd
