// The image pixel table: rows offered in batches, the REAL32 copy of other pixel types (numpy's
// float32 cast as oracle), the cell texts and shades, the titles, and a failed histogram.
#include <QColor>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "acc_image2d_analyzer_builder.h"
#include "acc_image2d_creator.h"
#include "acc_image2d_model.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_property_io.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"
#include "qui_model_i2d.h"
#include "qui_model_support.h"
#include "qui_test_support.h"
#include "tq_test.h"

namespace {

using quitest::CModelWatch;
using tqqui::CModelI2D;

bool ValueOrFalse(tqcore::CExpected<bool>&& result) {
  if (!result.isError()) return result.get();
  ADD_FAILURE() << result.error().messageOnly();
  return false;
}

tqcore::CCSGlobals& Globals() { return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>(); }

// A w x h image in memory whose pixel (x, y) is value(x, y).
template <typename Pixel, typename Value>
tqacc::CImage2D Image(uint32_t w, uint32_t h, tqacc::PixelType type, const std::function<Value(uint32_t, uint32_t)>& value) {
  tqacc::CImage2D::Info ii;
  ii.szWidthInPixel = w;
  ii.szHeightInPixel = h;
  ii.type = type;
  auto created = tqacc::CImage2DCreator::CreateInRAM(ii, tqcore::CCoreTrace::Empty(), __LINE__);
  EXPECT_FALSE(created.isError());
  if (created.isError()) return tqacc::CImage2D();
  tqacc::CImage2D image = created.get();
  tqacc::CImage2DPixelWriter<Pixel> writer(image);
  for (uint32_t y = 0; y < h; ++y) {
    auto line = writer.scanlineAt(0, y);
    EXPECT_FALSE(line.isError());
    if (line.isError()) break;
    for (uint32_t x = 0; x < w; ++x) reinterpret_cast<Value*>(line.get() + x)[0] = value(x, y);
  }
  return image;
}

tqacc::CImage2D Real32(uint32_t w, uint32_t h, const std::function<float(uint32_t, uint32_t)>& value) {
  return Image<tqacc::SPixelF32, float>(w, h, tqacc::REAL32, value);
}

// A stand-in for the histogram engine's "HISTOGRAM" analyzer over REAL32 tiles: every package
// answers with the range the test sets as the first channel's minimum and maximum.
class ModelI2DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)tqmath::CInfo::GetInstance();
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    ASSERT_FALSE(manager.exists(tqacc::CCSImage2DAnalyzerRegistry::Type()));
    m_registry = std::make_unique<tqacc::CCSImage2DAnalyzerRegistry>();
    ASSERT_FALSE(manager.registerService(*m_registry).isError());
    m_disk = Globals().get<std::string>("acc.tiler.use_disk_cache", "");
    m_folder = Globals().get<std::string>("working_dir", "");
    Globals().set<std::string>("acc.tiler.use_disk_cache", "0");
    Globals().set<std::string>("working_dir", tqtest::TempDir());
  }
  void TearDown() override {
    Globals().set<std::string>("acc.tiler.use_disk_cache", m_disk);
    Globals().set<std::string>("working_dir", m_folder);
    EXPECT_FALSE(tqcore::CCoreServiceManager::GetInstance()
                     .unregisterService(tqacc::CCSImage2DAnalyzerRegistry::Type())
                     .isError());
    m_registry.reset();
  }

  void RegisterHistogram() {
    tqacc::CImage2DAnalyzerBuilder builder;
    builder.setName("HISTOGRAM");
    builder.set(tqacc::REAL32, [this](tqacc::CImage2DAnalyzer::DataPackage& p) -> tqcore::CExpected<bool> {
      (void)tqcore::PSet<std::string>(p.properties, "OutputID", "R|0000002a");
      (void)tqcore::PSet<int>(p.properties, "MinMaxAvg", 1);
      const char* scalars[] = {"Min", "Max", "Avg", "StdDev"};
      const float values[] = {range[0], range[1], 0.0f, 0.0f};
      for (int i = 0; i < 4; ++i) (void)tqcore::PSet<float>(p.properties, scalars[i], values[i]);
      const char* vectors[] = {"vRGBMin", "vRGBMax", "vRGBAvg", "vRGBStdDev"};
      for (int i = 0; i < 4; ++i)
        (void)tqcore::PSet<tqmath::Vec<float, 3>>(p.properties, vectors[i], tqmath::Vec<float, 3>{values[i], 0.0f, 0.0f});
      return true;
    });
    builder.onStartUp([this](tqacc::CImage2DModel& model, const tqacc::CImage2DAnalyzer::ResultEmitter& emitter,
                             const tqcore::CProperties& parameters, uint64_t value,
                             const tqacc::CImage2DAnalyzer::TileSelector& tsh,
                             const tqacc::CImage2DAnalyzer::SubImageSelector& ssh) -> tqcore::CExpected<uint64_t> {
      auto done = [emitter](tqacc::CImage2DModel& m, const std::vector<tqcore::CProperties>& sets,
                         const std::vector<tqcore::CBuffer>& buffers, const std::vector<tqacc::CImage2D>& images) {
        emitter(m, sets, buffers, images);
        m.analysisExecutorStopChain();
        m.analysisExecutorStatusClear();
      };
      return model.requestAnalysis(m_registry->itemByName("HISTOGRAM"), done, parameters, value, tsh, ssh);
    });
    auto built = builder.build();
    ASSERT_FALSE(built.isError()) << built.error().messageOnly();
  }

  static QVariant Cell(const CModelI2D& model, int row, int column, int role = Qt::DisplayRole) {
    return model.data(model.index(row, column), role);
  }
  static void FetchAll(CModelI2D& model) {
    while (model.canFetchMore(QModelIndex())) model.fetchMore(QModelIndex());
  }

  float range[2] = {0.0f, 0.0f};  // minimum, maximum

 private:
  std::unique_ptr<tqacc::CCSImage2DAnalyzerRegistry> m_registry;
  std::string m_disk, m_folder;
};

