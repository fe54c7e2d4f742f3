// Files written by the scripted writer through the HDF5 plug-in, read back by h5py/numpy:
// group iterations with parameters, one attribute per type row, datasets of every source,
// refused statements that write nothing.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "core_property_io.h"
#include "io_h5_script_support.h"

namespace {

using namespace tqioh5test;

class H5Script : public H5Plugin {
 protected:
  std::string out() const { return tqtest::TempDir() + "/out.h5"; }
};

TEST_F(H5Script, IterationsWithParameters) {
  tqcore::CProperties parameters;
  (void)tqcore::PSet<std::string>(parameters, "${g_1}", "1.5");
  (void)tqcore::PSet<std::string>(parameters, "${g_2}", "2.5");
  (void)tqcore::PSet<std::string>(parameters, "${g_3}", "3.5");
  ASSERT_EQ("", RunScript("create_file \"" + out() + "\"\nadd_group_iterator Band_ 3 2\nadd_group Data\n"
                          "add_attribute Data/Gain VALUES float32 0 ${g_#ITERATOR#}\nend_group_iterator\n"
                          "add_attribute Producer VALUES string 0 sample\nwrite_file\n",
                          &parameters));
  std::string text;
  TQIOH5_PYTHON(text, R"(
f = h5py.File(sys.argv[1], 'r')
print(sorted(f.keys()))
for b in sorted(f.keys()):
    g = f[b]['Data'].attrs['Gain']
    print(b, np.asarray(g).dtype, float(g))
p = f.attrs['Producer']
print(p.decode() if isinstance(p, bytes) else p)
)", out());
  EXPECT_EQ("['Band_01', 'Band_02', 'Band_03']\nBand_01 float32 1.5\nBand_02 float32 2.5\nBand_03 float32 3.5\nsample\n",
            text);
  for (const char* count : {"0", "1000"})
    EXPECT_EQ("Group iterator size must be beetween 1 and 999",
              RunScript("create_file \"" + out() + "\"\nadd_group_iterator Band_ " + count + " 2\n"));
}

TEST_F(H5Script, AttributesAgainstNumpy) {
  struct Row {
    std::string statement;  // after "add_attribute a "
    std::string expected;   // python's view: dtype and values
  };
  const std::vector<Row> rows = {
      {"VALUES int8 0 200", "int8 [-56]"},
      {"VALUES int16 0 40000", "int16 [-25536]"},
      {"VALUES uint16 0 -1", "uint16 [65535]"},
      {"VALUES uint8 0 300", "uint8 [44]"},
      {"VALUES float64 0 nan", "float64 0x7ff8000000000000"},
      {"DEFAULT int16 2 2 3", "int16 (2, 3) [-32768, -32768, -32768, -32768, -32768, -32768]"},
      {"DEFAULT float32 0", "float32 0x7fc00000"},
      {"DEFVAL uint8 1 3 7", "uint8 (3,) [7, 7, 7]"},
      {"BUFNAME float32 1 3 gain DEFAULT", "float32 (3,) [nan, nan, nan]"},
  };
  const char* program = R"(
a = h5py.File(sys.argv[1], 'r').attrs['a']
v = np.asarray(a)
if v.shape == () and v.dtype.kind == 'f':
    print(v.dtype, hex(v.view(np.uint64 if v.dtype.itemsize == 8 else np.uint32)))
elif v.shape == ():
    print(v.dtype, [int(v)])
else:
    print(v.dtype, v.shape, [float(x) if v.dtype.kind == 'f' else int(x) for x in v.ravel()])
)";
  for (const Row& row : rows) {
    ASSERT_EQ("", RunScript("create_file \"" + out() + "\"\nadd_attribute a " + row.statement + "\nwrite_file\n"))
        << row.statement;
    std::string text;
    TQIOH5_PYTHON(text, program, out());
    EXPECT_EQ(row.expected + "\n", text) << row.statement;
  }
  // BUFNAME ... DISCARD with no buffer adds nothing; a count too large is an error.
  ASSERT_EQ("", RunScript("create_file \"" + out() + "\"\nadd_attribute a BUFNAME float32 1 3 gain DISCARD\n"
                          "add_attribute b VALUES int8 0 1\nwrite_file\n"));
  std::string names;
  TQIOH5_PYTHON(names, "print(sorted(h5py.File(sys.argv[1], 'r').attrs.keys()))", out());
  EXPECT_EQ("['b']\n", names);
  EXPECT_EQ("Too many elements",
            RunScript("create_file \"" + out() + "\"\nadd_attribute a DEFAULT float64 2 100000 100000\nwrite_file\n"));
}

