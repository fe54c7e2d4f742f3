// Image handle and handler base: the description record, completion of descriptions, windows,
// tiles, shared property sets and reference counts.
#include <cstddef>
#include <string>

#include "acc_image2d.h"
#include "acc_image2d_handler.h"
#include "acc_image2d_support.h"
#include "acc_service_registry_image2d.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace {

using tqacc::CImage2D;
using namespace tqacctest;

uint64_t U64(const CImage2D& image, const char* key) { return tqcore::PGet<uint64_t>(image.properties(), key, 9999); }

TEST(AccImage2DInfo, PackedLayoutMatchesTheExchangedRecord) {
  std::string out;
  TQACC_PYTHON(out, "import struct\n"
                    "f='<IIBQHHHH'\n"
                    "offs=[struct.calcsize(f[:i+1]) - struct.calcsize(f[i]) for i in range(1,len(f))]\n"
                    "print(' '.join(map(str,offs)), struct.calcsize(f))\n");
  const std::string ours = std::to_string(offsetof(CImage2D::Info, szWidthInPixel)) + " " +
                           std::to_string(offsetof(CImage2D::Info, szHeightInPixel)) + " " +
                           std::to_string(offsetof(CImage2D::Info, type)) + " " +
                           std::to_string(offsetof(CImage2D::Info, szDataOffset)) + " " +
                           std::to_string(offsetof(CImage2D::Info, uDepthInBytes)) + " " +
                           std::to_string(offsetof(CImage2D::Info, uDepthInBits)) + " " +
                           std::to_string(offsetof(CImage2D::Info, uReserved)) + " " +
                           std::to_string(offsetof(CImage2D::Info, uSampleSizeInBits)) + " " +
                           std::to_string(sizeof(CImage2D::Info)) + "\n";
  EXPECT_EQ("0 4 8 9 17 19 21 23 25\n", ours);
  EXPECT_EQ(ours, out);
}

TEST(AccImage2DInfo, ValidateCompletesDepths) {
  struct Case {
    tqacc::PixelType type;
    uint16_t depthIn, sampleIn;
    uint16_t depth, bits, sample;
  };
  const Case cases[] = {
      {tqacc::RGB24, 7, 0, 3, 24, 24},      {tqacc::REAL64, 0, 0, 8, 64, 64},   {tqacc::GRAY8, 0, 0, 1, 8, 8},
      {tqacc::RGBF32, 1, 1, 12, 96, 96},    {tqacc::CH4F32, 0, 0, 16, 128, 128}, {tqacc::HSI, 0, 0, 4, 32, 32},
      {tqacc::LYNU16, 6, 16, 6, 48, 16},    {tqacc::LYNF32, 12, 32, 12, 96, 32},
  };
  for (const Case& c : cases) {
    CImage2D::Info ii = InfoOf(3, 2, c.type);
    ii.uDepthInBytes = c.depthIn;
    ii.uSampleSizeInBits = c.sampleIn;
    ii.szDataOffset = 77;
    ii.uReserved = 5;
    const CImage2D::Info out = CImage2D::ValidateImageInfo(ii);
    EXPECT_EQ(c.depth, unsigned(out.uDepthInBytes)) << int(c.type);
    EXPECT_EQ(c.bits, unsigned(out.uDepthInBits)) << int(c.type);
    EXPECT_EQ(c.sample, unsigned(out.uSampleSizeInBits)) << int(c.type);
    EXPECT_EQ(77u, uint64_t(out.szDataOffset));
    EXPECT_EQ(5u, unsigned(out.uReserved));
  }
}

