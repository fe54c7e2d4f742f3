#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core_buffer.h"
#include "core_parser_xml.h"
#include "core_properties.h"
#include "support/core_parser_nil_inputs.h"
#include "tq_test.h"

namespace {

using tqcore::CParserXML;

// Records the four delivered event kinds as lines in the oracle script's format.
struct CEventLog {
  std::vector<std::string> lines;

  static std::string Hex(const tqcore::CBuffer& b) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    const auto* p = static_cast<const unsigned char*>(static_cast<const void*>(tqcore::CUnsafeBufferReader(b).unsafeCStringAt(0)));
    for (uint64_t i = 0; i < b.countInBytes(); ++i) {
      out += kDigits[p[i] >> 4];
      out += kDigits[p[i] & 15];
    }
    return out;
  }

  void attach(CParserXML& parser) {
    parser.setHandlerFor(CParserXML::kSTART_ELEMENT, [this](const CParserXML::HandlerData& d) {
      std::vector<std::string> pairs;
      for (const auto& [k, v] : d.mAttributes) pairs.push_back(k + "=" + v);
      std::sort(pairs.begin(), pairs.end());
      std::string joined;
      for (const auto& s : pairs) joined += (joined.empty() ? "" : " ") + s;
      lines.push_back("S " + std::to_string(d.szDepth) + " " + d.pName + " [" + joined + "]");
    });
    parser.setHandlerFor(CParserXML::kEND_ELEMENT, [this](const CParserXML::HandlerData& d) {
      lines.push_back("E " + std::to_string(d.szDepth) + " " + d.pName);
    });
    parser.setHandlerFor(CParserXML::kCHARACTER_DATA, [this](const CParserXML::HandlerData& d) {
      lines.push_back("T " + std::to_string(d.szDepth) + " " + Hex(d.bufData));
    });
    parser.setHandlerFor(CParserXML::kCOMMENT, [this](const CParserXML::HandlerData& d) {
      lines.push_back("C " + std::to_string(d.szDepth) + " " + Hex(d.bufData));
    });
  }

  std::string text() const {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
  }
};

// A parser made and destroyed around each use.
struct CParserFixture {
  tqcore::CProperties props;
  CParserXML& parser = CParserXML::CreateInstance(props);
  ~CParserFixture() { CParserXML::DestroyInstance(parser); }
};

tqcore::CBuffer View(const std::string& s) { return tqcore::CBuffer::AssumeInside(s.data(), s.size(), s.size()); }

std::string Oracle(const std::string& doc) {
  static int n = 0;
  const std::string path = tqtest::TempDir() + "/doc" + std::to_string(n++) + ".xml";
  tqtest::WriteFile(path, doc);
  const auto py = tqtest::RunProcess({"/usr/bin/python3", std::string(TQ_SOURCE_DIR) + "/core/tests/data/xml_events.py", path});
  EXPECT_EQ(0, py.exitCode) << py.err;
  return py.out;
}

// About exactly the given size: items with mixed text, then a comment that pads to the size.
std::string LargeDocument(size_t size) {
  std::string doc = "<?xml version=\"1.0\"?>\n<root xmlns:q=\"urn:q\">\n";
  const std::string tail = "</root>\n";
  for (int i = 0; doc.size() + 200 < size; ++i) {
    doc += "  <q:item n=\"" + std::to_string(i) + "\">value " + std::to_string(i) + " &amp; more<b/> tail</q:item>\n";
  }
  const size_t pad = size - doc.size() - tail.size() - 7;  // "<!--" + "-->"
  doc += "<!--" + std::string(pad, 'x') + "-->" + tail;
  return doc;
}

const char* const kCORPUS[] = {
    "<a x=\"1\"><b/>hi  </a>",
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<doc xmlns=\"urn:default\" xmlns:p=\"http://example.com/p\" p:attr=\"v1\" plain=\"v2\">\n"
    "  <p:child p:x=\"1\">text</p:child>\n"
    "  <child><p:deep>deep text</p:deep></child>\n"
    "</doc>\n",
    "<text>Hello <b>bold</b> and &lt;escaped&gt; text\n  second line\t<i>it</i>tail<![CDATA[ raw <data> ]]>"
    "&#233;t&#xE9;</text>",
    "<c><!-- one --><!----><x>in<!--two\nlines-->side</x>   \n  <!--  spaced  --></c>",
    "<r a=\"&amp;&quot;\" b='single'>  \n\t  </r>",
};

TEST(ParserXML, CorpusEventsEqualPythonExpat) {
  for (const char* doc : kCORPUS) {
    CParserFixture f;
    CEventLog log;
    log.attach(f.parser);
    auto r = f.parser.parse(View(doc));
    ASSERT_FALSE(r.isError()) << r.error().messageOnly() << " in " << doc;
    EXPECT_EQ(std::string(doc).size(), r.get());
    EXPECT_EQ(Oracle(doc), log.text()) << doc;
  }
}

TEST(ParserXML, SpecExampleOrder) {
  CParserFixture f;
  CEventLog log;
  log.attach(f.parser);
  auto r = f.parser.parse(View("<a x=\"1\"><b/>hi  </a>"));
  ASSERT_FALSE(r.isError());
  EXPECT_EQ("S 0 a [x=1]\nS 1 b []\nE 2 b\nT 1 68692020\nE 1 a\n", log.text());
}

