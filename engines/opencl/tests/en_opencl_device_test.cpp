// One OpenCL device: its property set, the figures read from it (checked against clinfo), the
// score formula, the context made on first need, and the lookups that are bug reports.
#include <cinttypes>

#include "acc_accelerator_abstract.h"
#include "acc_image2d.h"
#include "core_buffer.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "en_opencl_impl_accelerator.h"
#include "en_opencl_test.h"

namespace {

using enopencltest::CServiceFixture;

TEST(EnOpenclPerformanceIndex, WeighsClockByKindThenWorkItemsAndUnits) {
  const struct {
    const char* what;
    bool gpu;
    uint8_t hum;
    uint32_t clk, cu;
    uint64_t x, y, z, wg;
    uint32_t index;
  } cases[] = {
      {"discrete GPU", true, 0, 1500, 30, 1024, 1024, 64, 1024, 150032},
      {"integrated GPU", true, 1, 1100, 24, 256, 256, 256, 256, 11027},
      {"CPU", false, 1, 3000, 8, 8192, 8192, 8192, 8192, 3011},
      {"CPU without unified memory", false, 0, 3000, 8, 8192, 8192, 8192, 8192, 3011},
      {"work-group size 0 divides by 1", false, 1, 10, 2, 5, 6, 7, 0, 30},
      {"unsigned integer divisions", false, 0, 0, 0, 7, 7, 7, 4, 3},
      {"all zero", false, 0, 0, 0, 0, 0, 0, 0, 0},
      {"modulo 2^32", true, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 1, uint32_t(uint64_t(0xFFFFFFFFu) * 100)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.index, tq_en_opencl::PerformanceIndex(c.gpu, c.hum, c.clk, c.cu, c.x, c.y, c.z, c.wg)) << c.what;
}

// Value of a clinfo --raw line "  CL_DEVICE_<KEY>   <value>" of the first device.
std::string ClinfoRaw(const std::string& raw, const std::string& key) {
  std::vector<std::string> g;
  if (!tqtest::RegexSearch(raw, "\\n[^\\n]*" + key + "[ \\t]+([^\\n]*)", &g)) return {};
  return g[1];
}

class EnOpenclDevice : public CServiceFixture {
 protected:
  void SetUp() override {
    CServiceFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<std::string> names;
    ASSERT_TRUE(service().acceleratorNames(names));
    pAcc = dynamic_cast<tq_en_opencl::CAccelerator_Impl*>(service().accelerator(names[0]));
    ASSERT_NE(nullptr, pAcc);
  }
  tq_en_opencl::CAccelerator_Impl* pAcc = nullptr;
};

TEST_F(EnOpenclDevice, FiguresAgreeWithClinfo) {
  auto raw = tqtest::RunProcess({"clinfo", "--raw"});
  if (0 != raw.exitCode) GTEST_SKIP() << "clinfo is not available";
  const std::string mem = ClinfoRaw(raw.out, "CL_DEVICE_GLOBAL_MEM_SIZE");
  ASSERT_FALSE(mem.empty());
  EXPECT_EQ(std::stoull(mem), pAcc->memorySize());
  const std::string type = ClinfoRaw(raw.out, "CL_DEVICE_TYPE");
  EXPECT_EQ(type.find("CL_DEVICE_TYPE_GPU") != std::string::npos && type.find('|') == std::string::npos, pAcc->isGPU())
      << type;
  EXPECT_EQ(ClinfoRaw(raw.out, "CL_DEVICE_NAME"), pAcc->deviceName());
  EXPECT_EQ("OpenCL", pAcc->type());
  EXPECT_TRUE(pAcc->reserved03().empty());
}

TEST_F(EnOpenclDevice, PropertySetHoldsTheTypedKeysTheCallersRead) {
  tqcore::CProperties pro;
  ASSERT_FALSE(tqcore::PSet<std::string>(pro, "STALE", "x").isError());
  pAcc->properties(pro);
  EXPECT_FALSE(pro.contains("STALE"));
  // 64-bit numbers, 32-bit numbers and the 8-bit flag, read as the configuration panel reads them.
  for (const char* key : {"TYPE", "GLOBAL_MEM_SIZE", "MAX_WORK_GROUP_SIZE", "MAX_WORK_ITEM_SIZE_X", "MAX_WORK_ITEM_SIZE_Y",
                          "MAX_WORK_ITEM_SIZE_Z", "IMAGE2D_MAX_WIDTH", "IMAGE2D_MAX_HEIGHT", "IMAGE3D_MAX_WIDTH",
                          "IMAGE3D_MAX_HEIGHT", "IMAGE3D_MAX_DEPTH"}) {
    ASSERT_TRUE(pro.contains(key)) << key;
    EXPECT_NE(0u, tqcore::PGet<uint64_t>(pro, key, 0)) << key;
  }
  for (const char* key : {"MAX_COMPUTE_UNITS", "MAX_CLOCK_FREQUENCY", "ADDRESS_BITS", "VENDOR_ID"}) {
    ASSERT_TRUE(pro.contains(key)) << key;
    EXPECT_EQ(0u, tqcore::PGet<uint64_t>(pro, key, 0)) << key << " is not 64-bit";
  }
  EXPECT_TRUE(pro.contains("HOST_UNIFIED_MEMORY"));
  EXPECT_EQ(1u, tqcore::PGet<uint8_t>(pro, "AVAILABLE", 0));
  EXPECT_EQ(pAcc->deviceName(), tqcore::PGet<std::string>(pro, "NAME", ""));
  // The device's version and the driver's version are separate keys.
  const std::string version = tqcore::PGet<std::string>(pro, "VERSION", "");
  EXPECT_EQ(0u, version.rfind("OpenCL ", 0)) << version;
  EXPECT_TRUE(pro.contains("DRIVER_VERSION"));
  // The triple is recorded only under its three keys.
  EXPECT_FALSE(pro.contains("MAX_WORK_ITEM_SIZES"));
  // The score is the formula over those keys, and stays the same.
  const uint32_t expected = tq_en_opencl::PerformanceIndex(
      pAcc->isGPU(), tqcore::PGet<uint8_t>(pro, "HOST_UNIFIED_MEMORY", 0),
      tqcore::PGet<uint32_t>(pro, "MAX_CLOCK_FREQUENCY", 0), tqcore::PGet<uint32_t>(pro, "MAX_COMPUTE_UNITS", 0),
      tqcore::PGet<uint64_t>(pro, "MAX_WORK_ITEM_SIZE_X", 0), tqcore::PGet<uint64_t>(pro, "MAX_WORK_ITEM_SIZE_Y", 0),
      tqcore::PGet<uint64_t>(pro, "MAX_WORK_ITEM_SIZE_Z", 0), tqcore::PGet<uint64_t>(pro, "MAX_WORK_GROUP_SIZE", 0));
  EXPECT_EQ(int32_t(expected), pAcc->performanceIndex());
  EXPECT_EQ(int32_t(expected), pAcc->performanceIndex());
}

TEST_F(EnOpenclDevice, ContextAndQueueAreMadeOnFirstNeed) {
  EXPECT_TRUE(pAcc->m_CheckCreateContextAndQueue());
  EXPECT_TRUE(pAcc->m_CheckCreateContextAndQueue());
  EXPECT_FALSE(pAcc->reserved38());
  EXPECT_FALSE(pAcc->reserved39());
}

TEST_F(EnOpenclDevice, LookupsThatAreNotProvidedAreBugReports) {
  EXPECT_REPORT_COND(pAcc->taskByID(1), "EXPLICIT ABORT", "true");
  tqcore::CBuffer buffer;
  EXPECT_REPORT_COND(pAcc->memFrom(buffer), "No buffer", "0 == m_mapBuf.count(obj.id())");
  tqacc::CImage2D image;
  EXPECT_REPORT_COND(pAcc->memFrom(image), "No image 2D", "0 == m_mapI2D.count(obj.id())");
}

}  // namespace
