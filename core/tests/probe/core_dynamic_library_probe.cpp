// A small loadable module for the dynamic-library tests: two exported C functions.
#define TQ_PROBE_EXPORT extern "C" __attribute__((visibility("default")))

TQ_PROBE_EXPORT int tq_probe_add(int a, int b) { return a + b; }
TQ_PROBE_EXPORT const char* tq_probe_name() { return "probe"; }
