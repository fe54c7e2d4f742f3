// The image read task: the host image is looked up by id in the image registry when
// the task runs, and the whole image is transferred without blocking.
#include "acc_image2d.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_writer.h"
#include "acc_service_registry_image2d.h"
#include "core_abort.h"
#include "core_error.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_opencl.h"
#include "en_opencl_impl_accelerator_task.h"

TQ_TRACE_MODULE("en_opencl_impl_at_image_rd");

namespace tq_en_opencl {

CAT_ImageRd::CAT_ImageRd(const tqacc::CImage2D& image, cl_mem mem, cl_command_queue queue)
    : m_id(image.id()), m_mem(mem), m_queue(queue) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_ImageRd::CAT_ImageRd");
  TQ_BUG_IF(nullptr == m_mem, "Mem object is NULL");
  TQ_BUG_IF(nullptr == m_queue, "Device queue is NULL");
}

tqcore::CExpected<bool> CAT_ImageRd::run(const std::vector<tqacc::CAcceleratorTask*>& previous) {
  TQ_TRACE_SCOPE("tq_en_opencl::CAT_ImageRd::run");
  logPreviousEvents(previous);
  auto& registry = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSImage2DRegistry>();
  if (tqacc::CImage2D::kINVALID_ID == m_id) return TQ_ERROR("Invalid ID");
  if (!registry.contains(m_id)) return TQ_ERROR("No image in registry");
  tqacc::CImage2D image = registry.item(m_id);
  if (image.isNIL()) return TQ_ERROR("Image is NIL");
  const size_t origin[3] = {0, 0, 0};
  const size_t region[3] = {size_t(image.widthInPixel()), size_t(image.heightInPixel()), 1};
  const std::vector<cl_event> events = collectWaitEvents(previous);
  tqacc::CImage2DWriter access(image);
  auto pixel = access.scanlineAt(0, 0);
  unsigned char* pData = nullptr;
  if (pixel.isError()) (void)pixel.error();
  else pData = pixel.get();
  TQ_BUG_IF(nullptr == pData, "Pointer to image data is NULL");
  if (nullptr == pData) return TQ_ERROR("Image is NIL");
  const cl_int rc = clEnqueueReadImage(m_queue, m_mem, CL_FALSE, origin, region, 0, 0, pData, cl_uint(events.size()),
                                  events.empty() ? nullptr : events.data(), &m_event);
  if (CL_SUCCESS != rc) {
    m_event = nullptr;
    return TQ_ERROR(tqcore::StringFormat("Could not enqueue read-image, %s", ErrorName(rc)).c_str());
  }
  logPreviousEvents(previous);
  return true;
}

}  // namespace tq_en_opencl
