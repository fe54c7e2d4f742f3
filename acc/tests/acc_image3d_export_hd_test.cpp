// A band stack exported to a hierarchical file through the scripted writer (recording writer):
// one dataset per layer under its name, the Producer attribute, names from a list or a file,
// and the names that would change the script refused before anything is written.
#include <string>
#include <vector>

#include "acc_hd_script_fixture.h"
#include "acc_image2d_creator.h"
#include "acc_image3d.h"
#include "core_properties.h"

using namespace tqtest_hd;

namespace {

class Image3DExportHD : public HDScript {
 protected:
  tqacc::CImage3D stack(uint64_t layers) {
    tqacc::CImage3D out;
    tqacc::CImage2D::Info info{};
    info.szWidthInPixel = 6;
    info.szHeightInPixel = 5;
    info.type = tqacc::REAL32;
    for (uint64_t z = 0; z < layers; ++z) out.imageAdd(tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), 0).get());
    return out;
  }
  std::string exported(const tqacc::CImage3D& s, const std::vector<std::string>& names) {
    return ErrorOf(tqacc::CImage3D::ExportToLayeredHD(s, "out.rec", names, tqcore::CProperties()));
  }
  std::string exportedFile(const tqacc::CImage3D& s, const std::string& names) {
    const std::string path = m_work + "/names.txt";
    tqtest::WriteFile(path, names);
    return ErrorOf(tqacc::CImage3D::ExportToLayeredHD(s, "out.rec", path, tqcore::CProperties()));
  }
  std::vector<std::string> written() {
    std::vector<std::string> out;
    for (const SPushed& p : m_factory.record.files["out.rec"]) out.push_back(p.path());
    return out;
  }
};

TEST_F(Image3DExportHD, OneDatasetPerLayer) {
  const tqacc::CImage3D s = stack(3);
  const uint64_t before = m_images.count();
  ASSERT_EQ("", exported(s, {"red", "", "x"}));
  EXPECT_EQ((std::vector<std::string>{"Producer", "red", "layer-00000001", "x"}), written());
  const auto& nodes = m_factory.record.files["out.rec"];
  EXPECT_EQ(s.imageAtLayer(1).info().szWidthInPixel, nodes[2].image.info().szWidthInPixel);
  // The registered copies are gone again.
  EXPECT_EQ(before, m_images.count());
  // A name of 300 characters is written whole.
  const std::string longName(300, 'n');
  ASSERT_EQ("", exported(stack(1), {longName}));
  EXPECT_EQ(longName, written().at(1));
}

TEST_F(Image3DExportHD, NamesFromAFileReadByItsSize) {
  ASSERT_EQ("", exportedFile(stack(3), "red\r\nnir\n"));
  EXPECT_EQ((std::vector<std::string>{"Producer", "red\r", "nir", "layer-00000002"}), written());
  ASSERT_EQ("", exportedFile(stack(1), ""));
  EXPECT_EQ((std::vector<std::string>{"Producer", "layer-00000000"}), written());
  // A zero byte inside the file does not end the names: that name is refused.
  EXPECT_EQ("Invalid dataset name", exportedFile(stack(2), std::string("a\0b\nc", 5)));
  EXPECT_NE("", ErrorOf(tqacc::CImage3D::ExportToLayeredHD(stack(1), "out.rec", m_work + "/missing.txt",
                                                           tqcore::CProperties())));
}

TEST_F(Image3DExportHD, RefusalsWriteNothing) {
  struct Row {
    std::vector<std::string> names;
    std::string error;
  };
  const std::vector<Row> rows = {
      {{"a\"b"}, "Invalid dataset name"},
      {{"ok", "a\nadd_group x"}, "Invalid dataset name"},
      {{std::string("a\0b", 3)}, "Invalid dataset name"},
      {{"${outFilePath}"}, "Invalid dataset name"},
  };
  for (const Row& row : rows) {
    m_factory.record.files.clear();
    EXPECT_EQ(row.error, exported(stack(2), row.names));
    EXPECT_TRUE(m_factory.record.files.empty());
  }
  EXPECT_EQ("No layers", exported(tqacc::CImage3D(), {}));
  EXPECT_EQ("Empty filename",
            ErrorOf(tqacc::CImage3D::ExportToLayeredHD(stack(1), "", std::vector<std::string>{}, tqcore::CProperties())));
  EXPECT_EQ("Invalid file name", ErrorOf(tqacc::CImage3D::ExportToLayeredHD(stack(1), "a\".rec", std::vector<std::string>{},
                                                                            tqcore::CProperties())));
}

}  // namespace
