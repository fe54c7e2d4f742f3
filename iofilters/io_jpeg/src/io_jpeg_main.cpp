// Entry points of the JPEG plug-in: its file types, the loader and saver operations, the
// in-memory encoder "Jpeg2Buffer" and its hierarchical-data factories.
#include <string>

#include "io_jpeg_codec.h"
#include "io_jpeg_hd.h"
#include "io_plugin_entry.h"

static tqcore::CCoreTraceModule& ___cm = tqiojpeg::MainTraceModule();

namespace tqiojpeg {

tqiojpeghd::CHDInspectorFactoryJPEG* gpFacInspector = nullptr;
tqiojpeghd::CHDNCFactoryJPEG* gpFacNodeConv = nullptr;

namespace {

const tqiohd::SPluginTypes kTypes{"io_jpeg", {"jpg", "jpeg", "JPG", "JPEG"}, {"jpg", "jpeg"}};
const char* const kBufferOperation = "Jpeg2Buffer";

// The load options are not read; the save options are handed on as a copy.
tqacc::CImage2D LoadOperation(const char* pStrFN, const tqacc::CImage2DOptions&) { return LoadFile(pStrFN); }

tqcore::CExpected<bool> SaveOperation(const char* pStrFN, const tqacc::CImage2D& image,
                                      const tqcore::CProperties& options) {
  const tqcore::CProperties copy = options;
  return Save(pStrFN, image, copy);
}

tqcore::CExpected<bool> BufferOperation(tqcore::CHeapBuffer& buffer, const tqacc::CImage2D& image,
                                        const tqcore::CProperties& options) {
  const tqcore::CProperties copy = options;
  return SaveToBuffer(buffer, image, copy);
}

}  // namespace
}  // namespace tqiojpeg

TQIOHD_PLUGIN_EXPORT void tq_acc_plugin_init() {
  using namespace tqiojpeg;
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tqacc::CCSFastletRegistry* pRegistry = tqiohd::Operations(___ct);
  if (nullptr == pRegistry) return;
  tqiohd::AddLoaderAndSaver(*pRegistry, kTypes, &LoadOperation, &SaveOperation);
  auto exp = pRegistry->fastletAdd<Jpeg2BufferFastlet>(kBufferOperation, &BufferOperation, kTypes.module);
  if (exp.isError()) {
    const std::string message = exp.error().message();
    TQ_BUG("exp.isError()", message.c_str());
  }
  tqiohd::AddHDFactories(___ct, kTypes, gpFacInspector, gpFacNodeConv);
}

TQIOHD_PLUGIN_EXPORT void tq_acc_plugin_teardown() {
  using namespace tqiojpeg;
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tqacc::CCSFastletRegistry* pRegistry = tqiohd::Operations(___ct);
  if (nullptr == pRegistry) return;
  tqiohd::RemoveLoaderAndSaver(*pRegistry, kTypes);
  tqiohd::RemoveOperation(*pRegistry, kBufferOperation);
  tqiohd::RemoveHDFactories(___ct, kTypes, gpFacInspector, gpFacNodeConv);
}
