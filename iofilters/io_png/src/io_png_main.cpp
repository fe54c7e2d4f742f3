// Entry points of the PNG plug-in: its file types, the loader and saver operations and its
// hierarchical-data factories.
#include "io_plugin_entry.h"
#include "io_png_codec.h"
#include "io_png_hd.h"

static tqcore::CCoreTraceModule& ___cm = tqiopng::MainTraceModule();

namespace tqiopng {

tqiopnghd::CHDInspectorFactoryPNG* gpFacInspector = nullptr;
tqiopnghd::CHDNCFactoryPNG* gpFacNodeConv = nullptr;

namespace {

const tqiohd::SPluginTypes kTypes{"io_png", {"png", "PNG"}, {"png"}};

// The options are not read.
tqacc::CImage2D LoadOperation(const char* pStrFN, const tqacc::CImage2DOptions&) { return LoadFile(pStrFN); }

tqcore::CExpected<bool> SaveOperation(const char* pStrFN, const tqacc::CImage2D& image,
                                      const tqcore::CProperties& properties) {
  const tqcore::CProperties copy = properties;
  return Save(pStrFN, image, copy);
}

}  // namespace
}  // namespace tqiopng

TQIOHD_PLUGIN_EXPORT void tq_acc_plugin_init() {
  using namespace tqiopng;
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tqacc::CCSFastletRegistry* pRegistry = tqiohd::Operations(___ct);
  if (nullptr == pRegistry) return;
  tqiohd::AddLoaderAndSaver(*pRegistry, kTypes, &LoadOperation, &SaveOperation);
  tqiohd::AddHDFactories(___ct, kTypes, gpFacInspector, gpFacNodeConv);
}

TQIOHD_PLUGIN_EXPORT void tq_acc_plugin_teardown() {
  using namespace tqiopng;
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tqacc::CCSFastletRegistry* pRegistry = tqiohd::Operations(___ct);
  if (nullptr == pRegistry) return;
  tqiohd::RemoveLoaderAndSaver(*pRegistry, kTypes);
  tqiohd::RemoveHDFactories(___ct, kTypes, gpFacInspector, gpFacNodeConv);
}
