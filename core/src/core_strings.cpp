#include "core_strings.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "core_byte_string.h"
#include "core_strings_regex.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_strings");

namespace tqcore {

namespace {

// The literal text matched by a pattern made only of ordinary characters and backslash-escaped
// punctuation; false when the pattern needs the regular-expression engine.
bool LiteralOf(const std::string& pattern, std::string& literal) {
  static constexpr std::string_view kMeta = "^$.*+?()[]{}|";
  literal.clear();
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\') {
      if (i + 1 >= pattern.size()) return false;
      const char escaped = pattern[++i];
      if (std::isalnum(static_cast<unsigned char>(escaped)) || escaped == '\0') return false;
      literal += escaped;
    } else if (kMeta.find(c) != std::string_view::npos) {
      return false;
    } else {
      literal += c;
    }
  }
  return !literal.empty();
}

// Same pieces as the regular-expression walk for a pattern that matches exactly `literal`.
std::vector<std::string> SplitLiteral(const std::string& text, const std::string& literal) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t pos = text.find(literal); pos != std::string::npos; pos = text.find(literal, start)) {
    pieces.emplace_back(text, start, pos - start);
    start = pos + literal.size();
  }
  if (pieces.empty()) return {text};
  if (start < text.size()) pieces.emplace_back(text, start);
  return pieces;
}

}  // namespace

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  TQ_TRACE_SCOPE("tqcore::split");
  const std::string pattern = (separator == "\\") ? std::string("\\\\") : separator;
  std::string literal;
  if (LiteralOf(pattern, literal)) return SplitLiteral(text, literal);
  std::vector<std::string> pieces;
  if (!detail::RegexSplit(text, pattern, pieces)) {
    // Not a valid regular expression: the separator can only be meant literally.
    return separator.empty() ? std::vector<std::string>{text} : SplitLiteral(text, separator);
  }
  if (pieces.empty()) pieces.push_back(text);
  return pieces;
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
  TQ_TRACE_SCOPE("tqcore::join");
  if (parts.empty()) return std::string();
  if (parts.size() == 1) return parts.front();
  const size_t sepLen = ::strnlen(separator.data(), separator.size());
  size_t total = 0;
  for (const auto& p : parts) total += p.size() + sepLen;
  std::string out;
  out.reserve(total);
  for (size_t i = 0; i < parts.size(); ++i) {
    out.append(parts[i].data(), ::strnlen(parts[i].data(), parts[i].size()));
    if (i + 1 < parts.size()) out.append(separator.data(), sepLen);
  }
  return out;
}

std::string ltrim(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsCWhiteSpace(text[i])) ++i;
  return text.substr(i);
}

std::string rtrim(const std::string& text) {
  size_t n = text.size();
  while (n > 0 && IsCWhiteSpace(text[n - 1])) --n;
  return text.substr(0, n);
}

std::string trim(const std::string& text) { return ltrim(rtrim(text)); }

}  // namespace tqcore
