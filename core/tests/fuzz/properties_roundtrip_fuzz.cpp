// libFuzzer harness: load, save, load, compare over the binary property stream. Whatever the
// loader accepts must either be refused at saving with an error (an empty key) or save into
// a stream that loads again into the same set, whose own stream is byte for byte the same.
// Built only with clang (-DTQ_FUZZ=ON, scripts/fuzz.sh <seconds> properties_roundtrip).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core_abort.h"
#include "core_buffer.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_serdes_properties.h"
#include "fuzz_support.h"

using namespace tqcore;

namespace {

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "ROUND TRIP FAULT: %s\n", what);
  std::abort();
}

// The set's stream, or false when saving refuses the set.
bool StreamOf(const CProperties& set, std::vector<unsigned char>& out) {
  auto n = detail::PropertyStreamSize(set);
  if (n.isError()) {
    if (n.error().messageOnly()[0] == '\0') Fault("refusal without a message");
    return false;
  }
  out.assign(n.get(), 0);
  auto w = detail::PropertyStreamWrite(set, out.data(), out.size());
  if (w.isError()) Fault(w.error().messageOnly());
  if (w.get() != out.size()) Fault("written size differs from the measured size");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tqfuzz::InstallStoppingAbortHandler();
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) {
    // Sets whose blocks were reused for smaller values, nested and listed.
    CProperties inner;
    PSet<std::string>(inner, "pw", "secretpassword");
    PSet<std::string>(inner, "pw", "x");
    PSet<std::vector<int32_t>>(inner, "v", {1, 2, 3});
    CProperties all;
    PSet<double>(all, "d", 2.5);
    PSet<std::string>(all, "d", "text");
    PSet<std::vector<double>>(all, "vd", {1.0, 2.0, 3.0});
    PSet<std::vector<double>>(all, "vd", {4.0});
    PSet<std::vector<std::string>>(all, "vs", {"a", "", "bc"});
    const unsigned char raw[4] = {9, 8, 7, 6};
    PSet<CBuffer>(all, "buf", CBuffer::AssumeInside(raw, 4, 4));
    PSet<CProperties>(all, "nested", inner);
    PSet<std::vector<CProperties>>(all, "list", {inner, inner});
    std::vector<unsigned char> bytes;
    if (StreamOf(all, bytes)) tqfuzz::WriteSeed(std::string(dir) + "/seed_reused", bytes.data(), bytes.size());
    if (StreamOf(inner, bytes)) tqfuzz::WriteSeed(std::string(dir) + "/seed_inner", bytes.data(), bytes.size());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CProperties first;
  auto r = detail::PropertyStreamRead(first, data, size);
  if (r.isError()) {
    if (r.error().messageOnly()[0] == '\0') Fault("load error without a message");
    return 0;
  }
  std::vector<unsigned char> saved;
  if (!StreamOf(first, saved)) return 0;
  CProperties second;
  auto again = detail::PropertyStreamRead(second, saved.data(), saved.size());
  if (again.isError()) Fault(again.error().messageOnly());
  if (again.get() != saved.size()) Fault("reload did not read the whole saved stream");
  if (second.keyCount() != first.keyCount()) Fault("reload holds another number of keys");
  std::vector<unsigned char> resaved;
  if (!StreamOf(second, resaved)) Fault("the reloaded set cannot be saved");
  if (resaved != saved) Fault("the reloaded set saves differently");
  // The copy of a set streams the same as the set.
  const CProperties copy(second);
  std::vector<unsigned char> copied;
  if (!StreamOf(copy, copied) || copied != saved) Fault("the copy saves differently");
  return 0;
}
