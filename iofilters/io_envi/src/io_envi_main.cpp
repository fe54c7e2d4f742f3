// Entry points of the ENVI plug-in: the file types and the loader and saver operations it
// registers with the image loader and saver, and its hierarchical-data factories.
#include "core_console.h"
#include "core_properties.h"
#include "io_envi_common.h"
#include "io_envi_hd.h"
#include "io_plugin_entry.h"

TQ_TRACE_MODULE("io_envi_main");

namespace tqioenviex {

tqioenvihd::CHDInspectorFactoryENVI* gpFacInspector = nullptr;
tqioenvihd::CHDNCFactoryENVI* gpFacNodeConv = nullptr;

namespace {

// Registered as they stand (the framework compares extensions exactly); operations exist for
// the lower-case words, which the upper-case ones resolve to.
const tqiohd::SPluginTypes kTypes{"io_envi", {"bsq", "bip", "bil", "BSQ", "BIP", "BIL"}, {"bsq", "bip", "bil"}};

// The loader operation: the empty image (after a console line) on failure; the options are
// not used.
tqacc::CImage2D LoadOperation(const char* pStrFN, const tqacc::CImage2DOptions&) {
  auto exp = TqENVI_LoadImage(pStrFN);
  if (!exp.isError()) return exp.get();
  tqcore::CConsole::GetInstance().perr("%s E=%s\n", "TqENVI_LoadImage(pStrFN, opt)", exp.error().messageOnly());
  return tqacc::CImage2D();
}

// The saver operation: always a value, false (after a console line) on failure.
tqcore::CExpected<bool> SaveOperation(const char* pStrFN, const tqacc::CImage2D& imgIn, const tqcore::CProperties& properties) {
  const tqcore::CProperties pro(properties);
  auto exp = TqENVI_SaveImage(pStrFN, imgIn, pro);
  if (!exp.isError()) return exp.get();
  tqcore::CConsole::GetInstance().perr("%s E=%s\n", "TqENVI_SaveImage(pStrFN, imgIn, pro)", exp.error().messageOnly());
  return false;
}

}  // namespace
}  // namespace tqioenviex

TQIOHD_PLUGIN_EXPORT void tq_acc_plugin_init() {
  using namespace tqioenviex;
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tqacc::CCSFastletRegistry* pRegistry = tqiohd::Operations(___ct);
  if (nullptr == pRegistry) return;
  tqiohd::AddLoaderAndSaver(*pRegistry, kTypes, &LoadOperation, &SaveOperation);
  tqiohd::AddHDFactories(___ct, kTypes, gpFacInspector, gpFacNodeConv);
}

TQIOHD_PLUGIN_EXPORT void tq_acc_plugin_teardown() {
  using namespace tqioenviex;
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tqacc::CCSFastletRegistry* pRegistry = tqiohd::Operations(___ct);
  if (nullptr == pRegistry) return;
  tqiohd::RemoveLoaderAndSaver(*pRegistry, kTypes);
  tqiohd::RemoveHDFactories(___ct, kTypes, gpFacInspector, gpFacNodeConv);
}
