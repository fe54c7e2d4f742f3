// The scripted writer's language (lines, tokens, parameters, "#ITERATOR#"), its keyword table
// with the help texts, the file statements (create_file, open_file, write_file), help and the
// dispatch of cloned statements.
#include "acc_hd_scriptable_writer.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "acc_hd_loader_ref.h"
#include "acc_hd_scriptable_writer_impl.h"
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_hd_loader.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "core_text_heap.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_hd_scriptable_writer");

namespace tqacc {

namespace {

struct SKeyword {
  const char* keyword;
  const char* help;  // null: no help text
};

// The keywords in registration order with their help texts.
const SKeyword kKEYWORDS[] = {
    {"help", nullptr},
    {"create_file", "Create new HD file\n>create_file <FILEPATH.hd>\n  <FILEPATH.hd>: path hd to create, "},
    {"open_file", "Update an existing HD file\n>open_file <FILEPATH.hd>\n  <FILEPATH.hd>: path hd to overwrite"},
    {"write_file", "Save file\n>write_file"},
    {"add_group", "Add group\n>add_group <HDPATH>\n  <HDPATH>: path on HD (if on GroupIterator is relative path)"},
    {"add_group_iterator",
     "Add group iteration\n>add_group_iterator <HDPREFPATH> <COUNT> <ZEROPADDING>\n  <HDPREFPATH>: prefix hd path (if "
     "on other GroupIterator is end part)\n  <COUNT>: number of iteration\n  <ZEROPADDING>: number of zero to add on hd "
     "path building\n"},
    {"end_group_iterator",
     "End group iteration (if all iterations are completed go to next item) otherwise jump to add_group_iterator "
     "statement\n>end_group_iterator"},
    {"add_dataset",
     "Add dataset\n>add_dataset <HDPATH> EMPTY   <PIXELTYPE> <WIDTH> <HEIGHT> <NUMLAYERS> DISCARD\n>add_dataset "
     "<HDPATH> IMGID   <IMGID> DISCARD\n>add_dataset <HDPATH> IMGNAME <IMGNAME> DISCARD\n>add_dataset <HDPATH> BUFID   "
     "<TYPE> <RANK> <DIM1> ... <BUFID> DISCARD\n>add_dataset <HDPATH> BUFNAME <TYPE> <RANK> <DIM1> ... <BUFNAME> "
     "DISCARD\n>add_dataset <HDPATH> MAPPED DISCARD\n>add_dataset <HDPATH> PATH    <IMAGEPATH> DISCARD\n  <HDPATH>: "
     "path on HD (if on GroupIterator is relative path)\n  EMPTY: add a empty image with given pixel type width and "
     "height info\n  IMGID: add image taken from registry given it id\n  IMGNAME: add image taken from registry given "
     "it name\n  BUFID: add buffer with type/dims taken from registry given it id\n  BUFNAME: add buffer with "
     "type/dims taken from registry given it name\n  MAPPED: add image taken from registry with name equal to hd "
     "path\n  PATH: add image taken from file system given it path\n  DISCARD: discard item if are errors on adding "
     "it, not return error"},
    {"add_attribute",
     "Add attribute with default management on fail\n>add_attribute <HDPATH> DEFAULT <TYPE> <RANK> <DIM1> "
     "...\n>add_attribute <HDPATH> DEFVAL  <TYPE> <RANK> <DIM1> ... <DEFVAL>\n>add_attribute <HDPATH> EMPTY   <TYPE> "
     "<RANK> <DIM1> ...\n>add_attribute <HDPATH> BUFID   <TYPE> <RANK> <DIM1> ... <BUFID> <DEFAULT>\n>add_attribute "
     "<HDPATH> MAPPED  <DEFAULT>\n>add_attribute <HDPATH> BUFNAME <TYPE> <RANK> <DIM1> ... <BUFNAME> "
     "<DEFAULT>\n>add_attribute <HDPATH> VALUES  <TYPE> <RANK> <DIM1> ... <VAL1> ...<DEFAULT>\n<HDPATH>: path on HD "
     "(if on GroupIterator is relative path)\nDEFAULT: add a default buffer with given type/dims\nDEFVAL: add a "
     "default buffer with given type/dims and <DEFVAL> value\nEMPTY: add a empty buffer with given "
     "type/dims\nBUFID: add buffer with type/dims taken from registry given it id\nBUFNAME: add buffer with type/dims "
     "taken from registry given it name\nMAPPED: add buffer with type/dims taken from registry with name equal to hd "
     "path\nVALUES: add buffer with type/dims builded with <VALx> literal values\n<DEFAULT> : "
     "[DISCARD/DEFAULT/DEFVAL/EMPTY/VALUES] type default with type/dims taken to use if buffer getting fails"},
    {"clone_file",
     "Clone fully a hd file\n>clone_file <FILEPATH.hd>\n  <FILEPATH.hd>: hd file path to fully clone"},
    {"clone_item",
     "Clone item from hd file\n>clone_item <FILEPATH.hd> <HDPATH_SOURCE> <HDPATH_DEST>\n  <FILEPATH.hd>: hd file "
     "path from where to take cloning item\n  <HDPATH_SOURCE> : item path to clone\n  <HDPATH_DEST> : item path to "
     "clone (optional, if not setted is equal to <HDPATH_SOURCE>"},
    {"clone_item_full",
     "Clone item with childs from hd file\n>clone_item_full <FILEPATH.hd> <HDPATH_SOURCE> <HDPATH_DEST>\n  "
     "<FILEPATH.hd>: hd file path from where to take root cloning item\n  <HDPATH_SOURCE> : item path to clone\n  "
     "<HDPATH_DEST> : item path to clone (optional, if not setted is equal to <HDPATH_SOURCE>"},
    {"clone_attribute",
     "Clone attribute from hd file with default management on fail\n>clone_attribute <FILEPATH.hd> <HDPATH_SOURCE> "
     "<HDPATH_DEST> <TYPE> <RANK> <DIM1> <DEFAULT> ...\n  <FILEPATH.hd>: hd file path from where to take cloning "
     "attribute,   <HDPATH_SOURCE> : item path to clone\n  <HDPATH_DEST> : item path to clone (optional, if not "
     "setted is equal to <HDPATH_SOURCE>\n  <DEFAULT> : [DISCARD/DEFAULT/DEFVAL/EMPTY/VALUES] type default with "
     "type/dims taken to use if cloning fails"},
    {"discard_item", "Discard item on writing\n>discard_item <HDPATH>\n  <HDPATH>: hd item path to discard on writing"},
    {"discard_item_full",
     "Discard items on writing\n>discard_item_full <HDPATH>\n  <HDPATH>: root hd item path to discard on writing"},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Words of an unquoted piece, split at runs of white space.
void AppendWords(const std::string& piece, std::vector<std::string>& out) {
  size_t i = 0;
  while (i < piece.size()) {
    while (i < piece.size() && IsBlank(piece[i])) ++i;
    if (i == piece.size()) break;
    size_t j = i;
    while (j < piece.size() && !IsBlank(piece[j])) ++j;
    std::string word = piece.substr(i, j - i);
    out.push_back(word == "#EMPTY" ? std::string() : std::move(word));
    i = j;
  }
}

// Every occurrence of what in text replaced by with, searching on after each inserted text.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The leftmost "${name}" (name: one or more characters other than "}"), as (whole, name).
bool FirstPlaceholder(const std::string& text, std::string& whole, std::string& name) {
  for (size_t at = text.find("${"); at != std::string::npos; at = text.find("${", at + 1)) {
    const size_t close = text.find('}', at + 2);
    if (close == std::string::npos) return false;
    if (close == at + 2) continue;
    whole = text.substr(at, close - at + 1);
    name = text.substr(at + 2, close - at - 2);
    return true;
  }
  return false;
}

void PrintHelp(const std::string& keyword, const std::string& help) {
  std::vector<std::string> pieces;
  size_t from = 0;
  for (;;) {
    const size_t nl = help.find('\n', from);
    if (nl == std::string::npos) {
      if (from < help.size() || pieces.empty()) pieces.push_back(help.substr(from));
      break;
    }
    pieces.push_back(help.substr(from, nl - from));
    from = nl + 1;
  }
  std::string text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string line(21 + pieces[i].size() + std::max<size_t>(keyword.size(), 20) + 2, '\0');
    const int n = (0 == i) ? std::snprintf(line.data(), line.size(), "%20s %s\n", keyword.c_str(), pieces[i].c_str())
                           : std::snprintf(line.data(), line.size(), "%*s %s\n", 20, "", pieces[i].c_str());
    line.resize(n > 0 ? static_cast<size_t>(n) : 0);
    text += line;
  }
  text += "\n";
  tqcore::cout << text.c_str();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The writer

CHDScriptableWriter::CHDScriptableWriter() {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::CHDScriptableWriter");
  m_pImpl = new (std::nothrow) Impl();
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  if (nullptr == m_pImpl) return;
  m_pImpl->m_InitializeWriter();
  setupCommands();
}

CHDScriptableWriter::~CHDScriptableWriter() {
  if (nullptr != m_pImpl) m_pImpl->m_InitializeWriter();
  delete m_pImpl;
}

void CHDScriptableWriter::setupCommands() {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::setupCommands");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  Impl* p = m_pImpl;
  using Handler = tqcore::CAbstractScript::KeywordHandler;
  const std::map<std::string, Handler> handlers = {
      {"help", [p, this](Item& i) { return p->m_HelpStatement(i, *this); }},
      {"create_file", [p](Item& i) { return p->m_CreateOpenStatement(i); }},
      {"open_file", [p](Item& i) { return p->m_CreateOpenStatement(i); }},
      {"write_file", [p](Item& i) { return p->m_WriteStatement(i); }},
      {"add_group", [p](Item& i) { return p->m_AddGroupStatement(i); }},
      {"add_group_iterator", [p](Item& i) { return p->m_AddGIteratorStatement(i); }},
      {"end_group_iterator", [p](Item& i) { return p->m_EndGIteratorStatement(i); }},
      {"add_dataset", [p](Item& i) { return p->m_AddDatasetStatement(i); }},
      {"add_attribute", [p](Item& i) { return p->m_AddAttributeStatement(i); }},
      {"clone_file", [p](Item& i) { return p->m_CloneStatement(i); }},
      {"clone_item", [p](Item& i) { return p->m_CloneStatement(i); }},
      {"clone_item_full", [p](Item& i) { return p->m_CloneStatement(i); }},
      {"clone_attribute", [p](Item& i) { return p->m_CloneStatement(i); }},
      {"discard_item", [p](Item& i) { return p->m_DiscardItem(i, false); }},
      {"discard_item_full", [p](Item& i) { return p->m_DiscardItem(i, true); }},
  };
  for (const SKeyword& k : kKEYWORDS) {
    if (nullptr != k.help) {
      auto exp = setKeywordHelp(k.keyword, k.help);
      if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "setKeywordHelp(keyword, help)", exp.error().message());
    }
    auto exp = setKeywordHandler(k.keyword, handlers.at(k.keyword));
    if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "setKeywordHandler(keyword, handler)", exp.error().message());
  }
}

void CHDScriptableWriter::setParameters(const tqcore::CProperties& parameters) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::setParameters");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return;
  m_pImpl->m_Parameters.clear();
  std::vector<std::pair<std::string, uint32_t>> keys;
  parameters.keys(keys);
  for (const auto& entry : keys) {
    bool failed = false;
    const std::string value = tqcore::PGet<std::string>(
        parameters, entry.first, std::string(), [&](const std::string& key, const tqcore::CError& error) {
          failed = true;
          ___ct.logE(nullptr, "Parameter %s error: %s", key.c_str(), error.messageOnly());
        });
    if (!failed) m_pImpl->m_Parameters.emplace(entry.first, value);
  }
}

