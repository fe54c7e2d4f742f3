// libFuzzer harness: the binary property stream loader followed by a typed read of every key,
// nested sets and vectors of sets included. Built only with clang (-DTQ_FUZZ=ON, scripts/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core_abort.h"
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_serdes_properties.h"
#include "fuzz_support.h"

using namespace tqcore;

namespace {

int gErrors = 0;
const CPropertyErrorHandler kHandler = [](const std::string&, const CError&) { ++gErrors; };

void Visit(const CProperties& set, int depth);

template <typename T>
void Read(const CProperties& set, const std::string& key) {
  volatile size_t sink = sizeof(PGet<T>(set, key, T{}, kHandler));
  (void)sink;
}

void Visit(const CProperties& set, int depth) {
  if (depth > 8) return;
  std::vector<std::pair<std::string, uint32_t>> keys;
  set.keys(keys);
  for (const auto& [key, tid] : keys) {
    switch (tid) {
      case 1: Read<bool>(set, key); break;
      case 2: Read<uint64_t>(set, key); break;
      case 3: Read<int64_t>(set, key); break;
      case 4: Read<uint32_t>(set, key); break;
      case 5: Read<int32_t>(set, key); break;
      case 6: Read<uint16_t>(set, key); break;
      case 7: Read<int16_t>(set, key); break;
      case 8: Read<uint8_t>(set, key); break;
      case 9: Read<int8_t>(set, key); break;
      case 10: Read<float>(set, key); break;
      case 11: Read<double>(set, key); break;
      case 12: (void)PGet<std::string>(set, key, std::string(), kHandler).size(); break;
      case 13: Visit(PGet<CProperties>(set, key, CProperties(), kHandler), depth + 1); break;
      case 15: (void)PGet<CBuffer>(set, key, CBuffer(), kHandler).countInBytes(); break;
      case 17: (void)PGet<std::vector<uint64_t>>(set, key, {}, kHandler).size(); break;
      case 18: (void)PGet<std::vector<int64_t>>(set, key, {}, kHandler).size(); break;
      case 19: (void)PGet<std::vector<uint32_t>>(set, key, {}, kHandler).size(); break;
      case 20: (void)PGet<std::vector<int32_t>>(set, key, {}, kHandler).size(); break;
      case 21: (void)PGet<std::vector<uint16_t>>(set, key, {}, kHandler).size(); break;
      case 22: (void)PGet<std::vector<int16_t>>(set, key, {}, kHandler).size(); break;
      case 23: (void)PGet<std::vector<uint8_t>>(set, key, {}, kHandler).size(); break;
      case 24: (void)PGet<std::vector<int8_t>>(set, key, {}, kHandler).size(); break;
      case 25: (void)PGet<std::vector<float>>(set, key, {}, kHandler).size(); break;
      case 26: (void)PGet<std::vector<double>>(set, key, {}, kHandler).size(); break;
      case 27: (void)PGet<std::vector<std::string>>(set, key, {}, kHandler).size(); break;
      case 28:
        for (const auto& s : PGet<std::vector<CProperties>>(set, key, {}, kHandler)) Visit(s, depth + 1);
        break;
      default: break;
    }
    // Every key also read as a type it may not have.
    Read<int32_t>(set, key);
    (void)PGet<std::vector<double>>(set, key, {}, kHandler).size();
  }
}

void WriteSeed(const std::string& dir, const char* name, const CProperties& set) {
  auto n = detail::PropertyStreamSize(set);
  std::vector<unsigned char> bytes(n.get());
  detail::PropertyStreamWrite(set, bytes.data(), bytes.size()).get();
  tqfuzz::WriteSeed(dir + "/" + name, bytes.data(), bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tqfuzz::InstallStoppingAbortHandler();
  if (const char* dir = std::getenv("TQ_FUZZ_SEED_DIR")) {
    CProperties inner;
    PSet<std::string>(inner, "name", "value");
    PSet<std::vector<int32_t>>(inner, "v", {1, 2, 3});
    CProperties all;
    PSet<bool>(all, "b", true);
    PSet<uint64_t>(all, "u64", 1ull << 40);
    PSet<int8_t>(all, "i8", -3);
    PSet<double>(all, "d", 2.5);
    PSet<std::string>(all, "s", "text");
    const unsigned char raw[4] = {9, 8, 7, 6};
    PSet<CBuffer>(all, "buf", CBuffer::AssumeInside(raw, 4, 4));
    PSet<std::vector<std::string>>(all, "vs", {"a", "", "bc"});
    PSet<std::vector<float>>(all, "vf", {1.f, 2.f});
    PSet<CProperties>(all, "nested", inner);
    PSet<std::vector<CProperties>>(all, "list", {inner, inner});
    WriteSeed(dir, "seed_all", all);
    WriteSeed(dir, "seed_inner", inner);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CProperties set;
  if (size == 0) return 0;
  CBuffer buffer = CBuffer::AssumeInside(data, size, size);
  CBufferReader reader(buffer);
  CCSSerDesProperties serdes;
  auto r = serdes.load(set, reader);
  if (r.isError()) (void)r.error();
  Visit(set, 0);
  return 0;
}