TEST(AccImage2DInfo, ValidateReportsWhatCannotBeCompleted) {
  EXPECT_REPORT_COND(CImage2D::ValidateImageInfo(InfoOf(3, 2, tqacc::UNDEF)), "Unsupported pixel type", "true");
  EXPECT_REPORT_COND(CImage2D::ValidateImageInfo(InfoOf(0, 2, tqacc::GRAY8)), "0 width", "0 == iiOut.szWidthInPixel");
  EXPECT_REPORT_COND(CImage2D::ValidateImageInfo(InfoOf(2, 0, tqacc::GRAY8)), "0 height", "0 == iiOut.szHeightInPixel");
  EXPECT_REPORT_COND(CImage2D::ValidateImageInfo(InfoOf(2, 2, tqacc::PixelType(22))), "Unsupported pixel type", "true");
  try {
    (void)CImage2D::ValidateImageInfo(InfoOf(2, 2, tqacc::LYNU08));
    ADD_FAILURE() << "no report";
  } catch (const tqtest::CReportException& e) {
    EXPECT_TRUE(tqtest::RegexMatch(e.report.message, "Depth is 0 \\(LYNU08\\) info@.*")) << e.report.message;
  }
}

TEST(AccImage2DInfo, LayeredDescription) {
  const CImage2D::Info ii = tqacc::LYN(5, 4, 3, tqacc::LYNU16);
  EXPECT_EQ(5u, unsigned(ii.szWidthInPixel));
  EXPECT_EQ(4u, unsigned(ii.szHeightInPixel));
  EXPECT_EQ(tqacc::LYNU16, ii.type);
  EXPECT_EQ(6u, unsigned(ii.uDepthInBytes));
  EXPECT_EQ(0u, unsigned(ii.uDepthInBits));
  EXPECT_EQ(16u, unsigned(ii.uSampleSizeInBits));
  EXPECT_EQ(48u, unsigned(CImage2D::ValidateImageInfo(ii).uDepthInBits));
}

TEST(AccImage2D, NilHandle) {
  CImage2D nil;
  EXPECT_TRUE(nil.isNIL());
  EXPECT_TRUE(nil.isReadOnly());
  EXPECT_EQ(0u, nil.widthInPixel());
  EXPECT_EQ(std::make_tuple(std::string(), std::string(), std::string(), 0), nil.petitioner());
  EXPECT_EQ("Handler is NULL", ErrorOf(nil.subImage(0, 0, 1, 1)));
  EXPECT_REPORT_COND(nil.properties(), "Cannot get properties from NIL image", "isNIL()");
  EXPECT_REPORT_COND(nil.forceInfo(InfoOf(1, 1, tqacc::GRAY8)), "Cannot do this on NIL image",
                     "nullptr == m_pImageHandler");
  EXPECT_EQ("IMAGE2D", nil.exchangeItemType());
  EXPECT_EQ("Not implemented yet", ErrorOf(nil.load()));
  EXPECT_EQ("Not implemented yet", ErrorOf(nil.save()));
}

TEST(AccImage2D, FreshHandleDefaultProperties) {
  const CImage2D image = InRAM(100, 50, tqacc::GRAY8);
  const tqcore::CProperties& p = image.properties();
  EXPECT_EQ(0u, U64(image, "x"));
  EXPECT_EQ(0u, U64(image, "y"));
  EXPECT_EQ(100u, U64(image, "original_w"));
  EXPECT_EQ(50u, U64(image, "original_h"));
  EXPECT_EQ(0u, U64(image, "gcp_id"));
  EXPECT_EQ("LINEAR", tqcore::PGet<std::string>(p, "scale", ""));
  EXPECT_EQ(0u, tqcore::PGet<uint8_t>(p, "hasNilPixel", 7));
  EXPECT_EQ(5000u, image.sizeInBytes());
  EXPECT_FALSE(image.isSubImage());
  EXPECT_FALSE(image.isTile());
}

