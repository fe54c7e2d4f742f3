#pragma once
// The common steps of the builder's typed slot getters: type check, then the registry lookup
// that each getter module supplies.
#include <cstring>
#include <string>
#include <utility>

#include "acc_statement_arguments_builder.h"
#include "core_console.h"
#include "core_format.h"
#include "core_trace.h"
#include "core_type_system.h"

namespace tqacc::detail {

// What a getter gives for a slot that is not set: a default object and "" after a console
// line (images, buffers), or the caller's default and the error's message.
enum class UnsetSlot : uint8_t { kPRINT_AND_DEFAULT, kCALLERS_DEFAULT };

template <typename T, typename Lookup>
std::pair<T, std::string> SlotObject(tqcore::CExpected<CStatementArgumentsBuilder::Slot> slot, const T& def,
                                     const char* direction, UnsetSlot unset, const Lookup& lookup) {
  if (slot.isError()) {
    const std::string message = slot.error().messageOnly();
    if (UnsetSlot::kCALLERS_DEFAULT == unset) return {def, message};
    auto [buffer, size] = tqcore::CConsole::GetThreadLocalBuffer();
    tqcore::CConsole::GetInstance().err(
        tqcore::TqF(buffer, size, "Error while getting %s: %s\n", direction, message.c_str()));
    return {T(), std::string()};
  }
  const auto& [type, key] = slot.get();
  const char* internal = tqcore::CTypes::TypeInternal(type.c_str());
  if (nullptr == internal || 0 != std::strcmp(internal, tqcore::GetTypeNameHelper<T>::GetTypeName()))
    return {def, "Type mismatch"};
  return lookup(key);
}

}  // namespace tqacc::detail

// Defines input<T> and output<T> of the builder over one lookup function
// `std::pair<T, std::string> Lookup(const std::string& key, const T& def)`.
#define TQACC_STATEMENT_SLOT_GETTERS_DEFINE(T, unset, Lookup)                                                   \
  template <>                                                                                                   \
  std::pair<T, std::string> CStatementArgumentsBuilder::input<T>(uint64_t index, const T& def) const {          \
    TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::input<" #T ">");                                       \
    return detail::SlotObject<T>(inp(index), def, "input", unset,                                               \
                                 [&](const std::string& key) { return Lookup(key, def); });                    \
  }                                                                                                             \
  template <>                                                                                                   \
  std::pair<T, std::string> CStatementArgumentsBuilder::output<T>(uint64_t index, const T& def) const {         \
    TQ_TRACE_SCOPE("tqacc::CStatementArgumentsBuilder::output<" #T ">");                                      \
    return detail::SlotObject<T>(out(index), def, "output", unset,                                              \
                                 [&](const std::string& key) { return Lookup(key, def); });                    \
  }
