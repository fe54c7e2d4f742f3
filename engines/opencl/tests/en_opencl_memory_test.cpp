// Device memory objects: the misuse reports, the release errors, the ids of mapped buffers, the
// map/unmap states of the caller's buffer and the image formats.
#include <cstring>

#include "acc_image2d_support.h"
#include "acc_image3d.h"
#include "acc_service_registry_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_writer.h"
#include "core_service_manager.h"
#include "en_opencl_test.h"

namespace {

using enopencltest::CDeviceFixture;

class EnOpenclMemory : public CDeviceFixture {};

TEST_F(EnOpenclMemory, MisuseIsABugReport) {
  tqcore::CHeapBuffer noId(64, 16);
  EXPECT_REPORT_COND(pAcc->gpuPutBuffer(noId), "Invalid ID", "buf.id() == tqcore::CBuffer::kINVALID_ID");
  EXPECT_REPORT_COND(pAcc->gpuPutEmptyBuffer(noId), "Invalid ID", "buf.id() == tqcore::CBuffer::kINVALID_ID");
  EXPECT_REPORT_COND(pAcc->gpuGetBuffer(noId), "Invalid ID", "buf.id() == tqcore::CBuffer::kINVALID_ID");
  tqcore::CBuffer empty;
  empty.setID(5);
  EXPECT_REPORT_COND(pAcc->gpuPutEmptyBuffer(empty), "Buffer capacity cannot be 0", "0 == buf.capacityInBytes()");
  EXPECT_REPORT_COND(pAcc->gpuMapBuffer(64, 0, noId), "Output buffer shall be NIL", "!bufout.isNIL()");
  tqcore::CBuffer nil;
  EXPECT_REPORT_COND(pAcc->gpuMapBuffer(0, 0, nil), "Allocation size shall not be 0", "0 == szSizeInBytes");
  tqacc::CImage2D image = tqacctest::InRAM(4, 4, tqacc::GRAY8);
  EXPECT_REPORT_COND(pAcc->gpuPutImage(image), "Invalid ID", "img.id() == tqacc::CImage2D::kINVALID_ID");
  EXPECT_REPORT_COND(pAcc->gpuPutEmptyImage(image), "Invalid ID", "img.id() == tqacc::CImage2D::kINVALID_ID");
  EXPECT_REPORT_COND(pAcc->gpuGetImage(image), "Invalid ID", "img.id() == tqacc::CImage2D::kINVALID_ID");
  unsigned char bytes[8] = {};
  tqcore::CBuffer unknown = tqcore::CBuffer::AssumeMutableInside(bytes, sizeof(bytes), 0);
  unknown.setID(999);
  EXPECT_REPORT_COND(pAcc->gpuUnmapBuffer(unknown), "Buffer not in map", "0 == m_mapBuf.count(buf.id())");
  EXPECT_REPORT_COND(pAcc->m_TaskStore(nullptr), "Task pointer is NULL", "nullptr == pTask");
}

TEST_F(EnOpenclMemory, ReleaseOfAnIdNotInItsMapIsAnError) {
  tqcore::CHeapBuffer buffer(64, 16);
  buffer.setID(41);
  tqacc::CImage2D image = tqacctest::InRAM(4, 4, tqacc::GRAY8);
  image.setID(41);
  tqacc::CImage3D stack;
  EXPECT_EQ("Buffer not in map", tqacctest::ErrorOf(pAcc->gpuReleaseMem(buffer)));
  EXPECT_EQ("Image2d not in map", tqacctest::ErrorOf(pAcc->gpuReleaseMem(image)));
  EXPECT_EQ("Image3d not in map", tqacctest::ErrorOf(pAcc->gpuReleaseMem(stack)));
  // An empty put makes the object at once, without a task; the release removes it.
  EXPECT_EQ(0u, pAcc->gpuPutEmptyBuffer(buffer));
  EXPECT_NE(nullptr, pAcc->memFrom(buffer));
  EXPECT_EQ(0u, pAcc->gpuPutEmptyBuffer(buffer));  // already there: nothing more
  EXPECT_TRUE(tqacctest::ValueOf(pAcc->gpuReleaseMem(buffer)));
  EXPECT_EQ("Buffer not in map", tqacctest::ErrorOf(pAcc->gpuReleaseMem(buffer)));
  EXPECT_REPORT(pAcc->memFrom(buffer), "No buffer");
}

TEST_F(EnOpenclMemory, MappedBuffersTakeTheNextFreeId) {
  tqcore::CHeapBuffer seven(64, 16);
  seven.setID(7);
  const struct {
    const char* what;
    uint64_t expected;
  } steps[] = {{"empty map", 1}, {"ids 1", 2}, {"ids 1, 2", 3}};
  std::vector<tqcore::CBuffer> mapped(4);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(0u, pAcc->gpuMapBuffer(256, 0, mapped[i])) << steps[i].what;
    EXPECT_EQ(steps[i].expected, mapped[i].id()) << steps[i].what;
    EXPECT_TRUE(mapped[i].isNIL()) << "the buffer stays NIL until its task runs";
  }
  for (size_t i = 0; i < 3; ++i) ASSERT_TRUE(tqacctest::ValueOf(pAcc->gpuReleaseMem(mapped[i])));
  EXPECT_EQ(0u, pAcc->gpuPutEmptyBuffer(seven));
  EXPECT_NE(0u, pAcc->gpuMapBuffer(256, 0, mapped[3]));
  EXPECT_EQ(8u, mapped[3].id()) << "a single id 7 gives 8";
}