TEST(AccImage2D, SubImagesNestAndClip) {
  const CImage2D image = InRAM(100, 50, tqacc::GRAY8);
  const CImage2D sub = ValueOf(image.subImage(10, 20, 1000, 1000));
  EXPECT_EQ(90u, sub.widthInPixel());
  EXPECT_EQ(30u, sub.heightInPixel());
  EXPECT_EQ(10u, sub.subImageX());
  EXPECT_EQ(20u, sub.subImageY());
  EXPECT_EQ(100u, sub.strideInPixels());
  EXPECT_EQ(100u, sub.strideInBytes());
  EXPECT_TRUE(sub.isTile());
  EXPECT_FALSE(sub.isOptimizedTile());
  EXPECT_EQ(90u, sub.effectiveWidth());
  EXPECT_EQ(1u, tqcore::PGet<uint8_t>(sub.properties(), "is_tile", 0));
  EXPECT_EQ(0u, tqcore::PGet<uint32_t>(sub.properties(), "image_id_parent", 9));

  const CImage2D subsub = ValueOf(sub.subImage(5, 5, 10, 10));
  EXPECT_EQ(15u, subsub.subImageX());
  EXPECT_EQ(25u, subsub.subImageY());
  EXPECT_EQ(10u, subsub.widthInPixel());
  EXPECT_EQ(10u, subsub.heightInPixel());
  EXPECT_EQ(100u, subsub.strideInPixels());
  EXPECT_EQ(5u, U64(subsub, "x"));
  EXPECT_EQ(5u, U64(subsub, "y"));
  EXPECT_EQ(90u, U64(subsub, "original_w"));
  EXPECT_EQ(30u, U64(subsub, "original_h"));

  EXPECT_EQ("X coordinate overflow", ErrorOf(image.subImage(100, 0, 1, 1)));
  EXPECT_EQ("Y coordinate overflow", ErrorOf(image.subImage(0, 50, 1, 1)));
}

TEST(AccImage2D, SubImagePixelsAreTheParentsPixels) {
  const CImage2D parent = InRAM(4, 3, tqacc::GRAY8);
  const CTestImage p(parent);
  const CTestImage s(ValueOf(parent.subImage(1, 1, 2, 2)));
  EXPECT_EQ(ValueOf(p.rpixel(1, 1)), ValueOf(s.rpixel(0, 0)));
  EXPECT_EQ(ValueOf(p.rpixel(2, 2)), ValueOf(s.rpixel(1, 1)));
}

TEST(AccImage2D, CopiesShareThePropertySetAndTheHandler) {
  int deleted = 0;
  {
    CImage2D a = CTestImage(new CCountingHandler(InfoOf(100, 50, tqacc::GRAY8), &deleted));
    CImage2D b = a;
    (void)tqcore::PSet<std::string>(b.properties(), "seen", "yes");
    EXPECT_EQ("yes", tqcore::PGet<std::string>(a.properties(), "seen", ""));
    CImage2D c;
    c = b;
    c = c;
    EXPECT_EQ("yes", tqcore::PGet<std::string>(c.properties(), "seen", ""));
    const CImage2D sub = ValueOf(a.subImage(1, 1, 2, 2));
    EXPECT_EQ("", tqcore::PGet<std::string>(sub.properties(), "seen", ""));
    CImage2D moved = std::move(b);
    EXPECT_TRUE(b.isNIL());
    EXPECT_EQ(0u, b.widthInPixel());
    EXPECT_EQ("yes", tqcore::PGet<std::string>(moved.properties(), "seen", ""));
    a = CImage2D();
    EXPECT_TRUE(a.isNIL());
    EXPECT_EQ(0, deleted);
  }
  EXPECT_EQ(1, deleted);
}

TEST(AccImage2D, EmptyHandlerGivesNilHandle) {
  // A handler that was never set up has an empty description.
  auto* pHandler = new CTestMapHandler();
  const CTestImage image(pHandler);
  EXPECT_TRUE(image.isNIL());
  EXPECT_EQ(0u, pHandler->referenceCounter());
  EXPECT_STREQ("NO-FILENAME", pHandler->filename());
  delete pHandler;
  EXPECT_REPORT_COND(CTestImage(nullptr), "Cannot pass a NULL handler", "nullptr == pHandler");
}