TEST_F(H5Script, DatasetsAndRefusals) {
  auto& buffers = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
  std::vector<float> values(12);
  for (size_t i = 0; i < values.size(); ++i) values[i] = 0.25f * static_cast<float>(i) - 1.0f;
  tqcore::CHeapBuffer data =
      tqcore::CHeapBuffer::FromData(values.data(), 48, 0, tqcore::CCoreTrace::Empty(), 0);
  auto id = buffers.itemAdd(data);
  ASSERT_FALSE(id.isError());
  ASSERT_EQ("", RunScript("create_file \"" + out() + "\"\nadd_dataset img EMPTY GRAY8 100 200\n"
                          "add_dataset buf BUFID float32 2 3 4 " + std::to_string(id.get()) +
                          "\nadd_dataset x IMGID 999999 DISCARD\nwrite_file\n"));
  std::string text;
  TQIOH5_PYTHON(text, R"(
f = h5py.File(sys.argv[1], 'r')
print(sorted(f.keys()))
i = f['img'][()]
print(i.shape, i.dtype, int(i.max()))
b = f['buf'][()]
print(b.shape, b.dtype, (b.ravel() == (np.arange(12, dtype=np.float32) * 0.25 - 1)).all())
)", out());
  EXPECT_EQ("['buf', 'img']\n(200, 100) uint8 0\n(3, 4) float32 True\n", text);
  (void)buffers.itemRemove(id.get());

  // Without DISCARD the run stops and no file exists.
  const std::string none = tqtest::TempDir() + "/none.h5";
  EXPECT_EQ("Image2D registry not contains id",
            RunScript("create_file \"" + none + "\"\nadd_dataset x IMGID 999999\nwrite_file\n"));
  EXPECT_FALSE(std::ifstream(none).good());
  EXPECT_EQ("Invalid size for empty image",
            RunScript("create_file \"" + none + "\"\nadd_dataset x EMPTY GRAY8 0 5\nwrite_file\n"));
}

TEST_F(H5Script, AFailedWriteKeepsTheFileAndRepeats) {
  ASSERT_EQ("", RunScript("create_file \"" + out() + "\"\nadd_attribute a VALUES int8 0 1\nwrite_file\n"));
  const std::string before = tqtest::ReadFile(out());
  auto& buffers = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
  tqcore::CHeapBuffer small = tqcore::CHeapBuffer::FromData("abcd", 4, 0, tqcore::CCoreTrace::Empty(), 0);
  auto id = buffers.itemAdd(small);
  tqacc::CHDScriptableWriter writer;
  EXPECT_EQ("Writer HD error: show log for more informations",
            RunScript("create_file \"" + out() + "\"\nadd_dataset d BUFID float32 2 3 4 " + std::to_string(id.get()) +
                          "\nwrite_file\n",
                      nullptr, &writer));
  EXPECT_EQ(before, tqtest::ReadFile(out()));
  auto again = writer.executeOneStep();
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("Writer HD error: show log for more informations", again.error().messageOnly());
  EXPECT_EQ(before, tqtest::ReadFile(out()));
  (void)buffers.itemRemove(id.get());
}

}  // namespace
