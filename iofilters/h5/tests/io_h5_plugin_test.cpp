// The plug-in as the engine loader loads it: its three factories, the file types it declares,
// the paths it accepts, and nothing of it left after the teardown.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "acc_hd_inspector_ref.h"
#include "acc_hd_writer_ref.h"
#include "acc_service_hd_registry_inspector_factory.h"
#include "acc_service_hd_registry_node_converter_factory.h"
#include "acc_service_hd_registry_writer_factory.h"
#include "io_h5_support.h"

namespace {

using namespace tqioh5test;

// Names of the registered factories of one registry, in registration order.
template <typename TRegistry>
std::vector<std::string> FactoryNames() {
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<TRegistry>();
  std::vector<std::string> names;
  registry.enumerate([&](const uint32_t& id) {
    names.push_back(registry.item(id)->name());
    return true;
  });
  return names;
}

template <typename TRegistry>
bool Accepts(const std::string& path) {
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<TRegistry>();
  bool accepted = false;
  registry.enumerate([&](const uint32_t& id) {
    accepted = accepted || registry.item(id)->accepts(path);
    return true;
  });
  return accepted;
}

std::vector<std::string> FileFormats() {
  tqacc::CHDLoaderRef::FormatArray formats;
  const uint64_t n = tqacc::CHDLoaderRef::SupportedFileFormats(formats);
  std::vector<std::string> out;
  for (uint64_t i = 0; i < n; ++i) out.emplace_back(formats.at(i).cstring());
  return out;
}

using H5PluginFrame = H5Plugin;

TEST_F(H5PluginFrame, RegistersThreeFactoriesAndEightFileTypes) {
  const std::vector<std::string> one = {"HDF5"};
  EXPECT_EQ(one, FactoryNames<tqacc::CCSHDInspectorFactoryRegistry>());
  EXPECT_EQ(one, FactoryNames<tqacc::CCSHDNodeConverterFactoryRegistry>());
  EXPECT_EQ(one, FactoryNames<tqacc::CCSHDWriterFactoryRegistry>());
  const std::vector<std::string> formats = {"h5", "hdf5", "nc", "he5", "H5", "HDF5", "NC", "HE5"};
  EXPECT_EQ(formats, FileFormats());
}

TEST_F(H5PluginFrame, AcceptsOnlyTheLastExtensionByteForByte) {
  struct Case {
    const char* path;
    bool accepted;
  };
  const Case cases[] = {{"a.b.h5", true},  {"x.HE5", true},     {"nc", true},        {"dir/p.hdf5", true},
                        {"q.NC", true},    {"a.Hdf5", false},   {"a.h5.bak", false}, {"folder", false},
                        {"a.", false},     {"a.he", false},     {"", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.accepted, Accepts<tqacc::CCSHDInspectorFactoryRegistry>(c.path)) << c.path;
    EXPECT_EQ(c.accepted, Accepts<tqacc::CCSHDNodeConverterFactoryRegistry>(c.path)) << c.path;
    EXPECT_EQ(c.accepted, Accepts<tqacc::CCSHDWriterFactoryRegistry>(c.path)) << c.path;
  }
}

TEST_F(H5PluginFrame, ObjectsNameTheirFormatAndExtensions) {
  const std::vector<std::string> dotted = {".h5", ".hdf5", ".nc", ".he5", ".H5", ".HDF5", ".NC", ".HE5"};
  tqacc::CHDInspectorRef inspector = tqacc::CHDInspectorRef::Create("x.h5", nullptr, tqcore::CProperties());
  ASSERT_FALSE(inspector.isNIL());
  EXPECT_EQ("HDF5", inspector.type());
  EXPECT_EQ(dotted, inspector.supportedFileTypes());
  tqacc::CHDWriterRef writer = tqacc::CHDWriterRef::Create("x.h5", nullptr, tqcore::CProperties());
  ASSERT_FALSE(writer.isNIL());
  EXPECT_EQ("HDF5", writer.type());
  EXPECT_EQ(dotted, writer.supportedFileTypes());
  // A missing file is an error result, nothing reported to the callback.
  int calls = 0;
  EXPECT_EQ("Could not open file", ErrorOf(inspector.inspect((tqtest::TempDir() + "/none.h5").c_str(),
                                                             [&calls](const tqacc::SHierarchyDataNode&) {
                                                               ++calls;
                                                               return true;
                                                             })));
  EXPECT_EQ(0, calls);
}

TEST_F(H5PluginFrame, TeardownLeavesNothingRegistered) {
  ASSERT_TRUE(m_loader->unloadAllEngines().get());
  EXPECT_TRUE(FactoryNames<tqacc::CCSHDInspectorFactoryRegistry>().empty());
  EXPECT_TRUE(FactoryNames<tqacc::CCSHDNodeConverterFactoryRegistry>().empty());
  EXPECT_TRUE(FactoryNames<tqacc::CCSHDWriterFactoryRegistry>().empty());
  EXPECT_TRUE(FileFormats().empty());
  EXPECT_FALSE(Accepts<tqacc::CCSHDInspectorFactoryRegistry>("a.h5"));
  // Loading again registers everything once more.
  m_loader->scanSystemDefaultPaths({}, {});
  EXPECT_EQ(std::vector<std::string>{"HDF5"}, FactoryNames<tqacc::CCSHDWriterFactoryRegistry>());
  EXPECT_EQ(8u, FileFormats().size());
}

// Entry points called without the registries: each logs its critical line and does nothing;
// a teardown once the registries exist removes nothing and withdraws the (absent) file types.
TEST(H5PluginEntries, MissingRegistriesAreLoggedAndLeftAlone) {
  ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().exists(tqacc::CCSHDInspectorFactoryRegistry::Type()));
  const std::string copy = tqtest::TempDir() + "/tq_orvantis_io_h5_alone.so";
  fs::copy_file(PluginFile(), copy);
  void* handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, handle) << ::dlerror();
  auto init = reinterpret_cast<void (*)()>(::dlsym(handle, "tq_acc_plugin_init"));
  auto teardown = reinterpret_cast<void (*)()>(::dlsym(handle, "tq_acc_plugin_teardown"));
  ASSERT_NE(nullptr, init);
  ASSERT_NE(nullptr, teardown);
  {
    CH5LogCapture log(tqcore::CCSLogger::kLEVEL_CRITICAL);
    init();
    teardown();
    const std::string lines = log.stop();
    EXPECT_NE(std::string::npos, lines.find("Could not load: missing registries !")) << lines;
    EXPECT_NE(std::string::npos, lines.find("Could not teardown: missing registries !")) << lines;
  }
  {
    tqacc::CCSEngineLoader loader;
    EXPECT_TRUE(FactoryNames<tqacc::CCSHDInspectorFactoryRegistry>().empty());
    teardown();
    EXPECT_TRUE(FactoryNames<tqacc::CCSHDInspectorFactoryRegistry>().empty());
    EXPECT_TRUE(FileFormats().empty());
  }
  ::dlclose(handle);
}

}  // namespace