void CHDScriptableWriter::clear() {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::clear");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr != m_pImpl) m_pImpl->m_InitializeWriter();
}

void CHDScriptableWriter::monitor() {}

tqcore::CExpected<uint64_t> CHDScriptableWriter::load(const char* data, uint64_t size) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::load");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation is NULL");
  if (nullptr == m_pImpl) return TQ_ERROR("Implementation is NULL");
  // At most size bytes, and no further than a zero byte.
  const uint64_t n = (nullptr == data) ? 0 : strnlen(data, size);
  const std::string text(nullptr == data ? "" : data, n);
  // Statement indexes continue the item list, so the jumps of a second load stay right.
  uint64_t index = count();
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    std::string strLine = tqcore::ltrim(text.substr(from, nl - from));
    from = nl + 1;
    auto filled = m_pImpl->m_FillParametersOnScript(strLine);
    if (filled.isError()) {
      ___ct.logE(nullptr, "%s E=%s", "m_pImpl->m_FillParametersOnScript(strLine)", filled.error().message());
      return filled.error();
    }
    if (strLine.empty() || strLine[0] == '#') continue;
    std::vector<std::string> vArgs;
    auto split = m_pImpl->m_SplitLine(strLine, vArgs);
    if (split.isError()) {
      ___ct.logE(nullptr, "%s E=%s", "m_pImpl->m_SplitLine(strLine, vArgs)", split.error().message());
      return split.error();
    }
    if (vArgs.empty() || vArgs.front().empty()) continue;
    Item item;
    item.uKeywordHash = HDKeywordHash(vArgs.front());
    item.szPosition = index++;
    item.strKeyword = vArgs.front();
    item.vArguments.assign(vArgs.begin() + 1, vArgs.end());
    push(item);
  }
  return size;
}

