// The OpenCL service: status-code names, detection on the machine's OpenCL installation (checked
// against clinfo), the stable name list, lookup and teardown.
#include <sstream>

#include "acc_accelerator_abstract.h"
#include "core_service_manager.h"
#include "en_opencl_test.h"

namespace {

using enopencltest::CServiceFixture;

TEST(EnOpenclErrorName, NamesEveryCodeTheHeadersDefine) {
  const struct {
    int32_t code;
    const char* name;
  } cases[] = {
      {0, "CL_SUCCESS"},
      {-1, "CL_DEVICE_NOT_FOUND"},
      {-2, "CL_DEVICE_NOT_AVAILABLE"},
      {-5, "CL_OUT_OF_RESOURCES"},
      {-11, "CL_BUILD_PROGRAM_FAILURE"},
      {-19, "CL_KERNEL_ARG_INFO_NOT_AVAILABLE"},
      {-30, "CL_INVALID_VALUE"},
      {-36, "CL_INVALID_COMMAND_QUEUE"},
      {-46, "CL_INVALID_KERNEL_NAME"},
      {-54, "CL_INVALID_WORK_GROUP_SIZE"},
      {-72, "CL_MAX_SIZE_RESTRICTION_EXCEEDED"},
      {-20, "Unknown OpenCL error"},
      {-29, "Unknown OpenCL error"},
      {-73, "Unknown OpenCL error"},
      {5, "Unknown OpenCL error"},
      {-1000, "Unknown OpenCL error"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.name, tq_en_opencl::ErrorName(c.code)) << c.code;
  // The names agree with the headers' values where the 1.2 headers define them.
  EXPECT_STREQ("CL_INVALID_VALUE", tq_en_opencl::ErrorName(CL_INVALID_VALUE));
  EXPECT_STREQ("CL_INVALID_DEVICE_PARTITION_COUNT", tq_en_opencl::ErrorName(CL_INVALID_DEVICE_PARTITION_COUNT));
  EXPECT_STREQ("CL_INVALID_PROPERTY", tq_en_opencl::ErrorName(CL_INVALID_PROPERTY));
}

TEST_F(CServiceFixture, RegisteredUnderItsTypeAndGoneAfterTeardown) {
  auto& csm = tqcore::CCoreServiceManager::GetInstance();
  ASSERT_TRUE(csm.exists("tqacc::COpenCL"));
  EXPECT_EQ(&service(), &csm.service<tqacc::COpenCL>());
  EXPECT_FALSE(service().reserved02());
  tq_acc_plugin_teardown();
  EXPECT_EQ(nullptr, tq_en_opencl::gpOpenCL);
  EXPECT_FALSE(csm.exists("tqacc::COpenCL"));
  tq_acc_plugin_teardown();  // a second teardown finds nothing to do
  tq_acc_plugin_init();      // and the fixture's teardown has a service again
  EXPECT_TRUE(csm.exists("tqacc::COpenCL"));
}

TEST_F(CServiceFixture, ListsEveryDeviceClinfoShowsWithOrdinalNames) {
  auto listed = tqtest::RunProcess({"clinfo", "-l"});
  if (0 != listed.exitCode) GTEST_SKIP() << "clinfo is not available";
  // "Platform #N: <name>" then " `-- Device #M: <name>" (or "+--") per device.
  std::vector<std::string> expected;
  std::istringstream lines(listed.out);
  std::string line, platform;
  while (std::getline(lines, line)) {
    std::vector<std::string> g;
    if (tqtest::RegexSearch(line, "^Platform #[0-9]+: (.*)$", &g)) platform = g[1];
    else if (tqtest::RegexSearch(line, "Device #[0-9]+: (.*)$", &g))
      expected.push_back(std::to_string(expected.size() + 1) + "/" + platform + "/" + g[1]);
  }
  std::vector<std::string> names;
  ASSERT_TRUE(service().acceleratorNames(names));
  EXPECT_EQ(expected, names);
  EXPECT_EQ(expected.size(), service().acceleratorCount());
  // A second call appends again, in the same order.
  ASSERT_TRUE(service().acceleratorNames(names));
  ASSERT_EQ(2 * expected.size(), names.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(names[i], names[i + expected.size()]);
  for (const auto& name : expected) {
    tqacc::CAbstractAccelerator* pAcc = service().accelerator(name);
    ASSERT_NE(nullptr, pAcc);
    EXPECT_EQ(name, pAcc->name());
    EXPECT_EQ("OpenCL", pAcc->type());
  }
}

TEST_F(CServiceFixture, UnknownNameIsABugReport) {
  EXPECT_REPORT_COND(service().accelerator("0/none/none"), "Invalid name", "0 == m_mapAcc.count(strName)");
}

TEST_F(CServiceFixture, MonitorWithNothingQueuedReturns) {
  EXPECT_NO_REPORT(service().monitor());
}

TEST_F(CServiceFixture, EnumerationOfTheFrameworkSeesEveryAccelerator) {
  std::vector<tqacc::AcceleratorSummary> summary;
  tqacc::EnumerateAccelerators(summary);
  EXPECT_EQ(service().acceleratorCount(), summary.size());
}

}  // namespace
