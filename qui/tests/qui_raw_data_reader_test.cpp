// An item's raw-data reader reached through a feature.
#include "core_buffer_heap.h"
#include "core_property_io.h"
#include "qui_feature_support.h"
#include "qui_session_item_raw_data_reader.h"

namespace {

using namespace quitest;
using tqqui::CSessionItemRawDataReader;

// Data tagged as a 3-element vector; the text follows the asking format's "precision".
class CTestReader : public CSessionItemRawDataReader {
 public:
  explicit CTestReader(tqqui::CSessionItemFeature& feature) : CSessionItemRawDataReader(feature) {}
  QString stringOf(const tqcore::CProperties& format) override {
    return QString("p=%1").arg(QString::fromStdString(tqcore::PGet<std::string>(format, "precision", "?")));
  }
  const tqcore::CBuffer& buffer() override { return m_bytes; }
  QString rawDataTypeTag() override { return "1x3x3"; }
  using CSessionItemRawDataReader::feature;

 private:
  tqcore::CHeapBuffer m_bytes;
};

// An item whose raw-data reader serves whichever feature asked last.
class CReaderItem : public CTestItem {
 public:
  CReaderItem() : CTestItem("data", {}) {}
  bool hasRawData() const override { return true; }
  const CSessionItemRawDataReader& rawData(tqqui::CSessionItemFeature& feature) override {
    m_reader = std::make_unique<CTestReader>(feature);
    return *m_reader;
  }
  using tqqui::CSessionItem::setID;
  CTestReader& reader() { return *m_reader; }

 private:
  std::unique_ptr<CTestReader> m_reader;
};

using RawDataReaderTest = CFeatureFixture;

TEST_F(RawDataReaderTest, FeaturesReachTheItemsReader) {
  CReaderItem item;
  item.setID(items->allocateNextID());
  ASSERT_FALSE(items->itemAdd(item).isError());
  CFakeCSV feature;
  tqqui::CSessionItemRef ref(item.id());
  const CSessionItemRawDataReader& reader = feature.rawData(ref);
  EXPECT_EQ(&item.reader(), &reader);
  EXPECT_EQ(&feature, &item.reader().feature());
  EXPECT_EQ("1x3x3", item.reader().rawDataTypeTag());
  tqcore::CProperties format;
  ASSERT_FALSE(tqcore::PSet<std::string>(format, "precision", "4").isError());
  EXPECT_EQ("p=4", item.reader().stringOf(format));
  auto info = CSessionItemRawDataReader::RawDataTypeTagToNodeInfo(item.reader().rawDataTypeTag());
  ASSERT_FALSE(info.isError());
  EXPECT_EQ(3u, info.get().dims[0]);
  ASSERT_FALSE(items->itemRemove(item.id()).isError());
}

TEST_F(RawDataReaderTest, ANilItemHasNoReader) {
  CFakeCSV feature;
  tqqui::CSessionItemRef gone(99);
  EXPECT_REPORT((void)feature.rawData(gone), "This session item is NIL");
}

}  // namespace
