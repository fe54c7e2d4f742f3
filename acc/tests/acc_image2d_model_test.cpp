// The image model: tile sizes, request ids, tile and quick-look requests collected by
// monitor(), refusals and the hardware status word while jobs run.
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "acc_corelink_capture.h"
#include "acc_corelink_hwnotify.h"
#include "acc_image2d_model.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_reductions_fixture.h"
#include "acc_image2d_support.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using tqacc::CImage2DModel;
using tqacctest::ErrorOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

constexpr uint64_t kNone = CImage2DModel::kINVALID_REQUEST;

class AccImage2DModel : public tqacctest::CRamReductions {
 protected:
  void SetUp() override {
    tqacctest::CRamReductions::SetUp();
    ASSERT_TRUE(ValueOf(model.setImage(InRAM(1000, 600, tqacc::GRAY8), 0, 0)));
  }
  // Polls until the request is answered (bounded by a generous wall-clock limit, as a loaded
  // machine can take seconds).
  CImage2D Await(uint64_t id) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < limit) {
      model.monitor(100);
      const CImage2D& image = model.imageForRequest(id);
      if (!image.isNIL()) return image;
    }
    ADD_FAILURE() << "request " << id << " was never answered";
    return CImage2D();
  }
  CImage2DModel model;
};

TEST(AccImage2DModelSizes, TileSizeForImageSize) {
  struct Case {
    uint64_t w, h, tw, th;
  } cases[] = {{1000, 600, 256, 256}, {20000, 129, 2048, 128}, {0, 0, 64, 64}, {32768, 32769, 2048, 4096},
               {8192, 8193, 512, 1024}, {128, 256, 64, 128}, {16384, 1025, 1024, 512}};
  for (const Case& c : cases) {
    const tqmath::Vec<uint64_t, 2> size = CImage2DModel::TileSizeForImageSize(c.w, c.h);
    EXPECT_EQ(c.tw, size.x()) << c.w;
    EXPECT_EQ(c.th, size.y()) << c.h;
  }
}

TEST_F(AccImage2DModel, GridAndFirstIds) {
  EXPECT_EQ(256u, model.tileWidth());
  EXPECT_EQ(4u, model.columnCount());
  EXPECT_EQ(3u, model.rowCount());
  EXPECT_EQ(1024u, model.imageWidth());
  EXPECT_EQ(768u, model.imageHeight());
  EXPECT_EQ(1u, model.requestTileAt(1.0, 0, 0, tqacc::kSCALING_FAST));
  EXPECT_EQ(2u, model.requestQuickLook(0.5, tqacc::kSCALING_FAST));
  EXPECT_EQ(3u, model.requestTileAt(0.5, 1, 2, tqacc::kSCALING_FAST));
  // A full-resolution tile is ready on return.
  EXPECT_EQ(256u, model.imageForRequest(1).widthInPixel());
  EXPECT_TRUE(model.imageForRequest(1).isNIL());
}

TEST_F(AccImage2DModel, TileRequestIsSharedUntilCollectedThenCached) {
  const uint64_t id = model.requestTileAt(0.5, 1, 2, tqacc::kSCALING_FAST);
  ASSERT_NE(kNone, id);
  EXPECT_EQ(id, model.requestTileAt(0.45, 1, 2, tqacc::kSCALING_LINEAR));
  CImage2D tile = Await(id);
  EXPECT_EQ(128u, tile.widthInPixel());
  EXPECT_EQ(128u, tile.heightInPixel());
  EXPECT_TRUE(model.imageForRequest(id).isNIL());
  // Now cached at level 2: a new id, answered at once.
  const uint64_t again = model.requestTileAt(0.5, 1, 2, tqacc::kSCALING_FAST);
  EXPECT_NE(id, again);
  EXPECT_EQ(128u, model.imageForRequest(again).widthInPixel());
  EXPECT_EQ(128u, model.cacheGetImage(2, 1, 2).widthInPixel());
  EXPECT_TRUE(model.cacheGetImage(3, 1, 2).isNIL());
}

TEST_F(AccImage2DModel, DeliveredIdsComeBackLast) {
  const uint64_t first = model.requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST);
  ASSERT_EQ(1u, first);
  (void)Await(first);
  for (uint64_t expected = 2; expected < CImage2DModel::kRES_MAX; ++expected)
    ASSERT_EQ(expected, model.requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST));
  EXPECT_EQ(1u, model.requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST));
  // Every id is held now.
  EXPECT_EQ(kNone, model.requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST));
}

