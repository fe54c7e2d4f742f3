#pragma once
// The engine under keyword-driven scripts: an ordered list of items (a keyword and its
// argument texts) run step by step through the handler registered for each keyword, plus
// per-keyword help texts and slot descriptors. Concrete scripts supply the text-to-items
// step (load(data, size)) and fill the list with push().
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_keyword_descriptor.h"

namespace tqcore {

class TQCORE_API CAbstractScript {
 public:
  enum Action : uint64_t { kGO_NEXT_ITEM = 1, kJUMP_TO_ITEM = 2 };

  struct Item {
    uint64_t uKeywordHash = 0;  // FNV-1a of the keyword, or 0; carried unchanged
    uint64_t uReserved1 = 0;
    uint64_t szPosition = 0;    // the statement's position in its source; carried unchanged
    uint64_t uReserved2 = 0;
    std::string strKeyword;
    std::vector<std::string> vArguments;
    uint64_t uAction = 0;  // set by the handler: kGO_NEXT_ITEM, a Jump() word, or 0 to stay
  };

  using KeywordHandler = std::function<CExpected<bool>(Item&)>;

  CAbstractScript();
  CAbstractScript(const CAbstractScript&) = delete;
  CAbstractScript& operator=(const CAbstractScript&) = delete;
  virtual ~CAbstractScript();

  // Cuts the text into items (with push) and returns a count of the concrete class's choosing.
  virtual CExpected<uint64_t> load(const char* data, uint64_t size) = 0;
  virtual void optimize();

  // The buffer's content handed to load(data, size); the item list is not cleared first.
  CExpected<uint64_t> load(const CBuffer& buffer);
  void push(const Item& item);
  Item itemAt(uint64_t szIndex) const;
  uint64_t count() const;
  uint64_t currentIndex() const;
  void setCurrentIndex(uint64_t szIndex);
  bool isTerminated() const;
  // Removes every item; the keyword tables stay.
  void reset();
  // The control word that makes the next step run item index.
  static uint64_t Jump(uint64_t index) { return (index << 32) + kJUMP_TO_ITEM; }
  // Runs the current item; the value is the next index, or 0 when the script has finished.
  CExpected<uint64_t> executeOneStep();

  // Registers a handler; an empty handler removes a registered one.
  CExpected<bool> setKeywordHandler(const std::string& keyword, const KeywordHandler& handler);
  CExpected<KeywordHandler> keywordHandlerFor(const std::string& keyword) const;
  // Stores the help text and rebuilds the keyword's descriptor from its slot declarations
  // ("name:type=placeholder").
  CExpected<bool> setKeywordHelp(const std::string& keyword, const std::string& help);
  const std::string& helpForKeyword(const std::string& keyword) const;
  CExpected<bool> setKeywordDescriptor(const std::string& keyword, const CKeywordDescriptor& descriptor);
  CKeywordDescriptor descriptorForKeyword(const std::string& keyword) const;
  // Every keyword that has a handler, in the table's order.
  void enumerate(const std::function<void(const std::string&)>& callback) const;
  // Empties the handler, help and descriptor tables; items and current index stay.
  void removeAllKeywords();

 private:
  struct Impl;
  Impl* m_pImpl = nullptr;
};

}  // namespace tqcore
