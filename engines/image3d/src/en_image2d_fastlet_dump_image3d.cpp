// IMAGE3D::DUMP: announces that dumping a band stack is not implemented; "dump" false keeps it
// silent, "consoleErr" false sends it to the console's output channel instead of its error
// channel. The band stack is not read.
#include <string>

#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_image3d_ops.h"

TQ_TRACE_MODULE("en_image2d_fastlet_dump_image3d");

namespace tq_en_image3d {

void DumpImage3D(const tqacc::CImage3D&, tqcore::CProperties& properties) {
  const bool dump = tqcore::PGet<bool>(properties, "dump", true);
  const bool toErr = tqcore::PGet<bool>(properties, "consoleErr", true);
  if (!dump) return;
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  for (const char* line : {"DUMP_IMAGE3D\n", "\tNot implemented yet!!!\n"}) {
    auto [pBuffer, size] = tqcore::CConsole::GetThreadLocalBuffer();
    const char* text = tqcore::TqF(pBuffer, size, "%s", line);
    if (toErr) console.err(text);
    else console.out(text);
  }
}

void fastlet_dump_image3d() {
  TQ_TRACE_SCOPE("tq_en_image3d::fastlet_dump_image3d");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(TQ_FASTLET_IMAGE3D_DUMP)) return;
  tqcore::CExpected<bool> expFAdd = fsr.fastletAdd<FnDump>(TQ_FASTLET_IMAGE3D_DUMP, FnDump(&DumpImage3D), kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
  }
}

void remove_fastlet_dump_image3d() {
  TQ_TRACE_SCOPE("tq_en_image3d::remove_fastlet_dump_image3d");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(TQ_FASTLET_IMAGE3D_DUMP)) return;
  tqcore::CExpected<bool> removed = fsr.fastletRemove(TQ_FASTLET_IMAGE3D_DUMP);
  Ignore(std::move(removed));
}

}  // namespace tq_en_image3d
