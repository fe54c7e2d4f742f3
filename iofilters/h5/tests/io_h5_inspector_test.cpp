// Listing HDF5 files: the node set h5py sees, the node records, attribute values in native
// order, strings of every storage as text, and the HDF-EOS5 samples.
#include <hdf5.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "acc_hd_inspector_ref.h"
#include "core_buffer_reader.h"
#include "io_h5_support.h"

namespace {

using namespace tqioh5test;
using tqacc::CHDLoader;
using tqacc::SHierarchyDataNode;

// The fixture of the listing tests, written by h5py.
const char* kFixture = R"(
f = h5py.File(sys.argv[1], 'w')
f.attrs['fixed'] = np.bytes_('abc')
f.attrs.create('padded', np.bytes_('xyz'), dtype='S8')
f.attrs['vlen'] = 'hello'
f.attrs['vlen_arr'] = ['a', 'bb', 'ccc']
f.attrs['fixed_arr'] = np.array([b'ab', b'cd'])
f.attrs['be'] = np.array(1.5, dtype='>f8')
f.attrs['i16'] = np.array([1, -2, 3], dtype='int16')
f.attrs['u16be'] = np.array([258, 772], dtype='>u2')
f.attrs['half'] = np.array([0.5, 2.0], dtype='float16')
f.attrs['cmp'] = np.array((1, 2.0), dtype=[('a', 'i4'), ('b', 'f8')])
f.attrs['empty'] = h5py.Empty('f4')
g = f.create_group('g')
g.create_group('h')
d = g.create_dataset('d', data=np.arange(600, dtype='float32').reshape(20, 30))
d.attrs['units'] = 'K'
g.create_dataset('c', data=np.zeros((4, 6), dtype='uint16'), chunks=(2, 3))
)";

class H5Listing : public H5Plugin {
 protected:
  void SetUp() override {
    H5Plugin::SetUp();
    m_file = tqtest::TempDir() + "/fixture.h5";
    std::string out;
    TQIOH5_PYTHON(out, kFixture, m_file);
  }
  // The records the inspector delivers, by path (the first of each path).
  std::map<std::string, SHierarchyDataNode> inspect(const std::string& path) {
    std::map<std::string, SHierarchyDataNode> nodes;
    m_values.clear();
    m_order.clear();
    tqacc::CHDInspectorRef inspector = tqacc::CHDInspectorRef::Create(path.c_str(), nullptr, tqcore::CProperties());
    EXPECT_FALSE(inspector.isNIL());
    std::string owner;
    auto exp = inspector.inspect(path.c_str(), [&](const SHierarchyDataNode& node) {
      std::string key = node.strPath;
      if (node.type != SHierarchyDataNode::ATTRIBUTE) {
        owner = key;
      } else {
        key = owner + "@" + key;
        const tqcore::CBuffer* b = node.pValue->buffer();
        tqcore::CUnsafeBufferReader reader(*b);
        m_values[key] = b->countInBytes() == 0 ? std::string()
                                                : std::string(reinterpret_cast<const char*>(reader.unsafeBytePtrAt(0)),
                                                              b->countInBytes());
      }
      m_order.push_back(key);
      nodes.emplace(key, node);
      return true;
    });
    EXPECT_FALSE(exp.isError()) << ErrorOf(std::move(exp));
    return nodes;
  }
  std::string m_file;
  std::map<std::string, std::string> m_values;
  std::vector<std::string> m_order;
};

TEST_F(H5Listing, NodeSetIsH5pysLessTheCompoundAttribute) {
  CH5LogCapture log;
  tqacc::CHDLoaderRef ref = Load(m_file, CHDLoader::kDEFERRED);
  ASSERT_FALSE(ref.isNIL());
  const std::string warnings = log.stop();
  std::string expected;
  TQIOH5_PYTHON(expected, kPythonNodeKeys, m_file);
  EXPECT_EQ(Lines(expected), NodeKeys(ref));
  EXPECT_FALSE(ref.contains("cmp"));
  EXPECT_NE(std::string::npos, warnings.find("[IO H5 INSPECTOR] Unmanaged type COMPOUND for attribute cmp, filter it"))
      << warnings;
  ref.unload();
}

