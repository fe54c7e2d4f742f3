// The image keywords: images made, loaded, described, derived, converted, merged, previewed and
// unloaded by statements that hand them on by key.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_writer.h"
#include "acc_script_support.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"

namespace {

using tqacc::CImage2D;
using tqacctest::CScriptFixture;
using tqacctest::SScriptRun;

class ImageKeywords : public CScriptFixture {
 protected:
  tqacc::CCSImage2DRegistry& images() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DRegistry>();
  }
  // The image registered under key (NIL when none).
  CImage2D image(const std::string& key) {
    const uint32_t id = images().index(key);
    return 0 == id ? CImage2D() : images().item(id);
  }
  // Registers a buffer holding bytes under key.
  void addBuffer(const std::string& key, const void* bytes, size_t size) {
    auto& buffers = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
    tqcore::CHeapBuffer b = tqcore::CHeapBuffer::FromData(bytes, size, 16, tqcore::CCoreTrace::Empty(), __LINE__);
    const uint64_t id = buffers.itemAdd(b).get();
    ASSERT_FALSE(buffers.indexAdd(key, id).isError());
  }
  std::string sizeLine(const std::string& key, const char* prefix = " ") {
    const CImage2D im = image(key);
    char line[128];
    std::snprintf(line, sizeof line, "%s%ux%u %s (id=%x)\r\n", prefix, im.info().szWidthInPixel,
                  im.info().szHeightInPixel, tqacc::PixelTypeToString(im.info().type), im.id());
    return line;
  }
};

TEST_F(ImageKeywords, CreateLoadDescribeListAndUnload) {
  SScriptRun r = run(
      "tools.image.create @output#0:image=C filename:string=c.tgx w:uint64=5 h:uint64=4 pixel-type:string=REAL32\n"
      "tools.image.load @output#0:image=A file:string=c.tgx\n"
      "tools.image.info @input#0:image=A @output#0:buffer=I\n"
      "tools.image.info @input#0:image=C @output#0:buffer=I\n"
      "tools.image.create @output#0:image=D @input#0:buffer=I w:uint64=0 h:uint64=9 pixel-type:string=GRAY8\n"
      "tools.image.list");
  ASSERT_EQ("", r.error) << r.out << r.err;
  const std::string info = "          REAL32 W=5 H=4 DepthInBytes=4 SampleSizeInBits=32 (buffer-id=1)\r\n";
  EXPECT_EQ("Image created.\r\n" + sizeLine("C") + "Image c.tgx loaded.\r\n" + sizeLine("A") + info + info +
                "Image created.\r\n" + sizeLine("D"),
            r.terminal);
  EXPECT_TRUE(std::filesystem::exists(tqtest::TempDir() + "/c.tgx"));
  // The buffer holds the record itself; the image made from it has its size and type.
  auto& buffers = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
  const tqcore::CHeapBuffer& described = buffers.item(buffers.index("I"));
  ASSERT_EQ(25u, described.countInBytes());
  CImage2D::Info record;
  std::memcpy(&record, tqcore::CUnsafeBufferReader(described).unsafeBytePtrAt(0), sizeof(record));
  EXPECT_EQ(5u, record.szWidthInPixel);
  EXPECT_EQ(4u, record.szHeightInPixel);
  EXPECT_EQ(tqacc::REAL32, record.type);
  EXPECT_EQ(tqacc::REAL32, image("D").info().type);
  EXPECT_EQ(5u, image("D").info().szWidthInPixel);
  // The listing: every key after its id, in the registry's order.
  std::vector<std::string> listed = tqtest::RegexSplit(r.out, "\n");
  ASSERT_EQ(3u, listed.size()) << r.out;
  for (const std::string& line : listed) EXPECT_TRUE(tqtest::RegexMatch(line, "^[0-9a-f]{8} [ACD]$")) << line;

  EXPECT_EQ("Already registered", errorOf("tools.image.load @output#0:image=A file:string=c.tgx"));
  ASSERT_EQ("", errorOf("tools.image.unload @input#0:image=A"));
  EXPECT_TRUE(image("A").isNIL());
  EXPECT_EQ("No image in registry", errorOf("tools.image.unload @input#0:image=A"));
  r = run("tools.image.list");
  EXPECT_EQ(std::string::npos, r.out.find(" A\n"));
  EXPECT_EQ(2u, tqtest::RegexSplit(r.out, "\n").size());
}