TEST_F(ModelI2DTest, RowsAreOfferedInBatches) {
  RegisterHistogram();
  range[1] = 749.0f;
  // Qt's checker fetches rows itself: the batches are counted on a model it does not watch.
  CModelI2D model;
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  EXPECT_EQ(0, model.rowCount());
  EXPECT_EQ(0, model.columnCount());
  EXPECT_FALSE(model.canFetchMore(QModelIndex()));

  const tqacc::CImage2D image = Real32(3, 250, [](uint32_t x, uint32_t y) { return float(3 * y + x); });
  model.setImage(image);
  EXPECT_TRUE(model.image().info().type == tqacc::REAL32);
  EXPECT_EQ(0, model.rowCount());
  EXPECT_EQ(3, model.columnCount());
  for (int expected : {100, 200, 250}) {
    ASSERT_TRUE(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    EXPECT_EQ(expected, model.rowCount());
    EXPECT_FALSE(model.canFetchMore(model.index(0, 0))) << expected;
    model.fetchMore(model.index(0, 0));
    EXPECT_EQ(expected, model.rowCount());
  }
  EXPECT_FALSE(model.canFetchMore(QModelIndex()));
  model.fetchMore(QModelIndex());
  EXPECT_EQ(250, model.rowCount());
  // A table: nothing below a cell.
  EXPECT_EQ(0, model.rowCount(model.index(0, 0)));
  EXPECT_EQ(0, model.columnCount(model.index(0, 0)));
  EXPECT_EQ("748.000000", Cell(model, 249, 1).toString().toStdString());
  EXPECT_FALSE(Cell(model, 250, 0).isValid());

  // A new image starts again from no rows; a NIL image empties the table.
  model.setImage(image);
  EXPECT_EQ(0, model.rowCount());
  model.setImage(tqacc::CImage2D());
  EXPECT_TRUE(model.image().isNIL());
  EXPECT_EQ(0, model.columnCount());
  EXPECT_FALSE(model.canFetchMore(QModelIndex()));
  ASSERT_EQ(3, inserted.count());
  const int ranges[3][2] = {{0, 99}, {100, 199}, {200, 249}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(inserted.at(i).at(0).value<QModelIndex>().isValid()) << i;
    EXPECT_EQ(ranges[i][0], inserted.at(i).at(1).toInt()) << i;
    EXPECT_EQ(ranges[i][1], inserted.at(i).at(2).toInt()) << i;
  }

  // The same steps under the checker keep Qt's model contract.
  CModelI2D watched;
  CModelWatch watch(&watched);
  watched.setImage(image);
  FetchAll(watched);
  EXPECT_EQ(250, watched.rowCount());
  watched.setImage(image);
  FetchAll(watched);
  watched.setImage(tqacc::CImage2D());
  EXPECT_EQ(0, watched.rowCount());
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(ModelI2DTest, OtherPixelTypesShowTheirReal32Copy) {
  if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";
  const auto probe = tqtest::RunProcess({"/usr/bin/python3", "-c", "import numpy"});
  if (0 != probe.exitCode) GTEST_SKIP() << "numpy missing";
  RegisterHistogram();
  range[0] = 7.0f;
  range[1] = 65535.0f;
  const uint32_t w = 9, h = 7;
  const auto value = [](uint32_t x, uint32_t y) { return uint16_t((x * 7919u + y * 104729u + 7u) % 65536u); };
  CModelI2D model;
  CModelWatch watch(&model);
  model.setImage(Image<tqacc::SPixelGray16, uint16_t>(w, h, tqacc::GRAY16, value));
  EXPECT_TRUE(model.image().info().type == tqacc::GRAY16);
  FetchAll(model);
  ASSERT_EQ(int(h), model.rowCount());
  ASSERT_EQ(int(w), model.columnCount());

  const auto oracle = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import numpy as np\n"
       "y,x=np.mgrid[0:7,0:9].astype(np.uint64)\n"
       "a=((x*7919+y*104729+7)%65536).astype(np.uint16)\n"
       "print(' '.join('%.6f'%float(v) for v in a.astype(np.float32).ravel()))\n"});
  ASSERT_EQ(0, oracle.exitCode) << oracle.err;
  std::string shown;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      shown += (shown.empty() ? "" : " ") + Cell(model, int(y), int(x)).toString().toStdString();
  EXPECT_EQ(oracle.out, shown + "\n");
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(ModelI2DTest, TextsAndShades) {
  RegisterHistogram();
  range[0] = 1.0f;
  range[1] = 11.0f;
  CModelI2D model;
  CModelWatch watch(&model);
  // Row 0: 1, 11, 6, 3.5 and a value that is not a number.
  const float values[] = {1.0f, 11.0f, 6.0f, 3.5f, std::numeric_limits<float>::quiet_NaN()};
  model.setImage(Real32(5, 1, [&](uint32_t x, uint32_t) { return values[x]; }));
  ASSERT_TRUE(ValueOrFalse(model.setProperty("precision", "2")));
  EXPECT_EQ("2", model.property("precision", "6"));
  EXPECT_EQ("none", model.property("other", "none"));
  FetchAll(model);
  const struct {
    int column;
    const char* text;
    int background;
    int foreground;
  } cases[] = {
      {0, "1.00", 0, 255},       // minimum: black, white text
      {1, "11.00", 255, 0},      // maximum: white, black text
      {2, "6.00", 127, 0},       // t = 0.5
      {3, "3.50", 63, 255},      // t = 0.25
      {4, "nan", 0, 255},        // not a number: as the minimum
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, Cell(model, 0, c.column).toString().toStdString()) << c.column;
    EXPECT_EQ(QColor(c.background, c.background, c.background, 255),
              Cell(model, 0, c.column, Qt::BackgroundRole).value<QColor>())
        << c.column;
    EXPECT_EQ(QColor(c.foreground, c.foreground, c.foreground, 255),
              Cell(model, 0, c.column, Qt::ForegroundRole).value<QColor>())
        << c.column;
    EXPECT_FALSE(Cell(model, 0, c.column, Qt::ToolTipRole).isValid());
    const Qt::ItemFlags flags = model.flags(model.index(0, c.column));
    EXPECT_TRUE(flags.testFlag(Qt::ItemIsSelectable) && flags.testFlag(Qt::ItemIsEnabled)) << c.column;
    EXPECT_FALSE(flags.testFlag(Qt::ItemIsEditable)) << c.column;
  }
  EXPECT_EQ(Qt::NoItemFlags, model.flags(QModelIndex()));
  EXPECT_FALSE(model.data(QModelIndex()).isValid());

  // Titles: the column number and 3 x precision blanks (at least one); rows by number.
  EXPECT_EQ("7      ", model.headerData(7, Qt::Horizontal).toString().toStdString());
  EXPECT_EQ(QVariant(3), model.headerData(3, Qt::Vertical));
  EXPECT_FALSE(model.headerData(7, Qt::Horizontal, Qt::ToolTipRole).isValid());
  // A precision that is no number: the cells fall back to 6 decimals, the titles keep theirs.
  ASSERT_TRUE(ValueOrFalse(model.setProperty("precision", "two")));
  EXPECT_EQ("1.000000", Cell(model, 0, 0).toString().toStdString());
  EXPECT_EQ("7      ", model.headerData(7, Qt::Horizontal).toString().toStdString());
  ASSERT_TRUE(ValueOrFalse(model.setProperty("precision", "0")));
  EXPECT_EQ("6", Cell(model, 0, 2).toString().toStdString());
  EXPECT_EQ("7 ", model.headerData(7, Qt::Horizontal).toString().toStdString());
  ASSERT_TRUE(ValueOrFalse(model.setProperty("precision", "-1")));
  EXPECT_EQ("12   ", model.headerData(12, Qt::Horizontal).toString().toStdString());
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(ModelI2DTest, ConstantImagesAreBlack) {
  RegisterHistogram();
  range[0] = range[1] = 42.0f;
  CModelI2D model;
  CModelWatch watch(&model);
  model.setImage(Real32(4, 3, [](uint32_t, uint32_t) { return 42.0f; }));
  FetchAll(model);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(QColor(0, 0, 0, 255), Cell(model, row, column, Qt::BackgroundRole).value<QColor>());
      EXPECT_EQ(QColor(255, 255, 255, 255), Cell(model, row, column, Qt::ForegroundRole).value<QColor>());
      EXPECT_EQ("42.000000", Cell(model, row, column).toString().toStdString());
    }
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

TEST_F(ModelI2DTest, AFailedHistogramKeepsThePreviousImage) {
  RegisterHistogram();
  range[1] = 10.0f;
  CModelI2D model;
  CModelWatch watch(&model);
  const tqacc::CImage2D first = Real32(2, 2, [](uint32_t x, uint32_t y) { return float(x + 2 * y); });
  model.setImage(first);
  FetchAll(model);
  ASSERT_EQ(2, model.rowCount());
  // GRAY8 is copied to REAL32 but no analyzer is left to count it.
  TearDown();
  SetUp();
  quitest::CEventRecorder alerts({"ALERT-ERROR"});
  model.setImage(Image<tqacc::SPixelGray8, uint8_t>(5, 5, tqacc::GRAY8, [](uint32_t, uint32_t) { return uint8_t(9); }));
  EXPECT_TRUE(model.image().info().type == tqacc::REAL32);
  EXPECT_EQ(2, model.rowCount());
  EXPECT_EQ(2, model.columnCount());
  EXPECT_EQ("3.000000", Cell(model, 1, 1).toString().toStdString());
  ASSERT_EQ(1u, alerts.count("ALERT-ERROR"));
  EXPECT_EQ("qui_model_i2d", alerts.received.back().sender);
  EXPECT_NE(std::string::npos, alerts.received.back().text.find("E=Analyzer not found")) << alerts.received.back().text;
  EXPECT_TRUE(CModelWatch::Messages().isEmpty()) << CModelWatch::Report();
}

}  // namespace
