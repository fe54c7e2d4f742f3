#pragma once
// What every built-in keyword group of the script engine shares: registration of its handlers
// and help texts (a refused call is logged and the next one goes on), and the first steps of a
// handler (the item moves on after a success; the statement's words are parsed and checked).
#include <initializer_list>
#include <string>

#include "acc_statement_arguments_builder.h"
#include "core_script_abstract.h"
#include "core_trace.h"

namespace tqacc::detail {

using Item = tqcore::CAbstractScript::Item;

struct SKeywordHandler {
  const char* keyword;
  tqcore::CAbstractScript::KeywordHandler handler;
};
struct SKeywordHelp {
  const char* keyword;
  const char* help;
};

// Handlers first, in the given order, then the help texts in theirs; scope is the trace scope
// of the registering member, under which a refused call is written as "%s E=%s".
inline void RegisterKeywords(tqcore::CAbstractScript& script, const tqcore::CCoreTrace& scope,
                             std::initializer_list<SKeywordHandler> handlers,
                             std::initializer_list<SKeywordHelp> helps) {
  for (const SKeywordHandler& h : handlers) {
    tqcore::CExpected<bool> done = script.setKeywordHandler(h.keyword, h.handler);
    if (done.isError()) {
      const std::string call = std::string("setKeywordHandler(") + h.keyword + ")";
      scope.logE(nullptr, "%s E=%s", call.c_str(), done.error().messageOnly());
    }
  }
  for (const SKeywordHelp& h : helps) {
    tqcore::CExpected<bool> done = script.setKeywordHelp(h.keyword, h.help);
    if (done.isError()) {
      const std::string call = std::string("setKeywordHelp(") + h.keyword + ")";
      scope.logE(nullptr, "%s E=%s", call.c_str(), done.error().messageOnly());
    }
  }
}

// Marks the item done-on-success and parses its words into args; the error of make() is the
// statement's result.
inline tqcore::CExpected<bool> StartStatement(Item& item, CStatementArgumentsBuilder& args) {
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  args.push(item.vArguments);
  return args.make();
}

}  // namespace tqacc::detail