TEST_F(ImageKeywords, RefusedStatementsAreErrorsNeverReports) {
  CImage2D::Info zeroWidth{};
  zeroWidth.szHeightInPixel = 3;
  zeroWidth.type = tqacc::GRAY8;
  CImage2D::Info badType{};
  badType.szWidthInPixel = badType.szHeightInPixel = 2;
  badType.type = static_cast<tqacc::PixelType>(99);
  CImage2D::Info layeredNoDepth{};
  layeredNoDepth.szWidthInPixel = layeredNoDepth.szHeightInPixel = 2;
  layeredNoDepth.type = tqacc::LYNU08;
  addBuffer("ZW", &zeroWidth, sizeof(zeroWidth));
  addBuffer("BT", &badType, sizeof(badType));
  addBuffer("LY", &layeredNoDepth, sizeof(layeredNoDepth));
  addBuffer("SHORT", &zeroWidth, 24);
  ASSERT_EQ("", errorOf("tools.image.create @output#0:image=X w:uint64=3 h:uint64=2 pixel-type:string=GRAY8"));
  const struct {
    const char* statement;
    const char* error;
  } cases[] = {
      {"tools.image.create w:uint64=4 h:uint64=4 pixel-type:string=GRAY9", "Invalid pixel type"},
      {"tools.image.create w:uint64=4 h:uint64=4 pixel-type:string=LYNU08", "Cannot create with that pixel-type"},
      {"tools.image.create w:uint64=4294967296 h:uint64=4 pixel-type:string=GRAY8", "Invalid image info"},
      {"tools.image.create @output#0:image=X w:uint64=4 h:uint64=4 pixel-type:string=GRAY8", "Already registered"},
      {"tools.image.create @output#0:image=Y", "No image info specified"},
      {"tools.image.create @output#0:image=Y @input#0:buffer=SHORT", "Empty buffer"},
      {"tools.image.create @output#0:image=Y @input#0:buffer=ZW", "Invalid image info"},
      {"tools.image.create @output#0:image=Y @input#0:buffer=BT", "Invalid image info"},
      {"tools.image.create @output#0:image=Y @input#0:buffer=LY", "Invalid image info"},
      {"tools.image.create @output#0:image=Y filename:string=y.xyz w:uint64=2 h:uint64=2 pixel-type:string=GRAY8",
       "Unsupported file format"},
      {"tools.image.convert @input#0:image=NONE pixel-type:string=GRAY9 filename:string=z.tgx", "Invalid pixel type"},
      {"tools.image.convert @input#0:image=X pixel-type:string=LYNF32 filename:string=z.tgx",
       "Cannot create with that pixel-type"},
      {"tools.image.convert @input#0:image=NONE pixel-type:string=GRAY8 filename:string=z.tgx",
       "No image in registry"},
      {"tools.image.load @output#0:image=Z", "Filename is an empty string"},
      {"tools.image.save @input#0:image=X", "Filename is an empty string"},
      {"tools.image.save @input#0:image=NONE file:string=s.tgx", "No image in registry"},
      {"tools.image.info @input#0:image=X", "Missing output"},
      {"tools.image.info @input#0:image=NONE @output#0:buffer=B", "No image in registry"},
      {"tools.image.unload @input#0:image=NONE", "No image in registry"},
      {"tools.image.merge", "No images to load"},
      {"tools.image.merge image_files:vector<string>=[a.tgx]", "No output filename specified"},
      {"tools.image.3d_to_hd @input#0:image=NONE", "No image in registry"},
      {"tools.image.load file", "Bad command syntax"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    tqtest::ClearReports();
    EXPECT_EQ(c.error, errorOf(c.statement));
    EXPECT_TRUE(tqtest::Reports().empty());
  }
  EXPECT_TRUE(image("Y").isNIL());
}

TEST_F(ImageKeywords, SubimagesShareTheirPixels) {
  ASSERT_EQ("", errorOf("tools.image.create @output#0:image=BIG w:uint64=100 h:uint64=100 pixel-type:string=GRAY8"));
  SScriptRun r = run("tools.image.subimage @input#0:image=BIG @output#0:image=S box:vec4f=[10,20,1000,5]");
  ASSERT_EQ("", r.error);
  EXPECT_EQ(sizeLine("S", "Subimage: "), r.terminal);
  const CImage2D sub = image("S");
  EXPECT_EQ(90u, sub.info().szWidthInPixel);
  EXPECT_EQ(5u, sub.info().szHeightInPixel);
  EXPECT_EQ(10u, sub.subImageX());
  EXPECT_EQ(20u, sub.subImageY());
  CImage2D writable = sub;
  tqacc::CImage2DWriter(writable).unsafeScanlineAt(1, 2)[0] = 77;
  EXPECT_EQ(77, tqacctest::ValueOf(tqacc::CImage2DPixelReader<tqacc::SPixelGray8>(image("BIG")).scanlineAt(11, 22))->btPx);
  // Negative components stand for the largest count: a width or height to the image's edge,
  // a start past it.
  ASSERT_EQ("", errorOf("tools.image.subimage @input#0:image=BIG @output#0:image=T box:vec4f=[95,98,-3,-0.5]"));
  EXPECT_EQ(5u, image("T").info().szWidthInPixel);
  EXPECT_EQ(2u, image("T").info().szHeightInPixel);
  const struct {
    const char* box;
    const char* error;
  } cases[] = {
      {"", "Invalid box"},
      {"box:vec4f=[0,0,0,0]", "Invalid box"},
      {"box:vec4f=[100,0,1,1]", "X coordinate overflow"},
      {"box:vec4f=[0,100,1,1]", "Y coordinate overflow"},
      {"box:vec4f=[-1,0,5,5]", "X coordinate overflow"},
      {"box:vec4f=[0,-7,5,5]", "Y coordinate overflow"},
      {"box:vec4f=[nan,0,5,5]", "X coordinate overflow"},
      {"box:vec4f=[1e30,0,5,5]", "X coordinate overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    EXPECT_EQ(c.error, errorOf(std::string("tools.image.subimage @input#0:image=BIG @output#0:image=U ") + c.box));
  }
  EXPECT_EQ("Input image not found", errorOf("tools.image.subimage @input#0:image=NO @output#0:image=U box:vec4f=[1,1,1,1]"));
  EXPECT_EQ("Already registered", errorOf("tools.image.subimage @input#0:image=BIG @output#0:image=S box:vec4f=[1,1,1,1]"));
  EXPECT_EQ("Already registered", errorOf("tools.image.crop @input#0:image=BIG @output#0:image=S"));
  EXPECT_EQ("Input image not found", errorOf("tools.image.crop @input#0:image=NO @output#0:image=U"));
  r = run("tools.image.crop @input#0:image=BIG @output#0:image=K shape:shape=[10,10,20,10,20,20,10,20,10,10]");
  ASSERT_EQ("", r.error) << r.err;
  EXPECT_EQ(sizeLine("K", "Cropped: "), r.terminal);
}

TEST_F(ImageKeywords, ConvertMergeAndSave) {
  ASSERT_EQ("", errorOf(
      "tools.image.create @output#0:image=A filename:string=b0.tgx w:uint64=6 h:uint64=5 pixel-type:string=REAL32\n"
      "tools.image.create @output#0:image=B filename:string=b1.tgx w:uint64=6 h:uint64=5 pixel-type:string=REAL32\n"
      "tools.image.convert @input#0:image=A pixel-type:string=REAL64 filename:string=a64.tgx\n"
      "tools.image.save @input#0:image=B file:string=saved.tgx"));
  const CImage2D converted = tqacctest::ValueOf(tqacc::CImage2DLoader::Load("a64.tgx", tqacc::CImage2DOptions()));
  EXPECT_EQ(tqacc::REAL64, converted.info().type);
  EXPECT_EQ(6u, converted.info().szWidthInPixel);
  EXPECT_TRUE(std::filesystem::exists("saved.tgx"));

  SScriptRun r = run("tools.image.merge output_file:string=m.tgx image_files:vector<string>=[b0.tgx,b1.tgx,b0.tgx]");
  ASSERT_EQ("", r.error);
  EXPECT_EQ("Saved.\r\n", r.terminal);
  const CImage2D merged = tqacctest::ValueOf(tqacc::CImage2DLoader::Load("m.tgx", tqacc::CImage2DOptions()));
  EXPECT_EQ(6u, merged.info().szWidthInPixel);
  EXPECT_EQ(12u, merged.info().uDepthInBytes);
  EXPECT_NE("", errorOf("tools.image.merge output_file:string=m2.tgx image_files:vector<string>=[b0.tgx,none.tgx]"));
  EXPECT_FALSE(std::filesystem::exists("m2.tgx"));
}

TEST_F(ImageKeywords, QuicklookScaleFactors) {
  ASSERT_EQ("", errorOf("tools.image.create @output#0:image=Q w:uint64=8 h:uint64=6 pixel-type:string=GRAY8"));
  const struct {
    const char* factor;
    const char* error;
  } refused[] = {
      {"scale-factor:float64=0.5", "ImageModel reported a failure"},
      {"scale-factor:float64=inf", "Invalid scale factor"},
      {"scale-factor:float64=-inf", "Invalid scale factor"},
      {"scale-factor:float64=-2", "Invalid scale factor"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.factor);
    tqtest::ClearReports();
    EXPECT_EQ(c.error, errorOf(std::string("tools.image.quicklook @input#0:image=Q ") + c.factor));
    EXPECT_TRUE(tqtest::Reports().empty());
  }
  EXPECT_EQ("No image in registry", errorOf("tools.image.quicklook @input#0:image=NONE"));
  SScriptRun r = run("tools.image.quicklook @input#0:image=Q");
  ASSERT_EQ("", r.error);
  EXPECT_NE(std::string::npos, r.terminal.find("[QUICKLOOK]: Processing...|"));
  CImage2D quicklook = tqacctest::ValueOf(tqacc::CImage2DLoader::Load("quicklook.tgx", tqacc::CImage2DOptions()));
  EXPECT_EQ(8u, quicklook.info().szWidthInPixel);
  // The saver never overwrites a raster.
  EXPECT_EQ("File exists", errorOf("tools.image.quicklook @input#0:image=Q"));
  std::filesystem::remove("quicklook.tgx");
  std::filesystem::remove("quicklook.tgx.info");
  ASSERT_EQ("", errorOf("tools.image.quicklook @input#0:image=Q scale-factor:float64=2"));
  quicklook = tqacctest::ValueOf(tqacc::CImage2DLoader::Load("quicklook.tgx", tqacc::CImage2DOptions()));
  EXPECT_EQ(4u, quicklook.info().szWidthInPixel);
  EXPECT_EQ(3u, quicklook.info().szHeightInPixel);
}

}  // namespace