tqcore::CExpected<bool> HDRunScript(CHDScriptableWriter& writer) {
  while (!writer.isTerminated()) {
    const uint64_t before = writer.currentIndex();
    auto step = writer.executeOneStep();
    if (step.isError()) return step.error();
    if (!writer.isTerminated() && writer.currentIndex() == before)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Impl: language

void CHDScriptableWriter::Impl::m_InitializeWriter() {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_InitializeWriter");
  if (m_CloneFuture.valid()) m_CloneFuture.wait();
  if (m_WriteFuture.valid()) m_WriteFuture.wait();
  m_CloneFuture = std::future<SCloneResult>();
  m_WriteFuture = std::future<bool>();
  m_strFileName.clear();
  m_Writer = CHDWriterRef();
  m_bCloning = m_bClonedPending = m_bWriting = m_bWriteFailed = false;
  m_ClonedItems.clear();
  m_GroupIterators.clear();
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  if (manager.exists(CCSHDLoaderRegistry::Type())) {
    auto& loaders = manager.service<CCSHDLoaderRegistry>();
    for (uint32_t id : m_LoaderIds)
      if (loaders.contains(id)) CHDLoaderRef(id).unload();
  }
  m_LoaderIds.clear();
  if (manager.exists(CCSCoreBufferRegistry::Type())) {
    auto& buffers = manager.service<CCSCoreBufferRegistry>();
    for (uint64_t id : m_BufferIds) {
      if (!buffers.contains(id)) continue;
      auto exp = buffers.itemRemove(id);
      if (exp.isError()) ___ct.logE(nullptr, "%s E=%s", "buffers.itemRemove(id)", exp.error().message());
    }
  }
  m_BufferIds.clear();
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_FillParametersOnScript(std::string& strLine) const {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_FillParametersOnScript");
  for (const auto& [key, value] : m_Parameters) ReplaceAll(strLine, key, value);
  if (strLine.empty() || strLine[0] == '#') return true;
  std::string whole, name;
  if (!FirstPlaceholder(strLine, whole, name)) return true;
  bool reported = false;
  for (const std::string* text : {&whole, &name}) {
    if (text->find("#ITERATOR#") != std::string::npos) continue;
    reported = true;
    ___ct.logE(nullptr, "Parameter on script not replaced: %s", text->c_str());
    tqcore::CConsole::GetInstance().perr("Parameter on script not replaced: %s\n", text->c_str());
  }
  if (reported) return TQ_ERROR("Not all script parameters have been replaced");
  return true;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_SplitLine(const std::string& strLine,
                                                               std::vector<std::string>& vArgs) const {
  std::vector<std::string> tokens = HDScriptTokens(strLine);
  vArgs.insert(vArgs.end(), std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end()));
  return true;
}

std::vector<std::string> HDScriptTokens(const std::string& strLine) {
  std::vector<std::string> vArgs;
  std::string line = strLine;
  ReplaceAll(line, "\"\"", "\"#EMPTY#\"");
  // Pieces between quotes; even positions lie outside quotes. No piece after a final quote.
  std::vector<std::string> pieces;
  size_t from = 0;
  for (;;) {
    const size_t q = line.find('"', from);
    if (q == std::string::npos) {
      if (from < line.size() || pieces.empty()) pieces.push_back(line.substr(from));
      break;
    }
    pieces.push_back(line.substr(from, q - from));
    from = q + 1;
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i % 2 == 1) {
      vArgs.push_back(pieces[i] == "#EMPTY#" ? std::string() : pieces[i]);
    } else {
      AppendWords(pieces[i], vArgs);
    }
  }
  return vArgs;
}

tqcore::CExpected<std::vector<std::string>> CHDScriptableWriter::Impl::m_PrepareArguments(
    const std::vector<std::string>& vArgs) const {
  if (m_GroupIterators.empty()) return vArgs;
  const std::string current = std::to_string(m_GroupIterators.rbegin()->second.uCurrent);
  std::vector<std::string> out;
  out.reserve(vArgs.size());
  for (const std::string& arg : vArgs) {
    std::string copy = arg;
    ReplaceAll(copy, "#ITERATOR#", current);
    auto filled = m_FillParametersOnScript(copy);
    if (filled.isError()) return filled.error();
    out.push_back(std::move(copy));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Impl: file statements

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_CreateOpenStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_CreateOpenStatement");
  if (item.vArguments.empty()) return TQ_ERROR("Required file name");
  m_InitializeWriter();
  tqcore::CProperties properties;
  (void)tqcore::PSet<bool>(properties, "create_file", item.strKeyword == "create_file");
  auto prepared = m_PrepareArguments(item.vArguments);
  if (prepared.isError()) return prepared.error();
  m_strFileName = prepared.get().front();
  for (char& c : m_strFileName)
    if (c == '\\') c = '/';
  m_Writer = CHDWriterRef::Create(m_strFileName.c_str(), nullptr, properties);
  if (m_Writer.isNIL()) return TQ_ERROR("Check your IOFILTERs installations");
  item.uAction |= tqcore::CAbstractScript::kGO_NEXT_ITEM;
  return true;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_WriteStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_WriteStatement");
  if (m_Writer.isNIL()) return TQ_ERROR("HD Writer not is initialized");
  if (m_bWriteFailed) return TQ_ERROR("Writer HD error: show log for more informations");
  if (!m_bWriting) {
    auto prepared = m_PrepareArguments(item.vArguments);
    if (prepared.isError()) return prepared.error();
    m_WriteFuture = m_Writer.asyncWrite(m_strFileName.c_str());
    m_bWriting = true;
    return true;
  }
  if (m_WriteFuture.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
  m_bWriting = false;
  const bool written = m_WriteFuture.get();
  if (!written) {
    m_bWriteFailed = true;
    return TQ_ERROR("Writer HD error: show log for more informations");
  }
  m_InitializeWriter();
  item.uAction |= tqcore::CAbstractScript::kGO_NEXT_ITEM;
  return true;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_HelpStatement(ScriptItem& item, tqcore::CAbstractScript& script) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_HelpStatement");
  item.uAction = tqcore::CAbstractScript::kGO_NEXT_ITEM;
  // A keyword without a handler has no help (the base would answer its placeholder text).
  const auto helpOf = [&script](const std::string& keyword) {
    auto handler = script.keywordHandlerFor(keyword);
    if (!handler.isError()) return script.helpForKeyword(keyword);
    (void)handler.error();
    return std::string();
  };
  if (item.vArguments.empty()) {
    tqcore::cout << "Available keywords: ";
    tqcore::cout << "\n";
    script.enumerate([&](const std::string& keyword) { PrintHelp(keyword, helpOf(keyword)); });
    return true;
  }
  PrintHelp(item.vArguments.front(), helpOf(item.vArguments.front()));
  return true;
}

tqcore::CExpected<bool> CHDScriptableWriter::Impl::m_AddStatement(ScriptItem& item) {
  TQ_TRACE_SCOPE("tqacc::CHDScriptableWriter::Impl::m_AddStatement");
  if (item.strKeyword == "add_group") return m_AddGroupStatement(item);
  if (item.strKeyword == "add_dataset") return m_AddDatasetStatement(item);
  if (item.strKeyword == "add_attribute") return m_AddAttributeStatement(item);
  return TQ_ERROR("Unrecognized cloned command");
}

}  // namespace tqacc
