#include "core_type_name.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core_crc.h"
#include "core_trace.h"

namespace tqcore {
namespace {

// Types are named while libraries are still being initialised, so the module is made on first use.
CCoreTraceModule& ModuleOfFile() {
  static CCoreTraceModule* pModule = new CCoreTraceModule("core_type_name", nullptr);
  return *pModule;
}

constexpr uint32_t kNameCacheSeed = 0xFAF1F99A;
constexpr size_t kPrefixLength = 26;  // "tqcore::GetTypeNameHelper<"
constexpr size_t kSuffixLength = 14;  // ">::GetTypeName"

// Cache of cut names. The key is a checksum of the whole compiler name; since two names can
// share a checksum, every entry keeps its full name and a hit compares it.
struct CNameCache {
  struct Entry {
    std::string name;
    std::string text;
  };
  std::mutex mutex;
  std::unordered_map<uint32_t, std::vector<std::unique_ptr<Entry>>> map;

  const char* find(uint32_t key, const char* name) {
    auto it = map.find(key);
    if (it == map.end()) return nullptr;
    for (const auto& e : it->second)
      if (e->name == name) return e->text.c_str();
    return nullptr;
  }
  const char* store(uint32_t key, const char* name, std::string text) {
    auto& bucket = map[key];
    bucket.push_back(std::make_unique<Entry>(Entry{name, std::move(text)}));
    return bucket.back()->text.c_str();
  }
};

// Constructed on first use: types are named while libraries are still being initialised.
CNameCache& Cache() {
  static CNameCache* pCache = new CNameCache();
  return *pCache;
}

uint32_t KeyOf(const char* name) { return CRC32OfData(name, std::strlen(name), kNameCacheSeed); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Every space goes wherever it stands; other white space goes at both ends.
std::string Normalise(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out.push_back(c);
  size_t b = 0, e = out.size();
  while (b < e && IsBlank(out[b])) ++b;
  while (e > b && IsBlank(out[e - 1])) --e;
  return out.substr(b, e - b);
}

}  // namespace

const char* VSExtractT(const char* name, const char*, const char*) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::VSExtractT");
  if (name == nullptr) return "";
  const uint32_t key = KeyOf(name);
  CNameCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (const char* hit = cache.find(key, name)) return hit;
  const size_t length = std::strlen(name);
  // Names no longer than prefix and suffix together are outside the contract; they give "".
  std::string cut;
  if (length > kPrefixLength + kSuffixLength) cut.assign(name + kPrefixLength, length - kPrefixLength - kSuffixLength);
  return cache.store(key, name, Normalise(cut));
}

const char* ExtractT(const char* name, const char* param) {
  CCoreTraceModule& ___cm = ModuleOfFile();
  TQ_TRACE_SCOPE("tqcore::ExtractT");
  if (name == nullptr) return "";
  const uint32_t key = KeyOf(name);
  CNameCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (const char* hit = cache.find(key, name)) return hit;

  // A name that does not carry the bracketed list gives the empty text.
  std::string text;
  const std::regex list(std::string(".+\\[(?:with\\s+)?") + (param ? param : "") + "\\s+=\\s+(.+)\\]", std::regex::ECMAScript);
  std::cmatch match;
  if (std::regex_search(name, match, list)) text = match[1].str();
  text = Normalise(text);

  static const std::regex vector("std::vector<(.+),\\s*std::allocator<.+>>", std::regex::ECMAScript);
  std::smatch vmatch;
  if (std::regex_search(text, vmatch, vector)) text = "std::vector<" + vmatch[1].str() + ">";
  return cache.store(key, name, std::move(text));
}

}  // namespace tqcore
