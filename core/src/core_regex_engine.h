#pragma once
// The core's regular expressions, behind a small interface: instantiating the standard engine costs
// a file seconds of build time, so core_regex_engine.cpp is the only file of the core that does it
// and every other file reaches the engine through this header, which does not include it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tqcore::detail {

// One match of a search: where the whole match lies in the text and its groups (groups[0] is the
// whole match; a group that took part in no match is empty).
struct CRegexMatch {
  std::size_t position = 0;
  std::size_t length = 0;
  std::vector<std::string> groups;
};

// A compiled ECMAScript pattern. The engine reports an invalid pattern, and a search it gives up
// on (too complex), by throwing std::regex_error, which is a std::runtime_error: callers catch
// that and use what() as the engine's message.
class CRegex {
 public:
  CRegex();  // no pattern yet: finds nothing
  explicit CRegex(std::string_view pattern);
  ~CRegex();
  CRegex(CRegex&& other) noexcept;
  CRegex& operator=(CRegex&& other) noexcept;
  CRegex(const CRegex&) = delete;
  CRegex& operator=(const CRegex&) = delete;

  // Compiles pattern in place of the current one (kept when pattern is invalid).
  void assign(std::string_view pattern);

  // Whether the pattern is found anywhere in text.
  bool search(std::string_view text) const;
  // The same, giving the first match.
  bool search(std::string_view text, CRegexMatch& match) const;
  // Every match, in the order of the text (the standard iterator walk).
  std::vector<CRegexMatch> searchAll(std::string_view text) const;
  // The pieces between the matches (the standard token walk with -1).
  std::vector<std::string> split(std::string_view text) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};

}  // namespace tqcore::detail
