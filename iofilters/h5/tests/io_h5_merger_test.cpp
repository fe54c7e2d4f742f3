// The merger with the HDF5 plug-in: two python-made files joined side by side, attributes kept
// bit for bit or chosen by the callback, and the refusals that write nothing.
#include <fstream>
#include <string>
#include <vector>

#include "acc_hd_merger.h"
#include "acc_service_registry_hd_loader.h"
#include "acc_service_registry_image2d.h"
#include "core_property_io.h"
#include "io_h5_support.h"

namespace {

using namespace tqioh5test;

const char* kMakeInputs = R"(
for i, (name, w, y) in enumerate([(sys.argv[1], 40, 2.0), (sys.argv[2], 60, 3.0)]):
    f = h5py.File(name, 'w')
    d = f.create_dataset('IMG', data=(np.arange(50 * w, dtype=np.float32).reshape(50, w) + 1000 * i))
    d.attrs['x'] = 1.5
    d.attrs['y'] = y
    d.attrs['name'] = np.bytes_('scene')
    d.attrs['v'] = np.array([0.1, 0.2, 1.2e-7])
    d.attrs['m'] = np.array([[0.1, 1.0 / 3], [2.0 / 3, 1e-300]])
    f.create_group('meta').attrs['k'] = np.int16(-7)
    f.create_group('Data Fields')
    f.close()
)";

class H5Merger : public H5Plugin {
 protected:
  void SetUp() override {
    H5Plugin::SetUp();
    m_a = tqtest::TempDir() + "/a.h5";
    m_b = tqtest::TempDir() + "/b.h5";
    m_out = tqtest::TempDir() + "/merged.h5";
    std::string ignored;
    TQIOH5_PYTHON(ignored, kMakeInputs, m_a, m_b);
  }
  tqacc::CCSImage2DRegistry& images() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DRegistry>();
  }
  tqacc::CCSHDLoaderRegistry& loaders() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSHDLoaderRegistry>();
  }
  std::string m_a, m_b, m_out;
};

TEST_F(H5Merger, SideBySideWithTheCallback) {
  tqcore::CProperties properties;
  (void)tqcore::PSet<std::string>(properties, "filename", m_out);
  const uint64_t imagesBefore = images().count();
  std::vector<std::string> asked;
  tqacc::CHDMerger merger;
  auto merged = merger({m_a, m_b}, tqacc::CHDMerger::HORIZONTAL, properties,
                       [&asked](const std::string& path, const std::string& value, const tqacc::CHDMerger::Entry& kept) {
                         asked.push_back(path + " " + value + " " + std::get<1>(kept));
                         return std::string("9.0");
                       });
  ASSERT_FALSE(merged.isError()) << merged.error().messageOnly();
  EXPECT_EQ(100u, merged.get().info().szWidthInPixel);
  EXPECT_EQ(50u, merged.get().info().szHeightInPixel);
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ("IMG/y 3.000000 2.000000", asked[0]);
  EXPECT_EQ(imagesBefore, images().count());
  EXPECT_EQ(0u, loaders().count());
  std::string text;
  TQIOH5_PYTHON(text, R"(
a, b, o = (h5py.File(p, 'r') for p in sys.argv[1:4])
print(np.array_equal(o['IMG'][()], np.hstack([a['IMG'][()], b['IMG'][()]])), o['IMG'].dtype)
print(float(o['IMG'].attrs['x']), float(o['IMG'].attrs['y']))
for k in ['v', 'm']:
    print(k, np.asarray(o['IMG'].attrs[k]).tobytes() == np.asarray(a['IMG'].attrs[k]).tobytes(), np.asarray(o['IMG'].attrs[k]).shape)
n = o['IMG'].attrs['name']
print(n.decode() if isinstance(n, bytes) else n)
print(sorted(o.keys()), int(o['meta'].attrs['k']), o['meta'].attrs['k'].dtype)
)", m_a, m_b, m_out);
  EXPECT_EQ("True float32\n1.5 9.0\nv True (3,)\nm True (2, 2)\nscene\n['Data Fields', 'IMG', 'meta'] -7 int16\n", text);
}

TEST_F(H5Merger, RefusalsWriteNothing) {
  tqcore::CProperties properties;
  (void)tqcore::PSet<std::string>(properties, "filename", m_out);
  tqacc::CHDMerger merger;
  EXPECT_EQ("Empty vector", ErrorOf(merger({}, tqacc::CHDMerger::AUTO, properties, nullptr)));
  std::string ignored;
  TQIOH5_PYTHON(ignored, "f = h5py.File(sys.argv[1], 'w')\nf.create_dataset('OTHER', data=np.zeros((2, 2)))\n", m_b);
  EXPECT_EQ("IMG dataset not found", ErrorOf(merger({m_a, m_b}, tqacc::CHDMerger::HORIZONTAL, properties, nullptr)));
  EXPECT_FALSE(std::ifstream(m_out).good());
  EXPECT_EQ(0u, loaders().count());
  EXPECT_EQ("Properties shall contain the filename property",
            ErrorOf(merger({m_a}, tqacc::CHDMerger::AUTO, tqcore::CProperties(), nullptr)));
  // One file: its image unchanged under the name asked for.
  (void)tqcore::PSet<std::string>(properties, "dataset", "joined");
  ASSERT_EQ("", ErrorOf(merger({m_a, ""}, tqacc::CHDMerger::AUTO, properties, nullptr)));
  std::string text;
  TQIOH5_PYTHON(text, "o = h5py.File(sys.argv[1], 'r')\nprint(o['joined'].shape, 'meta' in o, "
                      "np.array_equal(o['joined'][()], h5py.File(sys.argv[2], 'r')['IMG'][()]))", m_out, m_a);
  EXPECT_EQ("(50, 40) True True\n", text);
}

}  // namespace
