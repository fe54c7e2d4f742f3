// The core's one instance of the standard regular-expression engine (see core_regex_engine.h); it
// has no scopes of its own, its callers trace.
#include "core_regex_engine.h"

#include <regex>

namespace tqcore::detail {

namespace {
// Every search runs over a plain character range, so the engine is instantiated for one iterator
// type only.
using Match = std::match_results<const char*>;

CRegexMatch ToMatch(const Match& m, const char* begin) {
  CRegexMatch out;
  out.position = static_cast<std::size_t>(m[0].first - begin);
  out.length = static_cast<std::size_t>(m[0].length());
  out.groups.reserve(m.size());
  for (const auto& group : m) out.groups.push_back(group.str());
  return out;
}
}  // namespace

struct CRegex::Impl {
  std::regex expression;
};

CRegex::CRegex() = default;
CRegex::CRegex(std::string_view pattern) { assign(pattern); }
CRegex::~CRegex() = default;
CRegex::CRegex(CRegex&& other) noexcept = default;
CRegex& CRegex::operator=(CRegex&& other) noexcept = default;

void CRegex::assign(std::string_view pattern) {
  auto impl = std::make_unique<Impl>();
  impl->expression.assign(pattern.data(), pattern.size(), std::regex::ECMAScript);
  m_pImpl = std::move(impl);
}

bool CRegex::search(std::string_view text) const {
  if (m_pImpl == nullptr) return false;
  return std::regex_search(text.data(), text.data() + text.size(), m_pImpl->expression);
}

bool CRegex::search(std::string_view text, CRegexMatch& match) const {
  if (m_pImpl == nullptr) return false;
  Match m;
  if (!std::regex_search(text.data(), text.data() + text.size(), m, m_pImpl->expression)) return false;
  match = ToMatch(m, text.data());
  return true;
}

std::vector<CRegexMatch> CRegex::searchAll(std::string_view text) const {
  std::vector<CRegexMatch> matches;
  if (m_pImpl == nullptr) return matches;
  const char* begin = text.data();
  for (std::cregex_iterator it(begin, begin + text.size(), m_pImpl->expression), end; it != end; ++it)
    matches.push_back(ToMatch(*it, begin));
  return matches;
}

std::vector<std::string> CRegex::split(std::string_view text) const {
  std::vector<std::string> pieces;
  if (m_pImpl == nullptr) return pieces;
  const char* begin = text.data();
  for (std::cregex_token_iterator it(begin, begin + text.size(), m_pImpl->expression, -1), end; it != end; ++it)
    pieces.push_back(it->str());
  return pieces;
}

}  // namespace tqcore::detail