TEST_F(AccImage2DModel, JobLimitAndRefusalsWithoutReports) {
  model.setMaxThreads(1);
  EXPECT_NE(kNone, model.requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST));
  EXPECT_NE(kNone, model.requestTileAt(0.5, 0, 1, tqacc::kSCALING_FAST));
  EXPECT_EQ(kNone, model.requestTileAt(0.5, 0, 2, tqacc::kSCALING_FAST));
  model.setMaxThreads(8);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  tqtest::ClearReports();
  EXPECT_NO_REPORT({
    EXPECT_EQ(kNone, model.requestTileAt(0.0, 0, 0, tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestTileAt(nan, 0, 0, tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestTileAt(1.5, 0, 0, tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestTileAt(-0.5, 0, 0, tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestTileAt(0.5, 9, 0, tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestTileAt(0.5, 0, 9, tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestTileAt(0.5, 1, 4, tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestTileAt(uint64_t(0), uint64_t(0), uint64_t(0), tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestQuickLook(0.0, tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestQuickLook(nan, tqacc::kSCALING_FAST));
    EXPECT_EQ(kNone, model.requestQuickLook(2.0, tqacc::kSCALING_FAST));
  });
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(AccImage2DModel, QuickLookIsComputedOnce) {
  const uint64_t id = model.requestQuickLook(0.25, tqacc::kSCALING_FAST);
  ASSERT_NE(kNone, id);
  EXPECT_EQ(id, model.requestQuickLook(0.5, tqacc::kSCALING_FAST));
  CImage2D look = Await(id);
  EXPECT_EQ(250u, look.widthInPixel());
  EXPECT_EQ(150u, look.heightInPixel());
  const uint64_t again = model.requestQuickLook(0.5, tqacc::kSCALING_FAST);
  EXPECT_NE(id, again);
  EXPECT_EQ(250u, model.imageForRequest(again).widthInPixel());
}

TEST_F(AccImage2DModel, PointAndDivisorOverloads) {
  // (300, -100) lies in row 1, column 3 of the 4 x 3 grid centred on the scene origin.
  const uint64_t id = model.requestTileAt(uint64_t(1), 300.0f, -100.0f, tqacc::kSCALING_FAST);
  const CImage2D& tile = model.imageForRequest(id);
  EXPECT_EQ(768u, tile.tileX());
  EXPECT_EQ(256u, tile.tileY());
  const uint64_t half = model.requestTileAt(uint64_t(2), uint64_t(2), uint64_t(3), tqacc::kSCALING_FAST);
  EXPECT_EQ(128u, Await(half).widthInPixel());
  EXPECT_EQ(128u, model.cacheGetImage(2, 2, 3).widthInPixel());
}

TEST_F(AccImage2DModel, SetImageErrorsAndEmptyModels) {
  EXPECT_EQ("Pointer to filename string is NULL", ErrorOf(model.setImage(static_cast<const char*>(nullptr), 0, 0)));
  EXPECT_EQ("Cannot work with <2 tile width", ErrorOf(model.setImage(InRAM(100, 100, tqacc::GRAY8), 1, 64)));
  CImage2DModel empty;
  EXPECT_EQ(kNone, empty.requestQuickLook(0.5, tqacc::kSCALING_FAST));
  EXPECT_EQ(kNone, empty.requestTileAt(1.0, 0, 0, tqacc::kSCALING_FAST));
  EXPECT_EQ(kNone, empty.requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST));
  EXPECT_TRUE(empty.imageForRequest(0).isNIL());
  EXPECT_TRUE(empty.imageForRequest(1).isNIL());
  EXPECT_TRUE(model.imageForRequest(0).isNIL());
  // A NIL image is accepted and refuses every request.
  EXPECT_TRUE(ValueOf(model.setImage(CImage2D(), 0, 0)));
  EXPECT_EQ(kNone, model.requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST));
}

TEST_F(AccImage2DModel, WorkInFlightEndsWithTheModel) {
  // Replacing the image or dropping the model while reductions run waits for them.
  for (int round = 0; round < 3; ++round) {
    auto doomed = std::make_unique<CImage2DModel>();
    ASSERT_TRUE(ValueOf(doomed->setImage(InRAM(3000, 2000, tqacc::RGBA), 256, 256)));
    doomed->setMaxThreads(64);
    EXPECT_NE(kNone, doomed->requestQuickLook(0.25, tqacc::kSCALING_LINEAR));
    for (uint64_t column = 0; column < 8; ++column)
      EXPECT_NE(kNone, doomed->requestTileAt(0.5, 1, column, tqacc::kSCALING_GAMMA2));
    ASSERT_TRUE(ValueOf(doomed->setImage(InRAM(500, 500, tqacc::GRAY8), 0, 0)));
    EXPECT_EQ(1u, doomed->requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST));
  }
}

class AccImage2DModelHW : public AccImage2DModel {
 protected:
  void SetUp() override {
    AccImage2DModel::SetUp();
    tqacc::CoreLinkWordHWClear(128);
    link().setup(&transport);
  }
  void TearDown() override {
    link().setup(nullptr);
    tqacc::CoreLinkWordHWClear(128);
    AccImage2DModel::TearDown();
  }
  static tqcore::CCSCoreLinkManager& link() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSCoreLinkManager>();
  }
  // Bytes 0 to 10 of the last "hw_proc_stats" packet sent.
  std::vector<int> LastWord() {
    link().loopBody();
    for (auto it = transport.packets.rbegin(); it != transport.packets.rend(); ++it)
      if (it->u32Property == tqcore::CCSCoreLink::NameCRC("hw_proc_stats"))
        return std::vector<int>(it->au1Payload, it->au1Payload + it->u8Size);
    return {};
  }
  tqacctest::CCaptureTransport transport;
};

TEST_F(AccImage2DModelHW, StatusWordFollowsTheJobs) {
  model.setMaxThreads(8);
  const uint64_t a = model.requestTileAt(0.5, 0, 0, tqacc::kSCALING_FAST);
  EXPECT_EQ(std::vector<int>(11, 0), LastWord());
  const uint64_t b = model.requestTileAt(0.5, 0, 1, tqacc::kSCALING_FAST);
  const uint64_t c = model.requestTileAt(0.5, 0, 2, tqacc::kSCALING_FAST);
  EXPECT_EQ((std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}), LastWord());
  for (uint64_t id : {a, b, c}) (void)Await(id);
  EXPECT_EQ(std::vector<int>(11, 0), LastWord());
}

}  // namespace
