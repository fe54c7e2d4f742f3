// Cloning and discarding through the scripted writer with the HDF5 plug-in: a python-made
// source file cloned whole, by item, with its children, by attribute with a fallback; h5py
// compares source and copy.
#include <filesystem>
#include <string>

#include "acc_service_registry_hd_loader.h"
#include "core_service_globals.h"
#include "io_h5_script_support.h"

namespace {

using namespace tqioh5test;

const char* kMakeSource = R"(
f = h5py.File(sys.argv[1], 'w')
f.attrs['title'] = np.bytes_('source file')
g = f.create_group('grp')
g.create_group('sub').attrs['depth'] = np.int32(2)
d = g.create_dataset('ds', data=(np.arange(12, dtype=np.float32).reshape(3, 4) * 0.5 - 2))
d.attrs['unit'] = np.bytes_('m')
g.create_dataset('counts', data=np.arange(6, dtype=np.uint16).reshape(2, 3) * 1000)
for t in ['int8', 'uint8', 'int16', 'uint16', 'int32', 'uint32', 'int64', 'uint64', 'float32', 'float64']:
    g.attrs['a_' + t] = np.array(np.iinfo(t).min if t[0] == 'i' else (np.iinfo(t).max if t[0] == 'u' else 0.1), dtype=t)
g.attrs['vec'] = np.array([0.1, 0.2, 1.2e-7])
g.attrs['mat'] = np.array([[1, -2], [3, -4]], dtype=np.int32)
f.create_group('grp2').create_dataset('x', data=np.ones((2, 2), dtype=np.float32))
f.close()
)";

// Every object and attribute of a file, one line each, comparable between files.
const char* kDump = R"(
def val(v):
    v = np.asarray(v)
    if v.dtype.kind in 'SOU':
        return 'str ' + repr([x.decode() if isinstance(x, bytes) else str(x) for x in np.atleast_1d(v).ravel()])
    return '%s %s %s' % (v.dtype, v.shape, v.tobytes().hex())
out = []
def attrs(prefix, obj):
    for n in obj.attrs:
        out.append('A %s%s %s' % (prefix, n, val(obj.attrs[n])))
f = h5py.File(sys.argv[1], 'r')
attrs('/', f)
def visit(name, obj):
    if isinstance(obj, h5py.Dataset):
        out.append('D %s %s' % (name, val(obj[()])))
    else:
        out.append('G %s' % name)
    attrs(name + '/', obj)
f.visititems(visit)
print('\n'.join(sorted(out)))
)";

class H5Clone : public H5Plugin {
 protected:
  void SetUp() override {
    H5Plugin::SetUp();
    m_src = tqtest::TempDir() + "/src.h5";
    m_out = tqtest::TempDir() + "/out.h5";
    // The datasets a clone exports go to a folder of the test's own.
    const std::string work = tqtest::TempDir() + "/work";
    std::filesystem::create_directories(work);
    globals().set<std::string>("working_dir", work);
    std::string ignored;
    TQIOH5_PYTHON(ignored, kMakeSource, m_src);
  }
  void TearDown() override {
    globals().set<std::string>("working_dir", "");
    H5Plugin::TearDown();
  }
  static tqcore::CCSGlobals& globals() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
  }
  std::string dump(const std::string& file) {
    const auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", std::string("import sys, h5py, numpy as np\n") + kDump, file});
    EXPECT_EQ(0, r.exitCode) << r.err;
    return r.out;
  }
  std::string m_src, m_out;
};

TEST_F(H5Clone, WholeFileIsEqual) {
  if (!HaveH5py()) GTEST_SKIP() << "python3 with h5py missing";
  ASSERT_EQ("", RunScript("create_file \"" + m_out + "\"\nclone_file \"" + m_src + "\"\nwrite_file\n"));
  EXPECT_EQ(dump(m_src), dump(m_out));
  // The loader the clone opened is gone with the writer's reset.
  auto& loaders = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSHDLoaderRegistry>();
  EXPECT_EQ(0u, loaders.count());
}

