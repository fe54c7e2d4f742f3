// Entry points of the JPEG 2000 plug-in: its 14 file types, a loader and a saver operation per
// lower-case name, and its hierarchical-data factories.
#include <string>
#include <vector>

#include "core_properties.h"
#include "io_j2k_common.h"
#include "io_j2k_hd.h"
#include "io_plugin_entry.h"

TQ_TRACE_MODULE("io_j2k_main");

namespace tqioj2k {

tqioj2khd::CHDInspectorFactoryJ2K* gpFacInspector = nullptr;
tqioj2khd::CHDNCFactoryJ2K* gpFacNodeConv = nullptr;

namespace {

const tqiohd::SPluginTypes& Types() {
  static const tqiohd::SPluginTypes types{"io_j2k", FileTypes(), OperationWords()};
  return types;
}

tqacc::CImage2D LoadOperation(const char* pStrFN, const tqacc::CImage2DOptions&) { return TqJ2K_Load(pStrFN); }

tqcore::CExpected<bool> SaveOperation(const char* pStrFN, const tqacc::CImage2D& image,
                                      const tqcore::CProperties& properties) {
  const tqcore::CProperties copy = properties;
  return TqJ2K_Save(pStrFN, image, copy);
}

}  // namespace
}  // namespace tqioj2k

TQIOHD_PLUGIN_EXPORT void tq_acc_plugin_init() {
  using namespace tqioj2k;
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  ___ct.logN(nullptr, "[J2K]: OPENJPEG VERSION: %s", opj_version());
  tqacc::CCSFastletRegistry* pRegistry = tqiohd::Operations(___ct);
  if (nullptr == pRegistry) return;
  tqiohd::AddLoaderAndSaver(*pRegistry, Types(), &LoadOperation, &SaveOperation);
  tqiohd::AddHDFactories(___ct, Types(), gpFacInspector, gpFacNodeConv);
}

TQIOHD_PLUGIN_EXPORT void tq_acc_plugin_teardown() {
  using namespace tqioj2k;
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tqacc::CCSFastletRegistry* pRegistry = tqiohd::Operations(___ct);
  if (nullptr == pRegistry) return;
  tqiohd::RemoveLoaderAndSaver(*pRegistry, Types());
  tqiohd::RemoveHDFactories(___ct, Types(), gpFacInspector, gpFacNodeConv);
}
