// VAVERU_PROC::ROTOMIRROR through the registry: the turn by -90 degrees for every accepted
// pixel type, in place and into another image, and the refusals.
#include <cstring>
#include <functional>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_engine_environment.h"
#include "acc_service_registry_fastlet.h"
#include "core_service_manager.h"
#include "en_vaveru_proc_fastlets.h"
#include "tq_test.h"

namespace {

using tq_en_vaveru_proc::SigRotoMirror;

[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(
    new tqacctest::CEngineEnvironment({tqacctest::BuiltPlugin("engines", "tq_orvantis_en_vaveru_proc")}));

std::function<SigRotoMirror> RotoMirror() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>().__fastlet<std::function<SigRotoMirror>>(
      TQ_FASTLET_VAVERU_PROC_ROTOMIRROR, tqcore::CCoreTrace::Empty());
}

tqacc::CImage2D Make(uint32_t w, uint32_t h, tqacc::PixelType type) {
  tqacc::CImage2D::Info info{};
  info.szWidthInPixel = w;
  info.szHeightInPixel = h;
  info.type = type;
  auto exp = tqacc::CImage2DCreator::CreateInRAM(info, tqcore::CCoreTrace::Empty(), __LINE__);
  EXPECT_FALSE(exp.isError());
  return exp.isError() ? tqacc::CImage2D() : exp.get();
}

// Pixel (x, y) holds bytes seeded by its position.
template <typename T>
void Fill(tqacc::CImage2D& image) {
  tqacc::CImage2DWriter writer(image);
  for (uint64_t y = 0; y < image.heightInPixel(); ++y)
    for (uint64_t x = 0; x < image.widthInPixel(); ++x) {
      const T v = static_cast<T>(10 * y + x + 1);
      std::memcpy(writer.unsafeScanlineAt(x, y), &v, sizeof v);
    }
}

template <typename T>
T At(const tqacc::CImage2D& image, uint64_t x, uint64_t y) {
  tqacc::CImage2DReader reader(image);
  T v;
  std::memcpy(&v, reader.unsafeScanlineAt(x, y), sizeof v);
  return v;
}

template <typename T>
void CheckTurn(tqacc::PixelType type, bool inPlace) {
  tqacc::CImage2D source = Make(4, 3, type);
  Fill<T>(source);
  tqacc::CImage2D keep = source;
  tqacc::CImage2D destination;
  tqacc::CImage2D& out = inPlace ? source : destination;
  auto exp = RotoMirror()(source, out, 0);
  ASSERT_FALSE(exp.isError()) << exp.error().message();
  ASSERT_EQ(3u, out.widthInPixel());
  ASSERT_EQ(4u, out.heightInPixel());
  EXPECT_EQ(type, out.info().type);
  // Output (c, r) is input (r, H - 1 - c): the first output line is the first input column,
  // read from the bottom up.
  for (uint64_t r = 0; r < 4; ++r)
    for (uint64_t c = 0; c < 3; ++c) EXPECT_EQ(At<T>(keep, r, 2 - c), At<T>(out, c, r)) << r << "," << c;
}

TEST(VaveruProcRotoMirror, TurnsEveryAcceptedPixelType) {
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace);
    CheckTurn<uint8_t>(tqacc::GRAY8, inPlace);
    CheckTurn<uint16_t>(tqacc::GRAY16, inPlace);
    CheckTurn<uint32_t>(tqacc::RGBA, inPlace);
    CheckTurn<uint32_t>(tqacc::ABGR, inPlace);
    CheckTurn<float>(tqacc::REAL32, inPlace);
  }
}

TEST(VaveruProcRotoMirror, RefusalsLeaveTheDestinationAlone) {
  tqacc::CImage2D destination = Make(2, 2, tqacc::GRAY8);
  const tqacc::CImage2D before = destination;
  struct SCase {
    tqacc::CImage2D source;
    const char* message;
  };
  const SCase cases[] = {{tqacc::CImage2D(), "NIL input image"},
                         {Make(2, 3, tqacc::REAL64), "Unsupported pixel type"},
                         {Make(2, 3, tqacc::RGB24), "Unsupported pixel type"}};
  for (const SCase& c : cases) {
    auto exp = RotoMirror()(c.source, destination, 0);
    ASSERT_TRUE(exp.isError());
    EXPECT_STREQ(c.message, exp.error().messageOnly());
    EXPECT_EQ(2u, destination.widthInPixel());
    EXPECT_EQ(2u, destination.heightInPixel());
  }
}

}  // namespace
