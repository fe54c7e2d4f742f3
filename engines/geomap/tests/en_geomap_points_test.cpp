// The point footprint (squares, guide lines, points near the edges), its side copy in the working
// folder, and the script keyword that saves the rectangle footprint.
#include "en_geomap_test.h"

namespace {

using namespace engeomaptest;
using namespace tq_en_geomap;
using tqacc::CImage2D;
using tqacctest::ErrorOf;
using Point = tqmath::Vec<float, 2>;

TEST_F(GeoMap, PointsAreSquaresWithGuideLines) {
  const std::vector<Point> points = {Point{10, 46}, Point{11, 45}, Point{10.5f, 45.5f}};
  for (bool lines : {true, false}) {
    tqcore::CProperties pro = Enlarge(200);
    Ignore(tqcore::PSet<bool>(pro, "draw_line", lines));
    CImage2D out;
    auto r = npoints(out, points, pro);
    ASSERT_FALSE(r.isError()) << r.error().messageOnly();
    EXPECT_EQ(410u, out.widthInPixel());
    EXPECT_EQ(410u, out.heightInPixel());
    const uint64_t at[] = {200, 210, 205};
    checkCrop(out, 1699, 239, [&](uint64_t x, uint64_t y, SRGB& want) {
      for (uint64_t p : at) {  // later marks paint over earlier ones
        if (x + 10 >= p && x < p + 10 && y + 10 >= p && y < p + 10) want = kMAGENTA;
        if (lines && (x + 10 == p || x == p + 10 || y + 10 == p || y == p + 10)) want = kYELLOW;
      }
    });
  }
  CImage2D out = tqacctest::InRAM(2, 2, tqacc::GRAY8);
  EXPECT_EQ("Points Vector is empty", ErrorOf(npoints(out, {}, {})));
  EXPECT_EQ("Longitude top-left out of range (real32/64 mismatch ?)", ErrorOf(npoints(out, {Point{-181, 0}}, {})));
  EXPECT_EQ(tqacc::GRAY8, out.info().type);
}

TEST_F(GeoMap, PointsNearTheEdgesAreCutOrSkipped) {
  const struct {
    const char* what;
    std::vector<Point> points;
    uint64_t enlarge;
  } cases[] = {
      {"margin 0: every square is cut", {Point{10, 46}, Point{11, 45}}, 0},
      {"the map's corners", {Point{-180, 90}, Point{180, -90}}, 5},
      {"east edge, skipped", {Point{180, 0}, Point{170, 0}}, 200},
      {"one point, margin 3", {Point{0, 0}}, 3},
  };
  for (const auto& c : cases) {
    CImage2D out;
    Result r(true);
    EXPECT_NO_REPORT(r = npoints(out, c.points, Enlarge(c.enlarge)));
    ASSERT_FALSE(r.isError()) << c.what << ": " << r.error().messageOnly();
    EXPECT_FALSE(out.isNIL()) << c.what;
  }
}

TEST_F(GeoMap, SideCopyGoesToTheWorkingFolder) {
  const std::string work = tqtest::TempDir() + "/work";
  std::filesystem::create_directories(work);
  Services().service<tqcore::CCSGlobals>().set<std::string>("working_dir", work);
  std::filesystem::remove(std::filesystem::current_path() / kSIDE_COPY);
  CImage2D out;
  ASSERT_FALSE(npoints(out, {Point{10, 46}}, Enlarge(20)).isError());
  ASSERT_EQ(1u, s_saved.size());
  EXPECT_EQ(work + "/" + kSIDE_COPY, s_saved[0]);
  EXPECT_EQ(std::to_string(out.widthInPixel()) + "x" + std::to_string(out.heightInPixel()),
            tqtest::ReadFile(work + "/" + kSIDE_COPY));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / kSIDE_COPY));
}

TEST_F(GeoMap, KeywordSavesTheFootprint) {
  auto& engine = Services().service<tqacc::CCSScriptingEngine>();
  auto handler = engine.keywordHandlerFor(TQ_FASTLET_GEOMAP_CREATEOVERLAY);
  ASSERT_FALSE(handler.isError());
  tqcore::CAbstractScript::KeywordHandler run = handler.get();
  const std::string file = tqtest::TempDir() + "/footprint.jpg";  // the test's saver writes "WxH"
  tqcore::CAbstractScript::Item item;
  item.strKeyword = TQ_FASTLET_GEOMAP_CREATEOVERLAY;
  item.vArguments = {"x0:float32=10", "y0:float32=46", "x1:float32=11", "y1:float32=45", "output_file:string=" + file};
  auto done = run(item);
  ASSERT_FALSE(done.isError()) << done.error().message();
  EXPECT_EQ(1u, item.uAction);
  EXPECT_EQ("1010x949", tqtest::ReadFile(file));
  // Without an output file the saver's error comes back and the item is not done.
  tqcore::CAbstractScript::Item noFile;
  noFile.vArguments = {"x0:float32=10", "y0:float32=46", "x1:float32=11", "y1:float32=45"};
  auto failed = run(noFile);
  EXPECT_TRUE(failed.isError());
  Ignore(std::move(failed));
  EXPECT_EQ(0u, noFile.uAction);
  // The operation's errors come back unchanged.
  tqcore::CAbstractScript::Item bad;
  bad.vArguments = {"x0:float32=190", "output_file:string=" + file};
  EXPECT_EQ("Longitude top-left out of range (real32/64 mismatch ?)", ErrorOf(run(bad)));
  tq_acc_plugin_teardown();
  EXPECT_EQ("Related fastlet not found", ErrorOf(run(item)));
  tq_acc_plugin_init();
}

}  // namespace