TEST_F(H5Listing, AttributeValuesAreNativeNumbersAndText) {
  tqacc::CHDLoaderRef ref = Load(m_file, CHDLoader::kDEFERRED);
  ASSERT_FALSE(ref.isNIL());
  CLoaderAccess access(ref);
  // numpy's bytes of every numeric attribute in this machine's order and width.
  std::string expected;
  TQIOH5_PYTHON(expected, R"(
f = h5py.File(sys.argv[1], 'r')
for k in ['be', 'i16', 'u16be', 'half']:
    a = np.asarray(f.attrs[k])
    a = a.astype(np.float32) if a.dtype.kind == 'f' and a.dtype.itemsize == 2 else a.astype(a.dtype.newbyteorder('='))
    print(k, a.tobytes().hex())
)",
                m_file);
  for (const std::string& line : Lines(expected)) {
    const std::string key = line.substr(0, line.find(' '));
    EXPECT_EQ(line.substr(line.find(' ') + 1), Hex(access.bytes(key))) << key;
  }
  const struct {
    const char* key;
    std::string bytes;
  } texts[] = {{"fixed", "abc"},
               {"padded", "xyz"},
               {"vlen", "hello"},
               {"vlen_arr", std::string("a\0bb\0ccc\0", 9)},
               {"fixed_arr", std::string("ab\0cd\0", 6)},
               {"g/d/units", "K"}};
  for (const auto& t : texts) EXPECT_EQ(t.bytes, access.bytes(t.key)) << t.key;
  EXPECT_EQ("hello", ValueOf(ref.attribute<std::string>("vlen")));
  ref.unload();
}

TEST_F(H5Listing, RecordsDescribeGroupsDatasetsAndAttributes) {
  CH5LogCapture log;
  const auto nodes = inspect(m_file);
  ASSERT_FALSE(m_order.empty());
  EXPECT_EQ(".", m_order.front());
  EXPECT_EQ(SHierarchyDataNode::GROUP, nodes.at(".").type);
  EXPECT_STREQ("GROUP", nodes.at("g/h").strDataType);

  const SHierarchyDataNode& d = nodes.at("g/d");
  EXPECT_EQ(SHierarchyDataNode::DATASET, d.type);
  EXPECT_STREQ("FLOAT32", d.strDataType);
  EXPECT_EQ(2u, d.szRank);
  EXPECT_EQ(600u, d.szCount);
  EXPECT_EQ(2400u, d.szSizeInBytes);
  EXPECT_EQ(20u, d.uDims[0]);
  EXPECT_EQ(30u, d.uDims[1]);
  for (int i = 2; i < 64; ++i) EXPECT_EQ(1u, d.uDims[i]) << i;
  EXPECT_EQ(1u, d.bContiguous);
  EXPECT_EQ(4u, d.uElementSize);
  EXPECT_NE(0u, d.uOffset);
  const SHierarchyDataNode& c = nodes.at("g/c");
  EXPECT_STREQ("INT16", c.strDataType);
  EXPECT_EQ(0u, c.bContiguous);
  EXPECT_EQ(0u, c.bSigned);

  const struct {
    const char* key;
    const char* word;
    uint64_t size, count, rank;
    uint32_t isSigned;
  } attrs[] = {{".@padded", "STRING", 3, 1, 0, 1},   {".@vlen_arr", "STRING", 9, 3, 1, 0},
               {".@fixed_arr", "STRING", 6, 2, 1, 1}, {".@be", "FLOAT64", 8, 1, 0, 1},
               {".@i16", "INT16", 6, 3, 1, 1},       {".@u16be", "INT16", 4, 2, 1, 0},
               {".@half", "FLOAT32", 8, 2, 1, 1},    {".@empty", "FLOAT32", 4, 1, 0, 1}};
  // The signed flag is clear only where HDF5 calls the type unsigned (as it does a
  // variable-length string's).
  for (const auto& a : attrs) {
    const SHierarchyDataNode& n = nodes.at(a.key);
    EXPECT_STREQ(a.word, n.strDataType) << a.key;
    EXPECT_EQ(a.size, n.szSizeInBytes) << a.key;
    EXPECT_EQ(a.count, n.szCount) << a.key;
    EXPECT_EQ(a.rank, n.szRank) << a.key;
    EXPECT_EQ(a.isSigned, n.bSigned) << a.key;
    for (uint64_t i = a.rank; i < 64; ++i) EXPECT_EQ(0u, n.uDims[i]) << a.key;
  }
  EXPECT_EQ(3u, nodes.at(".@vlen_arr").uDims[0]);
  EXPECT_EQ("", m_values.at(".@empty"));
  const std::string warnings = log.stop();
  EXPECT_NE(std::string::npos, warnings.find("Detected anomalous attribute size for empty. Correcting...")) << warnings;
  // Both walks report g/d and its attribute.
  EXPECT_EQ(2, std::count(m_order.begin(), m_order.end(), "g/d"));
  EXPECT_EQ(2, std::count(m_order.begin(), m_order.end(), "g/d@units"));
}

