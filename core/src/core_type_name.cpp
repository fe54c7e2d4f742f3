#include "core_type_name.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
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

bool IsSpace(char c) { return IsBlank(c); }

// The text after "[with P = " (or "[P = ") up to the last "]" of a compiler-made function name,
// as the search ".+\[(?:with\s+)?P\s+=\s+(.+)\]" finds it: the last "[" (not the first
// character) after which the list matches. Hand-written, since a regular expression costs each
// call a compilation and this file seconds of build time.
bool ListValue(const std::string& name, const std::string& param, std::string& value) {
  const size_t n = name.size();
  const size_t lastClose = name.rfind(']');
  if (lastClose == std::string::npos) return false;
  for (size_t open = name.rfind('[', lastClose); open != std::string::npos && open >= 1;
       open = (open == 0) ? std::string::npos : name.rfind('[', open - 1)) {
    // The optional "with" and its white space, tried first with and then without it.
    for (int withWord = 1; withWord >= 0; --withWord) {
      size_t pos = open + 1;
      if (withWord) {
        if (name.compare(pos, 4, "with") != 0) continue;
        pos += 4;
        const size_t spaces = pos;
        while (pos < n && IsSpace(name[pos])) ++pos;
        if (pos == spaces) continue;
        // Without a parameter name the white space before "=" needs one of these back.
        if (param.empty()) {
          if (pos - spaces < 2) continue;
          --pos;
        }
      }
      if (name.compare(pos, param.size(), param) != 0) continue;
      pos += param.size();
      const size_t before = pos;
      while (pos < n && IsSpace(name[pos])) ++pos;
      if (pos == before || pos >= n || name[pos] != '=') continue;
      ++pos;
      const size_t afterEquals = pos;
      while (pos < n && IsSpace(name[pos])) ++pos;
      if (pos == afterEquals) continue;
      // The value takes every character up to the last "]", at least one; white space after
      // "=" is given back to it when nothing else is left.
      if (lastClose <= afterEquals) continue;
      size_t start = std::min(pos, lastClose - 1);
      if (start < afterEquals + 1) continue;
      value = name.substr(start, lastClose - start);
      return true;
    }
  }
  return false;
}

// "std::vector<X, std::allocator<...>>" anywhere in the text becomes "std::vector<X>", as the
// search "std::vector<(.+),\s*std::allocator<.+>>" finds it (leftmost vector, last allocator).
bool VectorWithoutAllocator(const std::string& text, std::string& out) {
  static const std::string kVector = "std::vector<";
  static const std::string kAllocator = "std::allocator<";
  for (size_t start = text.find(kVector); start != std::string::npos; start = text.find(kVector, start + 1)) {
    const size_t element = start + kVector.size();
    for (size_t comma = text.rfind(','); comma != std::string::npos && comma >= element + 1;
         comma = (comma == 0) ? std::string::npos : text.rfind(',', comma - 1)) {
      size_t pos = comma + 1;
      while (pos < text.size() && IsSpace(text[pos])) ++pos;
      if (text.compare(pos, kAllocator.size(), kAllocator) != 0) continue;
      pos += kAllocator.size();
      if (text.find(">>", pos + 1) == std::string::npos) continue;
      out = "std::vector<" + text.substr(element, comma - element) + ">";
      return true;
    }
  }
  return false;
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
  if (!ListValue(name, param ? param : "", text)) text.clear();
  text = Normalise(text);
  std::string withoutAllocator;
  if (VectorWithoutAllocator(text, withoutAllocator)) text = std::move(withoutAllocator);
  return cache.store(key, name, std::move(text));
}

}  // namespace tqcore