TEST_F(H5Clone, ItemsAlonePrefixedAndDiscarded) {
  if (!HaveH5py()) GTEST_SKIP() << "python3 with h5py missing";
  ASSERT_EQ("", RunScript("create_file \"" + m_out + "\"\nclone_item \"" + m_src + "\" grp new\nwrite_file\n"));
  EXPECT_EQ("G new\n", dump(m_out));

  ASSERT_EQ("", RunScript("create_file \"" + m_out + "\"\nclone_item_full \"" + m_src +
                          "\" grp new\ndiscard_item_full new/sub\nwrite_file\n"));
  const std::string copy = dump(m_out);
  std::string expected;
  for (const std::string& line : tqtest::RegexSplit(dump(m_src), "\n")) {
    if (line.rfind("A /", 0) == 0 || line.find(" grp2") != std::string::npos || line.find("grp/sub") != std::string::npos)
      continue;
    if (line.empty()) continue;
    std::string renamed = line;
    const size_t at = renamed.find(" grp");
    renamed.replace(at, 4, " new");
    expected += renamed + "\n";
  }
  EXPECT_EQ(expected, copy);
  EXPECT_EQ(std::string::npos, copy.find("new2"));
}

TEST_F(H5Clone, AttributeWithItsFallback) {
  if (!HaveH5py()) GTEST_SKIP() << "python3 with h5py missing";
  ASSERT_EQ("", RunScript("create_file \"" + m_out + "\"\nadd_group grp\nclone_attribute \"" + m_src +
                          "\" grp/missing grp/b float32 1 3 DEFVAL -1\nclone_attribute \"" + m_src +
                          "\" grp/vec grp/v float32 1 3 DEFVAL -1\nwrite_file\n"));
  std::string text;
  TQIOH5_PYTHON(text, "g = h5py.File(sys.argv[1], 'r')['grp']\nprint(g.attrs['b'].dtype, list(g.attrs['b']))\n"
                      "print(g.attrs['v'].dtype, list(g.attrs['v']))", m_out);
  EXPECT_EQ("float32 [-1.0, -1.0, -1.0]\nfloat64 [0.1, 0.2, 1.2e-07]\n", text);
  EXPECT_EQ("Clone HD error: show log for more informations",
            RunScript("create_file \"" + m_out + "\"\nclone_file \"" + tqtest::TempDir() + "/missing.h5\"\n"));
  EXPECT_EQ("HD Writer not is initialized", RunScript("clone_file \"" + m_src + "\"\n"));
}

TEST_F(H5Clone, SignedDatasetsKeepTheirValues) {
  const std::string signedSrc = tqtest::TempDir() + "/signed.h5";
  std::string text;
  TQIOH5_PYTHON(text, R"(
f = h5py.File(sys.argv[1], 'w')
f.create_dataset('i8', data=np.array([[-128, -1], [0, 127]], dtype=np.int8))
f.create_dataset('i16', data=np.array([[-32768, -1, 7], [300, 0, 32767]], dtype=np.int16))
f.create_dataset('i32', data=np.array([[-2147483648, -5], [16777217, 2147483647]], dtype=np.int32))
f.close()
)", signedSrc);
  ASSERT_EQ("", RunScript("create_file \"" + m_out + "\"\nclone_file \"" + signedSrc + "\"\nwrite_file\n"));
  TQIOH5_PYTHON(text, R"(
s, o = h5py.File(sys.argv[1], 'r'), h5py.File(sys.argv[2], 'r')
for k in ['i8', 'i16', 'i32']:
    print(k, o[k].dtype, o[k].shape == s[k].shape, (o[k][()].astype(np.float64) == s[k][()].astype(np.float64)).all())
)", signedSrc, m_out);
  EXPECT_EQ("i8 float32 True True\ni16 float32 True True\ni32 float64 True True\n", text);
}

}  // namespace
