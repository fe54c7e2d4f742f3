// "tools.fastlet.list", "tools.fastlet.type" and "tools.fastlet.dump", and the type-text
// rewriting that the dump uses.
#include "acc_scripting_engine_fastlets.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "acc_scripting_engine_keywords.h"
#include "acc_service_registry_fastlet.h"
#include "acc_service_scripting_engine.h"
#include "core_console.h"
#include "core_file_writer.h"
#include "core_format.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "core_text_heap.h"

TQ_TRACE_MODULE("acc_scripting_engine_fastlets");

namespace tqacc {

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Every occurrence, left to right, resuming after the inserted text.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = text.find(from); std::string::npos != at; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && 0 == text.compare(text.size() - n, n, tail);
}

// The fixed rows, each applied to the result of the one before. The compiler of this
// platform names 64- and 16-bit integers "longunsignedint", "shortint" ... and the string
// "std::__cxx11::basic_string<char>"; those rows come before the integer-width rows.
const Rows& ReplacementRows() {
  static const Rows rows = [] {
    Rows r = {{"charconst*", "cstringptr"},
              {"tqcore::CExpected<bool,tqcore::CError>", "EXBOOL"},
              {"tqcore::CExpected<std::string,tqcore::CError>", "EXSTRING"},
              {"class", ""},
              {"struct", ""},
              {"__cdecl", ""},
              {"longunsignedint", " uint64_t "},
              {"longint", " int64_t "},
              {"shortunsignedint", " uint16_t "},
              {"shortint", " int16_t "},
              {"std::__cxx11::basic_string<char>", "std::string"},
              {"unsigned__int64", " uint64_t "},
              {"__int64", " int64_t "},
              {"const", " const "},
              {"enum", " enum "},
              {"unsignedchar", " uint8_t "},
              {"unsignedshort", " uint16_t "},
              {"unsignedint", " uint32_t "},
              {"signedchar", " int8_t "},
              {"float", " float32_t "},
              {"double", " float64_t "},
              {"std::basic_string<char,std::char_traits<char>,std::allocator<char>>", "std::string"},
              {"std::vector<std::string,std::allocator<std::string>>", "std::vector<std::string>"}};
    for (const char* t : {"uint64_t", "uint32_t", "uint16_t", "uint8_t", "int64_t", "int32_t", "int16_t", "int8_t",
                          "float64_t", "float32_t"})
      r.emplace_back(std::string("std::vector< ") + t + " ,std::allocator< " + t + " >>",
                     std::string("std::vector<") + t + ">");
    struct SShort {
      const char* type;
      const char* suffix;
    };
    const SShort integers[] = {{"int64_t", "i64"}, {"uint64_t", "u64"}, {"int32_t", "i32"}, {"uint32_t", "u32"},
                               {"int16_t", "i16"}, {"uint16_t", "u16"}, {"int8_t", "i8"},   {"uint8_t", "u8"}};
    const SShort floats[] = {{"float32_t", "f32"}, {"float64_t", "f64"}};
    const auto vecRows = [&r](const SShort* begin, const SShort* end) {
      for (int n = 2; n <= 4; ++n)
        for (const SShort* s = begin; s != end; ++s)
          r.emplace_back(std::string("tqmath::Vec< ") + s->type + " ," + std::to_string(n) + ">",
                         "V" + std::to_string(n) + s->suffix);
    };
    vecRows(std::begin(integers), std::end(integers));
    vecRows(std::begin(floats), std::end(floats));
    return r;
  }();
  return rows;
}

std::map<std::string, FastletTypeManipulator>& Manipulators() {
  static std::map<std::string, FastletTypeManipulator> manipulators;
  return manipulators;
}

bool IsLineEnd(char c) { return '\n' == c || '\r' == c; }

// The argument text of the last "std::function<(.+)\((.+)\)>" match (greedy captures, '.'
// not crossing a line end); every match's result type goes to io as an output.
bool FunctionArguments(const std::string& text, FastletTypeIO& io, std::string& arguments) {
  static const std::string kHead = "std::function<";
  bool found = false;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t p = text.find(kHead, from);
    if (std::string::npos == p) break;
    const long long s = static_cast<long long>(p + kHead.size());
    long long lineEnd = s;
    while (lineEnd < static_cast<long long>(text.size()) && !IsLineEnd(text[lineEnd])) ++lineEnd;
    // The greedy captures: the last ")>" of the line, then the last "(" that leaves both
    // captures at least one character.
    long long close = -1;
    for (long long j = lineEnd - 2; j >= s + 3; --j)
      if (')' == text[j] && '>' == text[j + 1]) {
        close = j;
        break;
      }
    long long open = -1;
    for (long long i = close - 2; close >= 0 && i >= s + 1; --i)
      if ('(' == text[i]) {
        open = i;
        break;
      }
    if (open < 0) {
      from = p + 1;
      continue;
    }
    io.emplace_back("O", tqcore::trim(text.substr(s, open - s)));
    arguments = text.substr(open + 1, close - open - 1);
    found = true;
    from = static_cast<size_t>(close + 2);
  }
  return found;
}