TEST(AccImage2D, ReadOnlyFlagIsShared) {
  CImage2D a = InRAM(2, 2, tqacc::GRAY8);
  CImage2D b = a;
  EXPECT_FALSE(b.isReadOnly());
  a.setReadOnly(true);
  EXPECT_TRUE(b.isReadOnly());
}

TEST(AccImage2D, TilesAndBorders) {
  CImage2D tile = InRAM(64, 64, tqacc::GRAY8);
  tile.makeTile(200, 0, CImage2D::kOPTIMIZED, 250, 100);
  EXPECT_TRUE(tile.isOptimizedTile());
  EXPECT_EQ(200u, tile.tileX());
  EXPECT_EQ(50u, tile.effectiveWidth());
  EXPECT_EQ(64u, tile.effectiveHeight());
  EXPECT_EQ(1u, tqcore::PGet<uint8_t>(tile.properties(), "is_optimized_tile", 0));
  EXPECT_EQ(250u, U64(tile, "managed_w"));
  tile.setBorderL(1);
  tile.setBorderR(2);
  tile.setBorderT(3);
  tile.setBorderB(4);
  EXPECT_EQ(1u + 20u + 300u + 4000u,
            tile.borderSizeL() + 10 * tile.borderSizeR() + 100 * tile.borderSizeT() + 1000 * tile.borderSizeB());
  EXPECT_EQ(64u, tile.widthInPixel());
}

TEST(AccImage2D, ForceInfoAndNormalizedSize) {
  CImage2D image = InRAM(200, 100, tqacc::GRAY8);
  float w = 0, h = 0;
  image.normalizedSize(w, h);
  EXPECT_FLOAT_EQ(1.0f, w);
  EXPECT_FLOAT_EQ(0.5f, h);
  image.forceInfo(InfoOf(100, 200, tqacc::GRAY8));
  image.normalizedSize(w, h);
  EXPECT_FLOAT_EQ(0.5f, w);
  EXPECT_FLOAT_EQ(1.0f, h);
  image.forceInfo(CImage2D::Info{});
  EXPECT_EQ(200u, image.widthInPixel());
  image.forceInfo(InfoOf(7, 7, tqacc::GRAY8));
  image.normalizedSize(w, h);
  EXPECT_FLOAT_EQ(1.0f, w);
  EXPECT_FLOAT_EQ(1.0f, h);
}

TEST(AccImage2D, PetitionerOfARamImage) {
  TQ_TRACE_MODULE("acc_image2d_handle_test");
  TQ_TRACE_SCOPE("PetitionerOfARamImage");
  const CImage2D image =
      ValueOf(tqacc::CImage2DCreator::CreateInRAM(InfoOf(2, 2, tqacc::GRAY8), ___ct, 1234));
  EXPECT_EQ(std::make_tuple(std::string(tqcore::CCoreTrace::fileName()), std::string("PetitionerOfARamImage"),
                            std::string("acc_image2d_handle_test"), 1234),
            image.petitioner());
}

TEST(AccImage2D, HandleFromARegisteredId) {
  tqacc::CCSImage2DRegistry registry;
  ASSERT_FALSE(tqcore::CCoreServiceManager::GetInstance().registerService(registry).isError());
  CImage2D image = InRAM(3, 2, tqacc::GRAY8);
  const CTestImage original(image);
  const uint32_t id = ValueOf(registry.itemAdd(image));
  EXPECT_TRUE(image.isNIL());
  const CTestImage again{CImage2D(id)};
  EXPECT_EQ(id, again.id());
  EXPECT_EQ(ValueOf(original.rpixel(2, 1)), ValueOf(again.rpixel(2, 1)));
  EXPECT_TRUE(CImage2D(id + 1).isNIL());
  EXPECT_FALSE(registry.itemRemove(id).isError());
  EXPECT_TRUE(CImage2D(id).isNIL());
  EXPECT_FALSE(tqcore::CCoreServiceManager::GetInstance().unregisterService(registry.type()).isError());
}

