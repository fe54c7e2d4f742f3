#pragma once
// Error-or-value result of every fallible operation. An error result must be looked at:
// destroying one whose error was never taken out with error() is an abort report.
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <variant>
#include "core_abort.h"
#include "core_console_sink.h"
#include "core_error.h"
#include "core_trace.h"

namespace tqcore {

template <typename T, typename E = CError>
class CExpected {
 public:
  CExpected(const T& value) : m_content(std::in_place_index<0>, value), m_hasValue(true), m_inspected(false) {}
  CExpected(T&& value) : m_content(std::in_place_index<0>, std::move(value)), m_hasValue(true), m_inspected(false) {}
  CExpected(const E& error) : m_content(std::in_place_index<1>, error), m_hasValue(false), m_inspected(false) {}
  CExpected(CExpected&& other)
      : m_content(std::move(other.m_content)), m_hasValue(other.m_hasValue), m_inspected(other.m_inspected) {
    other.m_inspected = true;
  }
  CExpected& operator=(CExpected&& other) {
    if (this != &other) {
      m_hasValue = other.m_hasValue;
      m_inspected = other.m_inspected;
      m_content = std::move(other.m_content);
      other.m_inspected = true;
    }
    return *this;
  }
  CExpected(const CExpected&) = delete;
  CExpected& operator=(const CExpected&) = delete;

  ~CExpected() {
    if (!m_hasValue && !m_inspected) {
      const E& err = std::get<1>(m_content);
      CAbort::GetInstance().abort("Error condition was not handled", err.message(), err.line(), err.module(),
                                  err.function());
    }
  }

  bool isError() const { return !m_hasValue; }

  const E& error() {
    if (m_hasValue) return E::GetNIL();
    m_inspected = true;
    return std::get<1>(m_content);
  }

  T& get() {
    TQ_TRACE_MODULE("core_expected");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CExpected", "get");
    if (!m_hasValue) {
      TQ_BUG("isError()", "Expected is not valid");
      // A returning handler gets a default value rather than undefined behaviour.
      if constexpr (std::is_default_constructible_v<T>) {
        m_content.template emplace<0>();
        m_hasValue = true;
      } else {
        std::abort();
      }
    }
    return std::get<0>(m_content);
  }

  void toLog(T& value, uint8_t level) {
    TQ_TRACE_MODULE("core_expected_inlines");
    TQ_TRACE_SCOPE_TEMPLATE("tqcore::CExpected", "toLog");
    if (m_hasValue) {
      value = get();
      return;
    }
    if (level > 5) {
      TQ_BUG("true", "Invalid log level");
      return;
    }
    ___ct.logAt(level, "%s", error().message());
  }

  void toConsole(T& value) {
    if (m_hasValue) {
      value = get();
      return;
    }
    detail::ConsoleErrorLine(error().message());
  }

 private:
  std::variant<T, E> m_content;
  bool m_hasValue;
  bool m_inspected;
};

}  // namespace tqcore
