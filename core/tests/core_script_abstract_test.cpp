#include <algorithm>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_script_abstract.h"
#include "core_trace.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_script_abstract_test");

namespace {

using tqcore::CAbstractScript;
using Item = CAbstractScript::Item;

// A script whose text is one keyword per line, arguments after spaces.
class CLineScript : public CAbstractScript {
 public:
  using CAbstractScript::load;
  tqcore::CExpected<uint64_t> load(const char* data, uint64_t size) override {
    std::string text(data, size);
    uint64_t n = 0;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t eol = text.find('\n', pos);
      if (eol == std::string::npos) eol = text.size();
      std::string line = text.substr(pos, eol - pos);
      pos = eol + 1;
      if (line.empty()) continue;
      Item item;
      size_t sp = line.find(' ');
      item.strKeyword = line.substr(0, sp);
      while (sp != std::string::npos) {
        size_t next = line.find(' ', sp + 1);
        item.vArguments.push_back(line.substr(sp + 1, next == std::string::npos ? std::string::npos : next - sp - 1));
        sp = next;
      }
      item.szPosition = n++;
      push(item);
    }
    return n;
  }
};

Item MakeItem(const std::string& keyword) {
  Item item;
  item.strKeyword = keyword;
  return item;
}

std::string ErrorText(tqcore::CExpected<uint64_t>& r) {
  return r.isError() ? std::string(r.error().messageOnly()) : std::string("value");
}

TEST(AbstractScript, LoopBackRunsHandlersInOrder) {
  CLineScript script;
  std::vector<std::string> trace;
  int loops = 0;
  auto next = [&trace](Item& it) -> tqcore::CExpected<bool> {
    trace.push_back(it.strKeyword + (it.vArguments.empty() ? "" : ":" + it.vArguments[0]));
    it.uAction = CAbstractScript::kGO_NEXT_ITEM;
    return true;
  };
  ASSERT_FALSE(script.setKeywordHandler("print", next).isError());
  ASSERT_FALSE(script.setKeywordHandler("loop", [&](Item& it) -> tqcore::CExpected<bool> {
                   trace.push_back("loop");
                   it.uAction = (++loops < 3) ? CAbstractScript::Jump(1) : uint64_t{CAbstractScript::kGO_NEXT_ITEM};
                   return false;  // false still counts as success
                 }).isError());
  const std::string text = "print a\nprint b\nloop\nprint c\n";
  auto loaded = script.load(tqcore::CBuffer::AssumeInside(text.data(), text.size(), text.size()));
  ASSERT_FALSE(loaded.isError());
  EXPECT_EQ(4u, loaded.get());
  while (!script.isTerminated()) {
    auto step = script.executeOneStep();
    ASSERT_FALSE(step.isError()) << step.error().messageOnly();
  }
  EXPECT_EQ((std::vector<std::string>{"print:a", "print:b", "loop", "print:b", "loop", "print:b", "loop", "print:c"}),
            trace);
  // A finished script runs nothing and answers 0.
  auto again = script.executeOneStep();
  ASSERT_FALSE(again.isError());
  EXPECT_EQ(0u, again.get());
}

TEST(AbstractScript, StepValuesAndControlWord) {
  CLineScript script;
  EXPECT_EQ(12884901890u, CAbstractScript::Jump(3));
  uint64_t seenAction = 99;
  uint64_t action = 0;
  ASSERT_FALSE(script.setKeywordHandler("k", [&](Item& it) -> tqcore::CExpected<bool> {
                   seenAction = it.uAction;
                   it.uAction = action;
                   return true;
                 }).isError());
  for (int i = 0; i < 5; ++i) script.push(MakeItem("k"));
  action = 0;  // stay
  auto r = script.executeOneStep();
  EXPECT_EQ(0u, r.get());
  EXPECT_EQ(0u, script.currentIndex());
  action = CAbstractScript::Jump(3);
  r = script.executeOneStep();
  EXPECT_EQ(3u, r.get());
  EXPECT_EQ(0u, seenAction);  // the word left by the previous run of item 0
  action = CAbstractScript::Jump(0) | CAbstractScript::kGO_NEXT_ITEM;  // bit 0 wins
  r = script.executeOneStep();
  EXPECT_EQ(4u, r.get());
  action = CAbstractScript::kGO_NEXT_ITEM;
  r = script.executeOneStep();
  EXPECT_EQ(0u, r.get());
  EXPECT_TRUE(script.isTerminated());
  EXPECT_EQ(CAbstractScript::kGO_NEXT_ITEM, script.itemAt(4).uAction);
  EXPECT_EQ(CAbstractScript::Jump(3), script.itemAt(0).uAction);
  // A jump past the end shows up on the next step.
  script.setCurrentIndex(0);
  action = CAbstractScript::Jump(9);
  EXPECT_EQ(9u, script.executeOneStep().get());
  r = script.executeOneStep();
  EXPECT_EQ("Invalid index", ErrorText(r));
  EXPECT_REPORT_COND(script.itemAt(5), "Out of range", "szIndex >= m_pImpl->m_vScriptItems.size()");
}

