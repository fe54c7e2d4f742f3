// BUFFER::DUMP (a diagnostic stub that prints two fixed lines) and the registry helpers the
// three registrars share.
#include "acc_service_registry_fastlet.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "en_buffer_ops.h"

TQ_TRACE_MODULE("en_buffer_fastlet_dump_buffer");

namespace tq_en_buffer {

namespace detail {

void RemoveFastlet(const char* name, const char* callText, const tqcore::CCoreTrace& ___ct) {
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (!fsr.contains(name)) return;
  auto exp = fsr.fastletRemove(name);
  if (!exp.isError()) return;
  const std::string message = exp.error().message();
  if (nullptr != callText) ___ct.logE(nullptr, "%s E=%s", callText, message.c_str());
}

}  // namespace detail

namespace {
void Dump(const tqcore::CBuffer&, tqcore::CProperties& properties) {
  if (!tqcore::PGet<bool>(properties, "dump", true)) return;
  auto& console = tqcore::CConsole::GetInstance();
  if (tqcore::PGet<bool>(properties, "consoleErr", true)) {
    console.err("DUMP_BUFFER\n");
    console.err("\tNot implemented yet!!!\n");
  } else {
    console.out("DUMP_BUFFER\n");
    console.out("\tNot implemented yet!!!\n");
  }
}
}  // namespace

void fastlet_dump_buffer() {
  TQ_TRACE_SCOPE("tq_en_buffer::fastlet_dump_buffer");
  auto& fsr = tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSFastletRegistry>();
  if (fsr.contains(TQ_FASTLET_BUFFER_DUMP)) return;
  auto expFAdd = fsr.fastletAdd<FnBufferDump>(TQ_FASTLET_BUFFER_DUMP, FnBufferDump(&Dump), kMODULE);
  if (expFAdd.isError()) {
    const std::string message = expFAdd.error().message();
    TQ_BUG("expFAdd.isError()", message.c_str());
  }
}

void remove_fastlet_dump_buffer() {
  TQ_TRACE_SCOPE("tq_en_buffer::remove_fastlet_dump_buffer");
  detail::RemoveFastlet(TQ_FASTLET_BUFFER_DUMP, nullptr, ___ct);
}

}  // namespace tq_en_buffer
