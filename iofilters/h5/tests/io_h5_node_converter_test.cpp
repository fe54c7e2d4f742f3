// Datasets read into images: the pixel type and geometry of each dataset shape, the bytes
// against numpy's, the loader's three dataset modes, and refusals.
#include <cstring>
#include <string>
#include <vector>

#include "acc_hd_node_converter_ref.h"
#include "acc_image2d_reader.h"
#include "core_property_io.h"
#include "io_h5_support.h"

namespace {

using namespace tqioh5test;
using tqacc::CHDLoader;

const char* kDatasets = R"(
f = h5py.File(sys.argv[1], 'w')
g = f.create_group('g')
g['d'] = np.arange(600, dtype='float32').reshape(20, 30) * 0.5
f['l8'] = (np.arange(4 * 3 * 5) % 251).astype('uint8').reshape(4, 3, 5)
f['cube'] = np.arange(2 * 3 * 4 * 5, dtype='float32').reshape(2, 3, 4, 5)
f['s12'] = np.bytes_('hello world!')
f['str1d'] = np.array([b'ab', b'cd'])
f['vstr'] = 'variable'
f['f16'] = np.ones((3, 4), dtype='float16')
f['i64'] = np.ones((3, 4), dtype='int64')
f['l64'] = np.ones((4, 3, 5), dtype='float64')
f['u16'] = np.arange(12, dtype='>u2').reshape(3, 4)
f['i32'] = np.arange(12, dtype='int32').reshape(3, 4)
f['c2'] = np.arange(24, dtype='float32').reshape(3, 4, 2)
f['b2'] = np.arange(24, dtype='uint8').reshape(3, 4, 2)
f['v1'] = np.arange(7, dtype='float64')
f['one'] = np.float64(2.5)
f['lu16'] = np.arange(60, dtype='uint16').reshape(4, 3, 5)
f['empty'] = np.zeros((0, 4), dtype='float32')
)";

// The bytes numpy holds for a dataset, in this machine's order.
const char* kNumpyBytes = R"(
f = h5py.File(sys.argv[1], 'r')
a = f[sys.argv[2]][()]
a = np.asarray(a)
if a.dtype.kind in 'fiu': a = a.astype(a.dtype.newbyteorder('='))
# Signed 2-D integers are read as the float type that holds every value.
if a.dtype.kind == 'i' and a.ndim <= 2: a = a.astype(np.float32 if a.dtype.itemsize <= 2 else np.float64)
print(a.tobytes().hex())
)";

std::string ImageBytes(const tqacc::CImage2D& image) {
  std::string out;
  tqacc::CImage2DReader reader(image);
  const uint64_t row = image.widthInPixel() * image.depthInBytes();
  for (uint64_t y = 0; y < image.heightInPixel(); ++y) {
    auto line = reader.scanlineAt(0, y);
    if (line.isError()) return out;
    out.append(reinterpret_cast<const char*>(line.get()), row);
  }
  return out;
}

class H5Datasets : public H5Plugin {
 protected:
  void SetUp() override {
    H5Plugin::SetUp();
    m_file = tqtest::TempDir() + "/datasets.h5";
    std::string out;
    TQIOH5_PYTHON(out, kDatasets, m_file);
  }
  std::string numpy(const std::string& file, const std::string& dataset) {
    std::string out;
    if (!HaveH5py()) return out;
    const auto r = tqtest::RunProcess(
        {"/usr/bin/python3", "-c", std::string("import sys, h5py, numpy as np\n") + kNumpyBytes, file, dataset});
    EXPECT_EQ(0, r.exitCode) << r.err;
    return r.out.substr(0, r.out.find('\n'));
  }
  // A converter's in-memory image of one dataset, or its error.
  tqcore::CExpected<tqacc::CImage2D> convert(const std::string& file, const std::string& dataset) {
    tqacc::CHDNodeConverterRef converter = tqacc::CHDNodeConverterRef::Create(file.c_str(), nullptr, tqcore::CProperties());
    EXPECT_FALSE(converter.isNIL());
    auto exp = converter.convert(dataset.c_str(), nullptr, nullptr);
    if (exp.isError()) return exp.error();
    return converter.imageOf(dataset.c_str(), nullptr);
  }
  std::string m_file;
};

TEST_F(H5Datasets, ShapesGiveTheirPixelTypesAndExactBytes) {
  const struct {
    const char* dataset;
    const char* type;
    uint64_t width, height, depth;
  } cases[] = {{"g/d", "REAL32", 30, 20, 4}, {"l8", "LYNU08", 3, 4, 5},   {"cube", "LYNF32", 5, 4, 24},
               {"s12", "GRAY8", 12, 1, 1},   {"u16", "GRAY16", 4, 3, 2},  {"i32", "REAL64", 4, 3, 8},
               {"c2", "CPXF32", 4, 3, 8},    {"v1", "REAL64", 1, 7, 8},   {"one", "REAL64", 1, 1, 8},
               {"lu16", "LYNU16", 3, 4, 10}};
  for (const auto& c : cases) {
    auto exp = convert(m_file, c.dataset);
    ASSERT_FALSE(exp.isError()) << c.dataset << ": " << ErrorOf(std::move(exp));
    const tqacc::CImage2D image = exp.get();
    EXPECT_STREQ(c.type, tqacc::PixelTypeToString(image.info().type)) << c.dataset;
    EXPECT_EQ(c.width, image.widthInPixel()) << c.dataset;
    EXPECT_EQ(c.height, image.heightInPixel()) << c.dataset;
    EXPECT_EQ(c.depth, image.depthInBytes()) << c.dataset;
    if (HaveH5py()) {
      EXPECT_EQ(numpy(m_file, c.dataset), Hex(ImageBytes(image))) << c.dataset;
    }
  }
  auto cube = convert(m_file, "cube");
  ASSERT_FALSE(cube.isError());
  EXPECT_EQ((std::vector<uint64_t>{2, 3}),
            tqcore::PGet<std::vector<uint64_t>>(cube.get().properties(), "dimensions", {}));
}