TEST(AbstractScript, StepErrors) {
  CLineScript script;
  auto r = script.executeOneStep();
  EXPECT_EQ("No script", ErrorText(r));
  EXPECT_TRUE(script.isTerminated());
  script.push(MakeItem("unknown"));
  r = script.executeOneStep();
  EXPECT_EQ("Not found", ErrorText(r));
  script.reset();
  script.push(MakeItem(""));
  r = script.executeOneStep();
  EXPECT_EQ("Keyword is empty", ErrorText(r));
  script.reset();
  ASSERT_FALSE(script.setKeywordHandler("fail", [](Item& it) -> tqcore::CExpected<bool> {
                   TQ_TRACE_SCOPE("failing handler");
                   it.uAction = CAbstractScript::kGO_NEXT_ITEM;
                   return TQ_ERROR("Handler failed");
                 }).isError());
  script.push(MakeItem("fail"));
  r = script.executeOneStep();
  EXPECT_EQ("Handler failed", ErrorText(r));
  EXPECT_EQ(0u, script.currentIndex());
  EXPECT_EQ(0u, script.itemAt(0).uAction);  // not written back
  auto buf = script.load(tqcore::CBuffer::NIL());
  ASSERT_TRUE(buf.isError());
  EXPECT_STREQ("Buffer is NIL", buf.error().messageOnly());
}

TEST(AbstractScript, EmptyHandlerStoredForANewKeywordFailsTheStep) {
  CLineScript script;
  ASSERT_FALSE(script.setKeywordHandler("hollow", CAbstractScript::KeywordHandler()).isError());
  EXPECT_EQ("No help.", script.helpForKeyword("hollow"));
  script.push(MakeItem("hollow"));
  auto r = script.executeOneStep();
  EXPECT_EQ("Keyword handler is empty", ErrorText(r));
  EXPECT_EQ(0u, script.currentIndex());
}

TEST(AbstractScript, HandlerTable) {
  CLineScript script;
  auto ok = [](Item&) -> tqcore::CExpected<bool> { return true; };
  EXPECT_FALSE(script.setKeywordHandler("a", ok).isError());
  auto again = script.setKeywordHandler("a", ok);
  ASSERT_TRUE(again.isError());
  EXPECT_STREQ("Already here", again.error().messageOnly());
  auto empty = script.setKeywordHandler("", ok);
  ASSERT_TRUE(empty.isError());
  EXPECT_STREQ("Keyword is empty", empty.error().messageOnly());
  auto missing = script.keywordHandlerFor("b");
  ASSERT_TRUE(missing.isError());
  EXPECT_STREQ("Not found", missing.error().messageOnly());
  EXPECT_FALSE(script.setKeywordHelp("a", "Does a").isError());
  EXPECT_FALSE(script.setKeywordHandler("a", CAbstractScript::KeywordHandler()).isError());  // removes
  std::vector<std::string> listed;
  script.enumerate([&listed](const std::string& k) { listed.push_back(k); });
  EXPECT_TRUE(listed.empty());
  EXPECT_EQ("Does a", script.helpForKeyword("a"));
  EXPECT_EQ("No help", script.helpForKeyword("zzz"));
  // Help set before the handler stays.
  EXPECT_FALSE(script.setKeywordHandler("a", ok).isError());
  EXPECT_EQ("Does a", script.helpForKeyword("a"));
  script.push(MakeItem("a"));
  script.removeAllKeywords();
  EXPECT_EQ(1u, script.count());
  EXPECT_EQ("No help", script.helpForKeyword("a"));
  script.reset();
  EXPECT_EQ(0u, script.count());
}

TEST(AbstractScript, HelpTextDeclaresSlots) {
  using Entries = std::vector<tqcore::CKeywordDescriptor::Entry>;
  CLineScript script;
  ASSERT_FALSE(script.setKeywordHelp("save",
                                     "@input#0:image=<key> file:string=<value>, Save the image at specified "
                                     "input key into the specified path")
                   .isError());
  Entries in, out;
  script.descriptorForKeyword("save").inputs(in);
  script.descriptorForKeyword("save").outputs(out);
  EXPECT_EQ((Entries{{"@input#0", "image", "Input channel", "", "", ""}, {"file", "string", "Local input", "", "", ""}}),
            in);
  EXPECT_TRUE(out.empty());

  tqcore::CKeywordDescriptor mine;
  mine.defineOutput("x", "int", "mine", "", "", "");
  ASSERT_FALSE(script.setKeywordDescriptor("g", mine).isError());
  ASSERT_FALSE(script.setKeywordHelp("g", "@global#0:uint64=<key> @output#1:image=<k> plain text").isError());
  in.clear();
  out.clear();
  script.descriptorForKeyword("g").inputs(in);
  script.descriptorForKeyword("g").outputs(out);
  EXPECT_EQ((Entries{{"@global#0", "uint64", "Global I/O", "", "", ""}}), in);
  EXPECT_EQ((Entries{{"@global#0", "uint64", "Global I/O", "", "", ""}, {"@output#1", "image", "Output channel", "", "", ""}}),
            out);
  in.clear();
  script.descriptorForKeyword("none").inputs(in);
  EXPECT_TRUE(in.empty());
}

}  // namespace
