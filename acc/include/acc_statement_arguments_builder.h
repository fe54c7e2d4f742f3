#pragma once
// tqacc::CStatementArgumentsBuilder: the typed arguments of one script statement. Every word
// is name:type=value; "@input#N", "@output#N" and "@global#N" names are slots (the value is a
// registry key, or a key of the global store), any other name is a local argument whose value
// is read by the type's text form, or taken from the global store when it starts with "@".
//
// Use: push(item.vArguments), make() (fails with "Bad command syntax" after printing every
// recorded problem), then queries, which never fail and never change the builder.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "acc_export.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "core_properties.h"
#include "core_property_io.h"

namespace tqacc {

class CImage2D;
class CHDLoaderRef;

class TQACC_API CStatementArgumentsBuilder {
 public:
  using Slot = std::pair<std::string, std::string>;  // (type name, key)

  CStatementArgumentsBuilder();
  CStatementArgumentsBuilder(const CStatementArgumentsBuilder& other);
  CStatementArgumentsBuilder(CStatementArgumentsBuilder&& other) noexcept;
  CStatementArgumentsBuilder& operator=(const CStatementArgumentsBuilder& other);
  CStatementArgumentsBuilder& operator=(CStatementArgumentsBuilder&& other) noexcept;
  ~CStatementArgumentsBuilder();

  // The words of a text cut at single blanks.
  void push(const std::string& text);
  // Problems are printed ("ERROR: ...") and recorded, never returned.
  void push(const std::vector<std::string>& words);
  // A zero-terminated text in a buffer.
  void push(const tqcore::CBuffer& buffer);

  tqcore::CExpected<bool> make();
  const std::vector<std::string>& errors() const;

  // The key of a global slot; "" (and a trace error) when the slot is not set.
  std::string global(uint64_t index) const;
  void globals(std::vector<std::pair<std::string, std::string>>& pairs) const;
  void locals(std::vector<std::pair<std::string, std::string>>& pairs) const;

  // The object registered under the slot's key and the key; see the module of each type for
  // what an unset or mistyped slot gives.
  template <typename T>
  std::pair<T, std::string> input(uint64_t index, const T& def) const;
  template <typename T>
  std::pair<T, std::string> output(uint64_t index, const T& def) const;

  // The local argument as T; def when it is missing or cannot be read as T (the error then
  // goes to onError when set).
  template <typename T>
  T local(const std::string& name, const T& def, const tqcore::CPropertyErrorHandler& onError = nullptr) const {
    return tqcore::CPropertyGetter<T>().get(properties(), name, def, onError);
  }

 protected:
  tqcore::CExpected<Slot> inp(uint64_t index) const;
  tqcore::CExpected<Slot> out(uint64_t index) const;
  tqcore::CExpected<Slot> glo(uint64_t index) const;
  const tqcore::CProperties& properties() const;
  tqcore::CProperties& properties();

 private:
  struct Impl;
  Impl* m_pImpl = nullptr;
};

#define TQACC_STATEMENT_SLOT_GETTERS(T)                                                                      \
  template <>                                                                                                \
  TQACC_API std::pair<T, std::string> CStatementArgumentsBuilder::input<T>(uint64_t index, const T& def) const; \
  template <>                                                                                                \
  TQACC_API std::pair<T, std::string> CStatementArgumentsBuilder::output<T>(uint64_t index, const T& def) const;
TQACC_STATEMENT_SLOT_GETTERS(CImage2D)
TQACC_STATEMENT_SLOT_GETTERS(tqcore::CBuffer)
TQACC_STATEMENT_SLOT_GETTERS(tqcore::CProperties)
TQACC_STATEMENT_SLOT_GETTERS(CHDLoaderRef)
#undef TQACC_STATEMENT_SLOT_GETTERS

}  // namespace tqacc