TEST_F(H5Datasets, ShapesWhoseBytesNoImageHoldsAreRefused) {
  const struct {
    const char* dataset;
    const char* error;
  } cases[] = {{"str1d", "Undefined pixel type"}, {"vstr", "Undefined pixel type"},
               {"f16", "Undefined pixel type"},   {"i64", "Undefined pixel type"},
               {"l64", "Undefined pixel type"},   {"b2", "Undefined pixel type"},
               {"empty", "Undefined pixel type"}, {"none", "Could not find data-set"},
               {"g", "Could not find data-set"}};
  for (const auto& c : cases) EXPECT_EQ(c.error, ErrorOf(convert(m_file, c.dataset))) << c.dataset;
  EXPECT_EQ("Could not open HDF5 file", ErrorOf(convert(tqtest::TempDir() + "/none.h5", "g/d")));
}

TEST_F(H5Datasets, AConverterConvertsOnce) {
  tqacc::CHDNodeConverterRef converter = tqacc::CHDNodeConverterRef::Create(m_file.c_str(), nullptr, tqcore::CProperties());
  ASSERT_FALSE(converter.isNIL());
  EXPECT_EQ(m_file, converter.filename());
  EXPECT_EQ("", converter.resourceName());
  const std::string output = tqtest::TempDir() + "/d.tgx";
  ASSERT_FALSE(converter.convert("g/d", output.c_str(), nullptr).isError());
  EXPECT_EQ("g/d", converter.resourceName());
  EXPECT_EQ("No image", ErrorOf(converter.imageOf("g/d", nullptr)));
  EXPECT_EQ("Already used", ErrorOf(converter.convert("u16", nullptr, nullptr)));
  auto loaded = tqacc::CImage2D::Load(output, tqacc::CImage2DOptions());
  ASSERT_FALSE(loaded.isError()) << ErrorOf(std::move(loaded));
  EXPECT_EQ(numpy(m_file, "g/d"), Hex(ImageBytes(loaded.get())));

  tqacc::CHDNodeConverterRef failing = tqacc::CHDNodeConverterRef::Create(m_file.c_str(), nullptr, tqcore::CProperties());
  EXPECT_EQ("Undefined pixel type", ErrorOf(failing.convert("f16", nullptr, nullptr)));
  EXPECT_EQ("Already used", ErrorOf(failing.convert("g/d", nullptr, nullptr)));
}

TEST_F(H5Datasets, EveryLoaderModeGivesNumpysBytes) {
  // A file whose every dataset converts (a load in MEMORY or EXPORTED mode converts them all).
  const std::string file = tqtest::TempDir() + "/modes.h5";
  std::string out;
  TQIOH5_PYTHON(out, "f = h5py.File(sys.argv[1], 'w')\nf['g/d'] = np.arange(600, dtype='float32').reshape(20, 30) * 0.5\n",
                file);
  const std::string expected = numpy(file, "g/d");
  const struct {
    CHDLoader::DatasetModeLoad mode;
    CHDLoader::DatasetAccessMode access;
  } modes[] = {{CHDLoader::kMEMORY, CHDLoader::kAVAILABLE},
               {CHDLoader::kEXPORTED, CHDLoader::kAVAILABLE},
               {CHDLoader::kDEFERRED, CHDLoader::kFORCE_DUMP}};
  for (const auto& m : modes) {
    tqacc::CHDLoaderRef ref = Load(file, m.mode);
    ASSERT_FALSE(ref.isNIL());
    auto image = ref.dataset2D("g/d", {}, m.access);
    ASSERT_FALSE(image.isError()) << CHDLoader::DatasetModeLoadToString(m.mode) << ": " << ErrorOf(std::move(image));
    EXPECT_EQ(tqacc::REAL32, image.get().info().type);
    EXPECT_EQ(30u, image.get().widthInPixel());
    EXPECT_EQ(20u, image.get().heightInPixel());
    if (!expected.empty()) {
      EXPECT_EQ(expected, Hex(ImageBytes(image.get()))) << CHDLoader::DatasetModeLoadToString(m.mode);
    }
    ref.unload();
  }
}

TEST_F(H5Datasets, SharedSamplesReadAsH5pyReadsThem) {
  TQIOH5_SHARED(big, "hdf5/float32_big_endian.h5");
  auto image = convert(big, "test");
  ASSERT_FALSE(image.isError()) << ErrorOf(std::move(image));
  float value = 0;
  std::memcpy(&value, ImageBytes(image.get()).data(), 4);
  EXPECT_FLOAT_EQ(3.14f, value);

  TQIOH5_SHARED(swath, "hdf5/dummy_HDFEOS_swath_chunked.h5");
  std::string field;
  TQIOH5_PYTHON(field, R"(
f = h5py.File(sys.argv[1], 'r')
names = []
f.visit(lambda n: names.append(n) if n.endswith('MyDataField') else None)
print(names[0])
)",
                swath);
  field = field.substr(0, field.find('\n'));
  auto cube = convert(swath, field);
  ASSERT_FALSE(cube.isError()) << field << ": " << ErrorOf(std::move(cube));
  EXPECT_EQ(tqacc::LYNF32, cube.get().info().type);
  EXPECT_EQ(numpy(swath, field), Hex(ImageBytes(cube.get())));
}

}  // namespace