TEST_F(EnOpenclMemory, MapThenUnmapLeavesTheBufferNilWithItsId) {
  const uint32_t modes[] = {0, 1, 2, 3};
  for (uint32_t mode : modes) {
    tqcore::CBuffer buffer;
    const uint32_t mapTask = pAcc->gpuMapBuffer(4096, mode, buffer);
    ASSERT_NE(0u, mapTask) << mode;
    const uint64_t id = buffer.id();
    tqacc::CAcceleratorJob job;
    job.addTask(mapTask);
    ASSERT_TRUE(tqacctest::ValueOf(pAcc->gpuRunJob(job)));
    pAcc->monitor();
    ASSERT_FALSE(buffer.isNIL()) << mode;
    EXPECT_EQ(id, buffer.id());
    EXPECT_EQ(4096u, buffer.capacityInBytes());
    EXPECT_EQ(0u, buffer.countInBytes());
    if (1 != mode) {
      tqcore::CUnsafeBufferWriter writer(buffer);
      std::memset(writer.unsafeBytePtrAt(0), 0x5A, 4096);
    }
    const uint32_t unmapTask = pAcc->gpuUnmapBuffer(buffer);
    ASSERT_NE(0u, unmapTask);
    tqacc::CAcceleratorJob unmap;
    unmap.addTask(unmapTask);
    ASSERT_TRUE(tqacctest::ValueOf(pAcc->gpuRunJob(unmap)));
    pAcc->monitor();
    EXPECT_TRUE(buffer.isNIL()) << mode;
    EXPECT_EQ(id, buffer.id());
    EXPECT_EQ(0u, pAcc->gpuUnmapBuffer(buffer)) << "a NIL buffer makes no task";
    EXPECT_TRUE(tqacctest::ValueOf(pAcc->gpuReleaseMem(buffer)));
  }
}

TEST_F(EnOpenclMemory, ImageFormatsFollowThePixelType) {
  const struct {
    tqacc::PixelType type;
    cl_channel_order order;
    cl_channel_type data;
  } cases[] = {
      {tqacc::RGB16, CL_RGB, CL_UNORM_SHORT_565},  {tqacc::GRAY8, CL_A, CL_UNSIGNED_INT8},
      {tqacc::GRAY16, CL_A, CL_UNSIGNED_INT16},    {tqacc::RGB24, CL_RGB, CL_UNSIGNED_INT8},
      {tqacc::BGR24, CL_RGB, CL_UNSIGNED_INT8},    {tqacc::RGBA, CL_BGRA, CL_UNORM_INT8},
      {tqacc::ABGR, tq_en_opencl::kCL_ABGR, CL_UNSIGNED_INT8},    {tqacc::REAL32, CL_A, CL_FLOAT},
      {tqacc::CPXF32, CL_RG, CL_FLOAT},            {tqacc::CPXI16, CL_RG, CL_SIGNED_INT16},
      {tqacc::CPXU16, CL_RG, CL_UNSIGNED_INT16},   {tqacc::CPXI32, CL_RG, CL_SIGNED_INT32},
      {tqacc::CPXU32, CL_RG, CL_UNSIGNED_INT32},   {tqacc::CPXF64, CL_RG, CL_FLOAT},
      {tqacc::REAL64, CL_A, CL_FLOAT},             {tqacc::RGBF32, CL_RGB, CL_FLOAT},
  };
  for (const auto& c : cases) {
    tqacc::CImage2D image = tqacctest::InRAM(3, 2, c.type);
    const cl_image_format format = pAcc->formatForImage(image);
    EXPECT_EQ(c.order, format.image_channel_order) << int(c.type);
    EXPECT_EQ(c.data, format.image_channel_data_type) << int(c.type);
    // The row pitch counts the host pixel's bytes (8 for REAL64 though its channels are floats).
    EXPECT_EQ(3u * image.info().uDepthInBytes, pAcc->descriptorForImage(image, true).image_row_pitch);
    EXPECT_EQ(0u, pAcc->descriptorForImage(image, false).image_row_pitch);
  }
  for (tqacc::PixelType type : {tqacc::CH4F32, tqacc::HSI}) {
    tqacc::CImage2D image = tqacctest::InRAM(3, 2, type);
    EXPECT_REPORT_COND(pAcc->formatForImage(image), "Unsupported pixel type", "true");
  }
}

}  // namespace