void ClassifyArguments(const std::string& arguments, FastletTypeIO& io) {
  for (std::string piece : tqcore::split(arguments, ",")) {
    const std::string trimmed = tqcore::trim(piece);
    if (EndsWith(piece, " const &") || EndsWith(piece, " const *")) {
      ReplaceAll(piece, " const &", "");
      ReplaceAll(piece, " const *", "");
      io.emplace_back("I", tqcore::trim(piece));
    } else if (0 == trimmed.rfind("const", 0) && (EndsWith(trimmed, "&") || EndsWith(trimmed, "*"))) {
      // The compiler of this platform writes the qualifier first: "const T&".
      io.emplace_back("I", tqcore::trim(trimmed.substr(5, trimmed.size() - 6)));
    } else if (EndsWith(piece, "&")) {
      ReplaceAll(piece, "&", "");
      io.emplace_back("O", tqcore::trim(piece));
    } else {
      io.emplace_back("I", trimmed);
    }
  }
}

CCSFastletRegistry& Registry() { return tqcore::CCoreServiceManager::GetInstance().service<CCSFastletRegistry>(); }

tqcore::CExpected<bool> FastletList(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.fastlet.list");
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  Registry().enumerate([](const std::pair<std::string, std::string>& fastlet) {
    char line[512];
    tqcore::cout << tqcore::TqF(line, sizeof(line), "%40s\n", fastlet.first.c_str());
    return true;
  });
  return true;
}

tqcore::CExpected<bool> FastletType(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.fastlet.type");
  CStatementArgumentsBuilder args;
  tqcore::CExpected<bool> made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const std::string name = args.local<std::string>("name", "");
  if (name.empty()) return TQ_ERROR("Empty name");
  CCSFastletRegistry& registry = Registry();
  if (!registry.contains(name)) return TQ_ERROR("Fastlet not found");
  tqcore::cout << registry.typeForFastlet(name).c_str() << "\n";
  return true;
}

tqcore::CExpected<bool> FastletDump(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.fastlet.dump");
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  tqcore::CFileWriter file;
  // A file that cannot be written is the statement's error, not one line per fastlet.
  tqcore::CExpected<bool> opened = file.open("fastletdecl.h", 0);
  if (opened.isError()) return opened.error();
  tqcore::CExpected<bool> written = file.print(
      "TQ_TAG(fastletdecl); TQ_FUN(\"fastletdecl\");\n"
      "auto& csm = tqcore::CCoreServiceManager::GetInstance();\n"
      "auto& fsr = csm.service<tqacc::CCSFastletRegistry>();\n");
  Registry().enumerate([&](const std::pair<std::string, std::string>& fastlet) {
    if (written.isError()) return false;
    // Names of 128 characters or more are cut to the 127 the variable name holds.
    char variable[128] = {};
    std::strncpy(variable, fastlet.first.c_str(), sizeof(variable) - 1);
    for (char& c : variable)
      if (':' == c) c = '_';
    FastletTypeIO io;
    const std::string type = ManipulateFastletType(fastlet.second, io);
    char line[2048];
    written = file.print(tqcore::TqF(line, sizeof(line), "using t_%s = %s; auto %s = fsr.fastlet(t_%s,\"%s\");\n",
                                     variable, type.c_str(), variable, variable, fastlet.first.c_str()));
    return !written.isError();
  });
  file.close();
  if (written.isError()) return written.error();
  return true;
}

}  // namespace

std::string ManipulateFastletType(const std::string& type, FastletTypeIO& io) {
  TQ_TRACE_SCOPE("tqacc::ManipulateFastletType");
  std::string text = type;
  for (const auto& [from, to] : ReplacementRows()) ReplaceAll(text, from, to);
  for (const auto& [name, manipulator] : Manipulators())
    if (manipulator) text = manipulator(text, io);
  std::string arguments;
  if (FunctionArguments(text, io, arguments)) ClassifyArguments(arguments, io);
  return text;
}

void RegisterFastletTypeManipulator(const std::string& name, const FastletTypeManipulator& manipulator) {
  TQ_TRACE_SCOPE("tqacc::RegisterFastletTypeManipulator");
  if (!Manipulators().emplace(name, manipulator).second) {
    auto [buffer, size] = tqcore::CConsole::GetThreadLocalBuffer();
    tqcore::CConsole::GetInstance().err(
        tqcore::TqF(buffer, size, "[RegisterFastletTypeManipulator]: Already registered \"%s\" !\n", name.c_str()));
  }
}

void UnregisterFastletTypeManipulator(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::UnregisterFastletTypeManipulator");
  if (0 == Manipulators().erase(name)) {
    auto [buffer, size] = tqcore::CConsole::GetThreadLocalBuffer();
    tqcore::CConsole::GetInstance().err(
        tqcore::TqF(buffer, size, "[UnregisterFastletTypeManipulator]: NO \"%s\" !\n", name.c_str()));
  }
}

void CCSScriptingEngine::keywordRegisterFastlets() {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::keywordRegisterFastlets");
  detail::RegisterKeywords(*this, ___ct,
                           {{"tools.fastlet.list", FastletList},
                            {"tools.fastlet.dump", FastletDump},
                            {"tools.fastlet.type", FastletType}},
                           {{"tools.fastlet.dump", "Dump C++1x declarative list of statements"},
                            {"tools.fastlet.list", "List all registered fastlets"},
                            {"tools.fastlet.type", "name:string=<name>, Get type for specified fastlet"}});
}

}  // namespace tqacc
