// Programs, kernels and jobs on the device: a kernel over a million floats against numpy, build
// errors, program ids and build options, argument misuse, the job runner's order, skipped ids,
// failures that end a job and commands that end with an error status.
#include <cstring>
#include <fstream>
#include <memory>

#include "acc_image2d_support.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_type_system.h"
#include "en_opencl_impl_accelerator_program.h"
#include "en_opencl_impl_accelerator_task.h"
#include "en_opencl_test.h"

namespace {

using enopencltest::CDeviceFixture;
using tqacctest::ErrorOf;
using tqacctest::ValueOf;

tqacc::CCSCoreBufferRegistry& Buffers() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSCoreBufferRegistry>();
}

// A registered heap buffer of n bytes; the registry's own copy is the one the tasks use.
// A result whose error is not needed.
template <typename T>
void Ignore(tqcore::CExpected<T>&& result) {
  if (result.isError()) (void)result.error();
}

tqcore::CBuffer& Registered(uint64_t n) {
  tqcore::CHeapBuffer buffer(n, 64);
  const uint64_t id = ValueOf(Buffers().itemAdd(buffer));
  return Buffers().item(id);
}

unsigned char* Bytes(tqcore::CBuffer& buffer) { return tqcore::CUnsafeBufferWriter(buffer).unsafeBytePtrAt(0); }

constexpr const char* kAFFINE =
    "__kernel void affine(__global const float* x, __global float* y, const float a, const float b) {\n"
    "  size_t i = get_global_id(0);\n"
    "  y[i] = a * x[i] + b;\n"
    "}\n";

class EnOpenclJob : public CDeviceFixture {
 protected:
  void TearDown() override {
    for (uint64_t id : m_registered) Ignore(Buffers().itemRemove(id));
    CDeviceFixture::TearDown();
  }
  tqcore::CBuffer& buffer(uint64_t n) {
    tqcore::CBuffer& b = Registered(n);
    m_registered.push_back(b.id());
    return b;
  }
  std::unique_ptr<tqacc::CAcceleratorProgram> program(const char* source, const tqcore::CProperties& options = {}) {
    auto made = pAcc->gpuCreateProgram(source, "OpenCL", options);
    if (made.isError()) {
      ADD_FAILURE() << made.error().messageOnly();
      return nullptr;
    }
    return std::unique_ptr<tqacc::CAcceleratorProgram>(made.get());
  }
  std::vector<uint64_t> m_registered;
};

