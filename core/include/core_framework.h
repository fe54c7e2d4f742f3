#pragma once
// Version records and the process-wide table of sub-frameworks: each library of the system
// answers its version through a record of this shape and enters itself, by a short
// upper-case name, in the table when it is loaded.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include "core_export.h"

namespace tqcore {

// The core library's version record (one static instance).
class TQCORE_API CInfo {
 public:
  static const CInfo& GetInstance();
  uint32_t versionNumber() const;   // 13.16.0.0, one byte per part, major first
  const char* versionString() const;  // "13.16.0-" and the build tag; same pointer on every call
  const char* tagString() const;      // "NO-TI/"; same pointer on every call
  // True when lower <= versionNumber() <= upper, lower = b3.b2.b1.b0 and upper the same
  // with b1 + 1 (modulo 256); only the low byte of each argument counts.
  static bool VerifyGT(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3);
  CInfo& operator=(const CInfo&);

 private:
  CInfo();
  CInfo(const CInfo&);
};

class TQCORE_API CFramework {
 public:
  using EnumerateFn = std::function<void(const std::string& name, uint32_t versionNumber,
                                         const std::string& versionString, const std::string& tags)>;

  // Adds a record; a name already present ends the process with exit code 1.
  static void RegisterSubFramework(const std::string& name, uint32_t versionNumber,
                                   const std::string& versionString, const std::string& tags);
  // Calls fn per record in registration order (nothing when fn is empty); returns the count.
  static uint64_t EnumerateSubFrameworks(const EnumerateFn& fn);
  // One line per record, in registration order.
  static std::string GetFrameworkInfo();
  static void PrintFrameworkInfo(FILE* stream);

  CFramework& operator=(const CFramework&) { return *this; }
  CFramework& operator=(CFramework&&) { return *this; }
};

namespace detail {
// Fills a zero-initialised static text area once with the concatenation of parts; later
// calls return the area as it is. Shared by every library's version record.
TQCORE_API const char* BuildVersionText(char* area, uint64_t size, volatile uint32_t& built,
                                        std::initializer_list<const char*> parts);
}  // namespace detail

// Packs a version as one byte per part, most significant first.
constexpr uint32_t PackVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return ((a & 0xFFu) << 24) | ((b & 0xFFu) << 16) | ((c & 0xFFu) << 8) | (d & 0xFFu);
}
// The window test of every VerifyGT: b1 is the field that may be one above.
constexpr bool VersionWithin(uint32_t version, uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {
  const uint32_t lower = PackVersion(b3, b2, b1, b0);
  const uint32_t upper = PackVersion(b3, b2, (b1 + 1u) & 0xFFu, b0);
  return lower <= version && version <= upper;
}

namespace detail {
// Enters a library's version record (a class shaped like CInfo) in the table under name; the
// first calls build the record's texts. Each library does this once, while it loads.
template <typename Info>
void RegisterVersionRecord(const char* name) {
  const Info& info = Info::GetInstance();
  const std::string tags = info.tagString();
  const std::string version = info.versionString();
  CFramework::RegisterSubFramework(std::string(name), info.versionNumber(), version, tags);
}
}  // namespace detail

}  // namespace tqcore

// Defines the members of a library's version record class, declared like tqcore::CInfo in the
// library's namespace: the packed number, the version text ("13.16.0"), the build tag and the tags.
// Both texts live in zero-initialised static areas and are built once by the first call.
#define TQ_DEFINE_VERSION_RECORD(CLASS, number, versionText, buildTag, tags)                            \
  CLASS::CLASS() = default;                                                                             \
  CLASS::CLASS(const CLASS&) = default;                                                                 \
  CLASS& CLASS::operator=(const CLASS&) { return *this; }                                               \
  const CLASS& CLASS::GetInstance() {                                                                   \
    static const CLASS instance;                                                                        \
    return instance;                                                                                    \
  }                                                                                                     \
  uint32_t CLASS::versionNumber() const { return number; }                                              \
  const char* CLASS::versionString() const {                                                            \
    static char area[128];                                                                              \
    static volatile uint32_t built = 0;                                                                 \
    return ::tqcore::detail::BuildVersionText(area, sizeof(area), built, {versionText, "-", buildTag}); \
  }                                                                                                     \
  const char* CLASS::tagString() const {                                                                \
    static char area[256];                                                                              \
    static volatile uint32_t built = 0;                                                                 \
    return ::tqcore::detail::BuildVersionText(area, sizeof(area), built, {tags});                       \
  }                                                                                                     \
  bool CLASS::VerifyGT(uint32_t b0, uint32_t b1, uint32_t b2, uint32_t b3) {                            \
    return ::tqcore::VersionWithin(number, b0, b1, b2, b3);                                             \
  }