// Type words of attributes of types h5py does not write (bit fields, long double, integers
// of every width), made with the HDF5 C API.
TEST_F(H5Listing, TypeWordsOfNativeTypes) {
  const std::string path = tqtest::TempDir() + "/types.h5";
  const struct {
    const char* name;
    hid_t type;
    const char* word;
  } cases[] = {{"b8", H5T_NATIVE_B8, "INT8"},        {"b16", H5T_NATIVE_B16, "INT16"},
               {"b32", H5T_NATIVE_B32, "INT32"},     {"b64", H5T_NATIVE_B64, "INT64"},
               {"ld", H5T_NATIVE_LDOUBLE, "FLOAT128"}, {"u8", H5T_NATIVE_UINT8, "INT8"},
               {"i64", H5T_NATIVE_INT64, "INT64"},   {"f32be", H5T_IEEE_F32BE, "FLOAT32"}};
  {
    const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    const hid_t space = H5Screate(H5S_SCALAR);
    unsigned char zero[16] = {};
    for (const auto& c : cases) {
      const hid_t attr = H5Acreate2(file, c.name, c.type, space, H5P_DEFAULT, H5P_DEFAULT);
      H5Awrite(attr, c.type, zero);
      H5Aclose(attr);
    }
    H5Sclose(space);
    H5Fclose(file);
  }
  const auto nodes = inspect(path);
  for (const auto& c : cases) {
    ASSERT_EQ(1u, nodes.count(std::string(".@") + c.name)) << c.name;
    EXPECT_STREQ(c.word, nodes.at(std::string(".@") + c.name).strDataType) << c.name;
  }
  EXPECT_EQ(0u, nodes.at(".@u8").bSigned);
  EXPECT_EQ(1u, nodes.at(".@ld").bSigned);
  EXPECT_EQ(std::string(4, '\0'), m_values.at(".@f32be"));
}

TEST_F(H5Listing, EveryAttributeOfTheDatatypesSampleReads125) {
  TQIOH5_SHARED(path, "hdf5/attr_all_datatypes.h5");
  tqacc::CHDLoaderRef ref = Load(path, CHDLoader::kDEFERRED);
  ASSERT_FALSE(ref.isNIL());
  const std::map<std::string, std::function<double()>> reads = {
      {"attr_int8", [&] { return double(ValueOf(ref.attribute<int8_t>("attr_int8"))); }},
      {"attr_uint8", [&] { return double(ValueOf(ref.attribute<uint8_t>("attr_uint8"))); }},
      {"attr_int16", [&] { return double(ValueOf(ref.attribute<int16_t>("attr_int16"))); }},
      {"attr_uint16", [&] { return double(ValueOf(ref.attribute<uint16_t>("attr_uint16"))); }},
      {"attr_int32", [&] { return double(ValueOf(ref.attribute<int32_t>("attr_int32"))); }},
      {"attr_uint32", [&] { return double(ValueOf(ref.attribute<uint32_t>("attr_uint32"))); }},
      {"attr_float16", [&] { return double(ValueOf(ref.attribute<float>("attr_float16"))); }},
      {"attr_float32", [&] { return double(ValueOf(ref.attribute<float>("attr_float32"))); }},
      {"attr_float64", [&] { return ValueOf(ref.attribute<double>("attr_float64")); }}};
  for (const auto& [key, read] : reads) {
    EXPECT_TRUE(ref.contains(key)) << key;
    EXPECT_EQ(125.0, read()) << key;
  }
  ref.unload();
}

// The HDF-EOS5 samples list as h5py sees them, the structure metadata included.
TEST_F(H5Listing, HdfEosSamplesGiveH5pysNodeSets) {
  const std::string samples[] = {SharedData("hdf5/hdfeos_sample_swath.h5"),
                                 "/usr/share/doc/libhe5-hdfeos-dev/examples/Swath.h5"};
  int seen = 0;
  for (const std::string& path : samples) {
    if (!fs::exists(path)) continue;
    ++seen;
    tqacc::CHDLoaderRef ref = Load(path, CHDLoader::kDEFERRED);
    ASSERT_FALSE(ref.isNIL()) << path;
    std::string expected;
    TQIOH5_PYTHON(expected, kPythonNodeKeys, path);
    EXPECT_EQ(Lines(expected), NodeKeys(ref)) << path;
    EXPECT_TRUE(ref.contains("HDFEOS INFORMATION/StructMetadata.0")) << path;
    EXPECT_EQ("DATASET", ref.typeOf("HDFEOS INFORMATION/StructMetadata.0")) << path;
    ref.unload();
  }
  if (0 == seen) GTEST_SKIP() << "no HDF-EOS5 sample present";
}

TEST_F(H5Listing, CyclicLinksEndAndADanglingLinkIsLogged) {
  TQIOH5_SHARED(path, "hdf5/recursive_groups.h5");
  CH5LogCapture log(tqcore::CCSLogger::kLEVEL_ERROR);
  const auto nodes = inspect(path);
  EXPECT_EQ(1u, nodes.count("subgroup"));
  EXPECT_EQ(0u, nodes.count("subgroup/soft_link_to_not_existing"));
  const std::string errors = log.stop();
  EXPECT_NE(std::string::npos, errors.find("soft_link_to_not_existing")) << errors;
}

}  // namespace