TEST(ParserXML, LargeDocumentInPiecesWithProgress) {
  const std::string doc = LargeDocument(524288);
  ASSERT_EQ(524288u, doc.size());
  CParserFixture f;
  CEventLog log;
  log.attach(f.parser);
  std::vector<uint64_t> progress;
  f.parser.setProgressHandler([&progress](const tqcore::CProgressInfo& info) {
    EXPECT_EQ(524288u, info.uProgressTotal);
    progress.push_back(info.uProgressCur);
    return true;
  });
  // One pass of the back end: two full pieces and an empty final one.
  auto once = f.parser.parse(doc.data(), doc.size());
  ASSERT_FALSE(once.isError());
  EXPECT_EQ((std::vector<uint64_t>{262144, 524288, 524288}), progress);
  // The checking pass reports as well, so the facade reports each piece twice.
  f.parser.reset();
  log.lines.clear();
  progress.clear();
  auto r = f.parser.parse(View(doc));
  ASSERT_FALSE(r.isError()) << r.error().messageOnly();
  EXPECT_EQ(524288u, r.get());
  EXPECT_EQ((std::vector<uint64_t>{262144, 524288, 524288, 262144, 524288, 524288}), progress);
  EXPECT_EQ(Oracle(doc), log.text());
}

TEST(ParserXML, TruncatedDocumentFailsBeforeAnyHandler) {
  const std::string doc = "<a><b>text</b><c>more";
  CParserFixture f;
  CEventLog log;
  log.attach(f.parser);
  auto r = f.parser.parse(View(doc));
  ASSERT_TRUE(r.isError());
  EXPECT_EQ(Oracle(doc), "ERROR " + std::string(r.error().messageOnly()) + "\n");
  EXPECT_TRUE(log.lines.empty());
  EXPECT_NE(0u, f.parser.status().uErrorCode);
  EXPECT_STREQ(r.error().messageOnly(), f.parser.status().pErrorText);
}

TEST(ParserXML, SecondParseNeedsReset) {
  const std::string doc = "<a>0123</a>";
  CParserFixture f;
  auto first = f.parser.parse(View(doc));
  ASSERT_FALSE(first.isError());
  EXPECT_EQ(11u, first.get());
  EXPECT_EQ(2u, f.parser.status().eState);
  auto second = f.parser.parse(View(doc));
  ASSERT_TRUE(second.isError());
  // The text is libexpat's own for the code, as python reports it.
  const auto py = tqtest::RunProcess({"/usr/bin/python3", "-c",
                                      "import sys, pyexpat; print(pyexpat.ErrorString(int(sys.argv[1])))",
                                      std::to_string(f.parser.status().uErrorCode)});
  EXPECT_EQ(py.out, std::string(second.error().messageOnly()) + "\n");
  f.parser.reset();
  auto third = f.parser.parse(View(doc));
  ASSERT_FALSE(third.isError());
  EXPECT_EQ(11u, third.get());
}

TEST(ParserXML, ExternalEntitiesAreNeverLoaded) {
  const std::string secret = tqtest::TempDir() + "/secret.txt";
  tqtest::WriteFile(secret, "TOPSECRET");
  const std::string doc = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret +
                          "\"><!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><r>a&x;b</r>";
  CParserFixture f;
  CEventLog log;
  log.attach(f.parser);
  auto r = f.parser.parse(View(doc));
  ASSERT_FALSE(r.isError()) << r.error().messageOnly();
  EXPECT_EQ(std::string::npos, log.text().find(CEventLog::Hex(View("TOPSECRET"))));
  EXPECT_EQ(Oracle(doc), log.text());
}

TEST(ParserXML, HandlerSlotsAndErrors) {
  CParserFixture f;
  bool called = false;
  f.parser.setHandlerFor(CParserXML::kPROCESSING_INSTRUCTION, [&called](const CParserXML::HandlerData&) { called = true; });
  EXPECT_TRUE(static_cast<bool>(f.parser.handlerFor(CParserXML::kPROCESSING_INSTRUCTION)));
  auto r = f.parser.parse(View("<?pi data?><a/>"));
  ASSERT_FALSE(r.isError());
  EXPECT_FALSE(called);
  EXPECT_REPORT_COND(f.parser.setHandlerFor(CParserXML::kCOUNT, nullptr), "Bad event type", "EventType::kCOUNT == type");
  EXPECT_REPORT(f.parser.handlerFor(static_cast<CParserXML::EventType>(40)), "Out of range");
  tqtest::ExpectNilInputsRefused(f.parser);
  EXPECT_FALSE(f.parser.isNIL());
}

TEST(ParserXML, StopAndResumeFromAHandler) {
  CParserFixture f;
  std::vector<std::string> names;
  f.parser.setHandlerFor(CParserXML::kSTART_ELEMENT, [&](const CParserXML::HandlerData& d) {
    names.push_back(d.pName);
    if (names.size() == 2) f.parser.parsingStop();
  });
  const std::string doc = "<a><b/><c/></a>";
  auto r = f.parser.parse(View(doc));
  ASSERT_FALSE(r.isError());
  EXPECT_EQ(3u, f.parser.status().eState);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), names);
  f.parser.parsingResume();
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), names);
}

// A parser that CreateInstance did not make.
class CForeignParser : public CParserXML {
 public:
  tqcore::CExpected<uint64_t> parse(const char*, uint64_t) override { return uint64_t{0}; }
  bool isNIL() const override { return true; }
  void reset() override {}
  const StatusInfo& status() override { return m_status; }
  void parsingStop() override {}
  void parsingResume() override {}
  StatusInfo m_status;
};

TEST(ParserXML, DestroyingAForeignParserIsABugReport) {
  CForeignParser foreign;
  EXPECT_REPORT_COND(CParserXML::DestroyInstance(foreign), "Unallocated parser",
                     "0 == gMap.count(reinterpret_cast<intptr_t>(&parser))");
}

}  // namespace