// The handler base through a RAM handler that tests can make directly.
class AccImage2DHandler : public ::testing::Test {
 protected:
  // The default of the key.
  void TearDown() override { setPoolSize("8"); }
  static void setPoolSize(const char* value) {
    auto& c = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    c.set<std::string>("acc.image2d_handler_pool.size", value);
  }
};

TEST_F(AccImage2DHandler, CountsAndProperties) {
  int deleted = 0;
  auto* h = new CCountingHandler(InfoOf(2, 2, tqacc::GRAY8), &deleted);
  EXPECT_EQ(0u, h->referenceCounter());
  EXPECT_EQ(0u, h->id());
  EXPECT_STREQ("*//", h->filename());
  EXPECT_EQ("InMemoryHandler", h->type());
  EXPECT_TRUE(h->isSupported("anything"));
  EXPECT_EQ(nullptr, h->create("a.ppm", tqacc::CImage2DOptions()));
  EXPECT_EQ("Not implemented", ErrorOf(h->reserveAddressRange(0, 0, 0, 0)));

  CTestImage a(h);
  CImage2D b = a;
  CTestImage fresh(h);  // a second image on the handler gets a new set
  EXPECT_EQ(3u, h->referenceCounter());
  (void)tqcore::PSet<std::string>(fresh.properties(), "k", "v");
  fresh = CTestImage(h);  // the old set goes back to the pool and comes back empty
  EXPECT_FALSE(fresh.properties().contains("k"));
  const uint32_t shared = h->propertiesCreate(&a);  // a copy of a would share it
  EXPECT_EQ(shared, h->propertiesCreate(&b));
  h->propertiesDestroy(shared);
  h->propertiesDestroy(shared);
  EXPECT_REPORT_COND(h->propertiesCreate(nullptr), "Image cannot be NULL", "nullptr == pI");
  EXPECT_REPORT_COND(h->propertiesOf(999), "No properties", "0 == m_pImpl->m_mapPro.count(id)");
  EXPECT_REPORT_COND(h->propertiesDestroy(999), "No properties", "0 == m_pImpl->m_mapPro.count(id)");
  EXPECT_NO_REPORT(h->propertiesDestroy(0));
  EXPECT_EQ(0, deleted);
}

TEST_F(AccImage2DHandler, ReleaseDeletesAtZeroAndReportsBelow) {
  int deleted = 0;
  auto* h = new CCountingHandler(InfoOf(2, 2, tqacc::GRAY8), &deleted);
  h->acquire();
  h->acquire();
  h->release();
  EXPECT_EQ(0, deleted);
  h->release();
  EXPECT_EQ(1, deleted);
  auto* fresh = new CCountingHandler(InfoOf(2, 2, tqacc::GRAY8), &deleted);
  EXPECT_REPORT_COND(fresh->release(), "Cannot release a 0 reference", "0 == m_pImpl->m_szRef");
  delete fresh;
}

TEST_F(AccImage2DHandler, PoolSizeComesFromTheConfiguration) {
  // The pool size only changes allocation; every value gives working property sets.
  for (const char* value : {"0", "not-a-number", "3"}) {
    setPoolSize(value);
    int deleted = 0;
    CTestImage image(new CCountingHandler(InfoOf(2, 2, tqacc::GRAY8), &deleted));
    (void)tqcore::PSet<uint64_t>(image.properties(), "n", 1);
    EXPECT_EQ(1u, U64(image, "n")) << value;
  }
}

TEST_F(AccImage2DHandler, PetitionerDefaults) {
  int deleted = 0;
  auto* h = new CCountingHandler(InfoOf(2, 2, tqacc::GRAY8), &deleted);
  h->setPetitioner(tqcore::CCoreTrace(), 7);
  EXPECT_EQ("FUNC", std::get<1>(h->petitioner()));
  EXPECT_EQ(7, std::get<3>(h->petitioner()));
  delete h;
}

}  // namespace