TEST_F(EnOpenclJob, KernelOverAMillionFloatsMatchesNumpy) {
  constexpr uint64_t kN = 1000000;
  tqcore::CBuffer& x = buffer(kN * sizeof(float));
  tqcore::CBuffer& y = buffer(kN * sizeof(float));
  auto* px = reinterpret_cast<float*>(Bytes(x));
  for (uint64_t i = 0; i < kN; ++i) px[i] = float(int64_t(i % 9973) - 4000) * 0.37f + float(i) * 1e-3f;
  std::memset(Bytes(y), 0, kN * sizeof(float));
  auto prg = program(kAFFINE);
  ASSERT_NE(nullptr, prg);
  EXPECT_EQ(1u, prg->id());
  EXPECT_TRUE(prg->hasKernels());

  tqacc::CAcceleratorJob job;
  bool started = false, completed = false;
  job.onStart([&] { started = true; });
  job.onCompletion([&] { completed = true; });
  job.addTask(pAcc->gpuPutBuffer(x));
  EXPECT_EQ(0u, pAcc->gpuPutEmptyBuffer(y));
  job.addTask(0);  // the empty put's id: skipped
  const float a = 2.0f, b = 1.0f;
  job.addTask(pAcc->gpuPutCustomTask([&] {
    prg->setArgument("affine", 0, x);
    prg->setArgument("affine", 1, y);
    prg->setArgument("affine", 2, "float32", &a, sizeof(a));
    prg->setArgument("affine", 3, "float32", &b, sizeof(b));
  }));
  tqacc::SKernelRange range{};
  range.szDimensions = 1;
  range.szGlobalSize[0] = kN;
  job.addTask(pAcc->gpuPutProgram(*prg, "affine", range));
  job.addTask(pAcc->gpuGetBuffer(y));
  for (uint32_t id : job.tasks()) EXPECT_TRUE(0 == id || id <= 4u) << "task ids start at 1";
  ASSERT_TRUE(ValueOf(pAcc->gpuRunJob(job)));
  EXPECT_EQ(1u, pAcc->pendingJobs());
  EXPECT_FALSE(completed) << "nothing runs before monitor";
  service().monitor();
  EXPECT_TRUE(started);
  EXPECT_TRUE(completed);
  EXPECT_EQ(0u, pAcc->pendingJobs());
  EXPECT_EQ(tqacc::CAcceleratorJob::kNEW, job.status()) << "the caller's job is not the one that ran";

  const std::string dir = tqtest::TempDir();
  {
    std::ofstream out(dir + "/x.bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(px), kN * sizeof(float));
  }
  auto oracle = tqtest::RunProcess(
      {"/usr/bin/python3", "-c",
       "import numpy as np,sys; x=np.fromfile(sys.argv[1],dtype=np.float32); "
       "(np.float32(2)*x+np.float32(1)).astype(np.float32).tofile(sys.argv[2])",
       dir + "/x.bin", dir + "/y.bin"});
  ASSERT_EQ(0, oracle.exitCode) << oracle.err;
  const std::string expected = tqtest::ReadFile(dir + "/y.bin");
  ASSERT_EQ(kN * sizeof(float), expected.size());
  EXPECT_EQ(0, std::memcmp(expected.data(), Bytes(y), expected.size()));
  for (tqcore::CBuffer* pb : {&x, &y}) EXPECT_TRUE(ValueOf(pAcc->gpuReleaseMem(*pb)));
}

TEST_F(EnOpenclJob, ProgramsAreNumberedAndBuildErrorsCarryTheLog) {
  auto first = program(kAFFINE);
  auto broken = pAcc->gpuCreateProgram("__kernel void f(__global int* p) { p[0] = undeclared_name + ; }", "OpenCL", {});
  ASSERT_TRUE(broken.isError());
  const std::string log = broken.error().messageOnly();
  EXPECT_NE(std::string::npos, log.find("error")) << log;
  EXPECT_NE(std::string::npos, log.find("undeclared_name")) << log;
  auto second = program(kAFFINE);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(1u, first->id());
  EXPECT_EQ(2u, second->id()) << "a failed build uses up no id";
  EXPECT_EQ("Not implemented", ErrorOf(pAcc->gpuReleaseProgram(first.get())));
}

TEST_F(EnOpenclJob, BuildOptionsAreTheKeysJoinedByABlank) {
  tqcore::CProperties options;
  ASSERT_FALSE(tqcore::PSet<uint32_t>(options, "-DSCALE=3", 0).isError());
  ASSERT_FALSE(tqcore::PSet<std::string>(options, "-DSHIFT=4", "ignored").isError());
  auto prg = program(
      "__kernel void k(__global int* p) { p[get_global_id(0)] = SCALE * (int)get_global_id(0) + SHIFT; }", options);
  ASSERT_NE(nullptr, prg);
  tqcore::CBuffer& out = buffer(16 * sizeof(int));
  EXPECT_EQ(0u, pAcc->gpuPutEmptyBuffer(out));
  prg->setArgument("k", 0, out);
  tqacc::SKernelRange range{};
  range.szDimensions = 1;
  range.szGlobalSize[0] = 16;
  range.szLocalSize[0] = 4;  // given local sizes are passed on
  tqacc::CAcceleratorJob job;
  job.addTask(pAcc->gpuPutProgram(*prg, "k", range));
  job.addTask(pAcc->gpuGetBuffer(out));
  ASSERT_TRUE(ValueOf(pAcc->gpuRunJob(job)));
  pAcc->monitor();
  const auto* p = reinterpret_cast<const int*>(Bytes(out));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(3 * i + 4, p[i]) << i;
  // Without the options the same source does not build.
  EXPECT_NE("", ErrorOf(pAcc->gpuCreateProgram("__kernel void k(__global int* p) { p[0] = SCALE; }", "OpenCL", {})));
}

TEST_F(EnOpenclJob, ProgramMisuseIsABugReportAndArgumentFailuresAreOnlyLogged) {
  auto empty = program("int twice(int v) { return 2 * v; }");
  ASSERT_NE(nullptr, empty);
  EXPECT_FALSE(empty->hasKernels());
  EXPECT_EQ(0u, empty->reserved04());
  auto* pEmpty = dynamic_cast<tq_en_opencl::CAcceleratorProgram_Impl*>(empty.get());
  ASSERT_NE(nullptr, pEmpty);
  EXPECT_REPORT_COND(pEmpty->kernelByName("k"), "No kernel", "0 == m_mapKernels.count(strName)");

  auto prg = program(kAFFINE);
  ASSERT_NE(nullptr, prg);
  const float v = 1;
  EXPECT_REPORT_COND(prg->setArgument("affine", 2, tqcore::GetPublicTypeName<tqcore::CBuffer>(), &v, sizeof(v)),
                     "Bad type", "t == tqcore::CTypes::Type<tqcore::CBuffer>()");
  EXPECT_REPORT_COND(prg->setArgument("", 2, "float32", &v, sizeof(v)), "Kernel name is empty", "strKernel.empty()");
  EXPECT_REPORT_COND(prg->setArgument("affine", 2, "float32", nullptr, 4), "Data pointer is NULL", "nullptr == pData");
  tqcore::CBuffer nil;
  EXPECT_REPORT_COND(prg->setArgument("affine", 0, nil), "Buffer is NIL", "buffer.isNIL()");
  // Any other type name passes; a wrong size or index only logs the OpenCL code.
  EXPECT_NO_REPORT(prg->setArgument("affine", 2, "not-a-registered-type", &v, sizeof(v)));
  EXPECT_NO_REPORT(prg->setArgument("affine", 2, "float32", &v, 1));
  EXPECT_NO_REPORT(prg->setArgument("affine", 9, "float32", &v, sizeof(v)));
  tqacc::SKernelRange range{};
  range.szDimensions = 1;
  range.szGlobalSize[0] = 1;
  EXPECT_REPORT_COND(pAcc->gpuPutProgram(*prg, "missing", range), "No kernel", "0 == m_mapKernels.count(strName)");
  EXPECT_REPORT_COND(pAcc->gpuPutProgram(*prg, "", range), "Kernel name is empty", "strKN.empty()");
}

TEST_F(EnOpenclJob, JobsRunOneAMonitorOldestFirst) {
  std::vector<int> order;
  tqacc::CAcceleratorJob first, second;
  first.addTask(pAcc->gpuPutCustomTask([&] { order.push_back(1); }));
  second.addTask(pAcc->gpuPutCustomTask([&] { order.push_back(2); }));
  second.addTask(pAcc->gpuPutCustomTask({}));  // an empty function only waits
  int completions = 0;
  first.onCompletion([&] { ++completions; });
  second.onCompletion([&] { ++completions; });
  ASSERT_TRUE(ValueOf(pAcc->gpuRunJob(first)));
  ASSERT_TRUE(ValueOf(pAcc->gpuRunJob(second)));
  pAcc->monitor();
  EXPECT_EQ(std::vector<int>{1}, order);
  EXPECT_EQ(1, completions);
  pAcc->monitor();
  EXPECT_EQ((std::vector<int>{1, 2}), order);
  EXPECT_EQ(2, completions);
  pAcc->monitor();  // nothing queued
  EXPECT_EQ(2, completions);
  tqacc::CAcceleratorJob empty;
  EXPECT_EQ("Empty job", ErrorOf(pAcc->gpuRunJob(empty)));
  // Ids that name no task (0 included) are skipped.
  tqacc::CAcceleratorJob unknown;
  unknown.addTask(0);
  unknown.addTask(12345);
  unknown.onCompletion([&] { ++completions; });
  ASSERT_TRUE(ValueOf(pAcc->gpuRunJob(unknown)));
  pAcc->monitor();
  EXPECT_EQ(3, completions);
}

TEST_F(EnOpenclJob, ATaskThatFailsToStartEndsTheJobWhichStillCompletes) {
  tqcore::CHeapBuffer unregistered(64, 16);
  unregistered.setID(0x7FFFFFFF);  // not an id of the registry
  bool ranAfter = false, completed = false;
  tqacc::CAcceleratorJob job;
  job.addTask(pAcc->gpuPutCustomTask({}));
  job.addTask(pAcc->gpuPutBuffer(unregistered));
  job.addTask(pAcc->gpuPutCustomTask([&] { ranAfter = true; }));
  job.onCompletion([&] { completed = true; });
  ASSERT_TRUE(ValueOf(pAcc->gpuRunJob(job)));
  pAcc->monitor();
  EXPECT_FALSE(ranAfter) << "tasks after the failure do not run";
  EXPECT_TRUE(completed);
  EXPECT_EQ(0u, pAcc->pendingJobs());
}

// A task whose command ends with an error status, as a device reports a failed command.
class CFailingCommand : public tq_en_opencl::CAcceleratorTask_Impl {
 public:
  explicit CFailingCommand(cl_context context) : m_context(context) {}
  tqcore::CExpected<bool> run(const std::vector<tqacc::CAcceleratorTask*>&) override {
    cl_int rc = CL_SUCCESS;
    m_event = clCreateUserEvent(m_context, &rc);
    if (CL_SUCCESS == rc) clSetUserEventStatus(m_event, -5);
    return true;
  }
  std::string name() const override { return "Failing"; }

 private:
  cl_context m_context;
};

TEST_F(EnOpenclJob, ACommandEndingWithAnErrorStatusEndsEveryWait) {
  ASSERT_TRUE(pAcc->m_CheckCreateContextAndQueue());
  for (bool last : {false, true}) {
    auto* pFailing = new CFailingCommand(pAcc->context());
    const uint32_t failing = pAcc->m_TaskStore(pFailing);
    bool customRan = false, completed = false;
    tqacc::CAcceleratorJob job;
    if (last) {
      job.addTask(pAcc->gpuPutCustomTask([&] { customRan = true; }));
      job.addTask(failing);  // the final wait
    } else {
      job.addTask(failing);
      job.addTask(pAcc->gpuPutCustomTask([&] { customRan = true; }));  // the custom task's wait
    }
    job.onCompletion([&] { completed = true; });
    ASSERT_TRUE(ValueOf(pAcc->gpuRunJob(job)));
    pAcc->monitor();
    EXPECT_TRUE(customRan) << last;
    EXPECT_TRUE(completed) << last;
    EXPECT_TRUE(pFailing->hasFailed()) << last;
    EXPECT_TRUE(pFailing->isCompleted()) << "finished, failed: " << last;
  }
}

TEST_F(EnOpenclJob, EventStatusNames) {
  const struct {
    cl_int status;
    const char* name;
  } cases[] = {{CL_COMPLETE, "COMPLETE"}, {CL_RUNNING, "RUNNING"}, {CL_SUBMITTED, "SUBMITTED"},
               {CL_QUEUED, "QUEUED"},     {-5, "UNKNOWN"},         {4, "UNKNOWN"}};
  for (const auto& c : cases) EXPECT_STREQ(c.name, tq_en_opencl::EventStatusName(c.status)) << c.status;
}

TEST_F(EnOpenclJob, GreyImageCopiedByAKernelComesBack) {
  auto& images = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DRegistry>();
  tqacc::CImage2D in = tqacctest::InRAM(16, 8, tqacc::GRAY8);
  tqacc::CImage2D out = tqacctest::InRAM(16, 8, tqacc::GRAY8);
  {
    tqacc::CImage2DWriter writer(in);
    for (uint64_t y = 0; y < 8; ++y) {
      unsigned char* row = ValueOf(writer.scanlineAt(0, y));
      for (uint64_t x = 0; x < 16; ++x) row[x] = static_cast<unsigned char>(x * 13 + y * 7);
    }
  }
  const uint32_t idIn = ValueOf(images.itemAdd(in));
  const uint32_t idOut = ValueOf(images.itemAdd(out));
  tqacc::CImage2D regIn = images.item(idIn);
  tqacc::CImage2D regOut = images.item(idOut);
  const uint32_t put = pAcc->gpuPutImage(regIn);
  if (0 == put) {
    Ignore(images.itemRemove(idIn));
    Ignore(images.itemRemove(idOut));
    GTEST_SKIP() << "the device refuses the grey image format";
  }
  EXPECT_EQ(0u, pAcc->gpuPutEmptyImage(regOut));
  auto prg = program(
      "__kernel void copy(__read_only image2d_t src, __write_only image2d_t dst) {\n"
      "  int2 p = (int2)(get_global_id(0), get_global_id(1));\n"
      "  write_imageui(dst, p, read_imageui(src, p));\n"
      "}\n");
  ASSERT_NE(nullptr, prg);
  prg->setArgument("copy", 0, regIn);
  prg->setArgument("copy", 1, regOut);
  tqacc::SKernelRange range{};
  range.szDimensions = 2;
  range.szGlobalSize[0] = 16;
  range.szGlobalSize[1] = 8;
  tqacc::CAcceleratorJob job;
  job.addTask(put);
  job.addTask(pAcc->gpuPutProgram(*prg, "copy", range));
  job.addTask(pAcc->gpuGetImage(regOut));
  ASSERT_TRUE(ValueOf(pAcc->gpuRunJob(job)));
  pAcc->monitor();
  tqacc::CImage2DReader a(regIn), b(regOut);
  for (uint64_t y = 0; y < 8; ++y)
    EXPECT_EQ(0, std::memcmp(ValueOf(a.scanlineAt(0, y)), ValueOf(b.scanlineAt(0, y)), 16)) << y;
  EXPECT_TRUE(ValueOf(pAcc->gpuReleaseMem(regIn)));
  EXPECT_TRUE(ValueOf(pAcc->gpuReleaseMem(regOut)));
  Ignore(images.itemRemove(idIn));
  Ignore(images.itemRemove(idOut));
}

}  // namespace
