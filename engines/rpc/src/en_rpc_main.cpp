// Entry points of the RPC engine.
#include "core_trace.h"

TQ_TRACE_MODULE("en_rpc_main");

namespace tq_en_rpc {
void fastlet_warp1();
void remove_fastlet_warp1();
}  // namespace tq_en_rpc

#define TQ_EN_RPC_EXPORT extern "C" __attribute__((visibility("default")))

TQ_EN_RPC_EXPORT void tq_acc_plugin_init() {
  TQ_TRACE_SCOPE("tq_acc_plugin_init");
  tq_en_rpc::fastlet_warp1();
}

TQ_EN_RPC_EXPORT void tq_acc_plugin_teardown() {
  TQ_TRACE_SCOPE("tq_acc_plugin_teardown");
  tq_en_rpc::remove_fastlet_warp1();
}
