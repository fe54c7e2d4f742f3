// The property-tree form of a graph, its header defaults and graph files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>

#include "core_buffer_any.h"
#include "core_buffer_disk.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_format.h"
#include "core_property_io.h"
#include "core_service_manager.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_trace.h"
#include "stream_graph_internal.h"

namespace tqstream {


namespace {

void PrintIfFailed(tqcore::CExpected<uint64_t>&& exp) {
  if (exp.isError()) tqcore::CConsole::GetInstance().perr("%s\n", exp.error().message());
}

std::string UserName() {
  tqcore::CProperties info;
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  tqcore::CExpected<bool> r = manager.exists(tqcore::CCSOperatingSystem::Type())
                                  ? manager.service<tqcore::CCSOperatingSystem>().userInfo(info)
                                  : tqcore::CCSOperatingSystem().userInfo(info);
  if (r.isError()) (void)r.error();
  return tqcore::PGet<std::string>(info, "user_name", "?");
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[64];
  std::strftime(text, sizeof(text), "%FT%T", &tm);
  return text;
}

// Built once per process: the user name and creation date are those of the first use.
const std::map<std::string, std::string>& HeaderDefaults() {
  static const std::map<std::string, std::string> table = {
      {"Authors", UserName()},
      {"Copyright", "(C) 2025 by You"},
      {"Remarks", "No remarks."},
      {"Description", "This is a graph"},
      {"Filename", ""},
      {"Version", "0.0.0"},
      {"Icon", ""},
      {"@Icon", "kFILESELECT"},
      {"ImagePath", ""},
      {"@ImagePath", "kFILESELECT"},
      {"Creation Date", UtcNow()},
  };
  return table;
}

std::string NormalisedPath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if ('\\' == c) c = '/';
  return p;
}

// The first of key, key.1, key.2 ... not yet present in the set.
std::string FreeKey(const tqcore::CProperties& set, const std::string& key) {
  std::string candidate = key;
  for (uint32_t n = 1; set.contains(candidate); ++n) candidate = tqcore::StringFormat("%s.%u", key.c_str(), n);
  return candidate;
}

// Collects one line per failing required key.
struct SCollector {
  std::vector<std::string> lines;
  tqcore::CPropertyErrorHandler fn() {
    return [this](const std::string& key, const tqcore::CError& e) {
      lines.push_back(tqcore::StringFormat("For %s, %s", key.c_str(), e.messageOnly()));
    };
  }
  bool raised() const { return !lines.empty(); }
  std::string text() const { return tqcore::join(lines, "\n"); }
};

}  // namespace

void detail::SetHeaderDefaults(tqcore::CProperties& dynamic) {
  for (const auto& [key, value] : HeaderDefaults()) {
    if (dynamic.contains(key)) continue;
    PrintIfFailed(tqcore::PSet<std::string>(dynamic, key, value));
  }
}

tqcore::CProperties CGraph::toProperties() const {
  TQ_GRAPH_SCOPE("tqstream::CGraph::toProperties");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  tqcore::CProperties tree;
  std::vector<uint32_t> ids;
  nodes(ids, nullptr);
  std::vector<Edge> list;
  edges(list);
  tqcore::CProperties nodeSet;
  for (uint32_t id : ids) {
    const CGraphNodeAbstract& node = nodeByID(id);
    if (node.isNIL()) continue;
    tqcore::CProperties entry;
    PrintIfFailed(tqcore::PSet<std::string>(entry, "NodeName", node.name()));
    PrintIfFailed(tqcore::PSet<uint32_t>(entry, "NodeID", node.id()));
    PrintIfFailed(tqcore::PSet<std::string>(entry, "NodeUniqueTag", node.uniqueTag()));
    PrintIfFailed(tqcore::PSet<std::string>(entry, "NodeType", node.type()));
    PrintIfFailed(tqcore::PSet<tqcore::CProperties>(entry, "NodeControls", node.control()));
    PrintIfFailed(tqcore::PSet<tqcore::CProperties>(entry, "NodeGlobals", node.globals()));
    PrintIfFailed(tqcore::PSet<tqcore::CProperties>(entry, "NodeData", node.data()));
    // Two nodes renamed alike both survive: the later entry's key gets a suffix.
    PrintIfFailed(tqcore::PSet<tqcore::CProperties>(nodeSet, FreeKey(nodeSet, node.name()), entry));
  }
  tqcore::CProperties edgeSet;
  uint64_t index = 0;
  for (const Edge& e : list) {
    const CGraphNodeAbstract& s = nodeByID(e.idSrc());
    const CGraphNodeAbstract& t = nodeByID(e.idTgt());
    const std::string srcPin = e.strSrcPinName();
    const std::string tgtPin = e.strTgtPinName();
    const std::string& st = s.pinGet(srcPin, 0).strType;
    const std::string& tt = t.pinGet(tgtPin, 0).strType;
    tqcore::CProperties entry;
    PrintIfFailed(tqcore::PSet<uint64_t>(entry, "Index", index++));
    PrintIfFailed(tqcore::PSet<std::string>(entry, "SourceNode", s.name()));
    PrintIfFailed(tqcore::PSet<uint32_t>(entry, "SourceNodeID", e.idSrc()));
    PrintIfFailed(tqcore::PSet<std::string>(entry, "SourcePinName", srcPin));
    PrintIfFailed(tqcore::PSet<std::string>(entry, "TargetNode", t.name()));
    PrintIfFailed(tqcore::PSet<uint32_t>(entry, "TargetNodeID", e.idTgt()));
    PrintIfFailed(tqcore::PSet<std::string>(entry, "TargetPinName", tgtPin));
    PrintIfFailed(tqcore::PSet<std::string>(entry, "DataType", st == tt ? st : std::string("*MISMATCH!")));
    const std::string key =
        "[" + s.name() + "]." + srcPin + " ==>> [" + t.name() + "]." + tgtPin;  // not cut at any length
    PrintIfFailed(tqcore::PSet<tqcore::CProperties>(edgeSet, FreeKey(edgeSet, key), entry));
  }
  PrintIfFailed(tqcore::PSet<std::string>(tree, "ObjectType", "Graph"));
  PrintIfFailed(tqcore::PSet<std::string>(tree, "Platform", "Orvantis"));
  PrintIfFailed(tqcore::PSet<std::string>(tree, "Name", name()));
  PrintIfFailed(tqcore::PSet<tqcore::CProperties>(tree, "Dynamic", m_pImpl->dynamic));
  PrintIfFailed(tqcore::PSet<uint64_t>(tree, "NumberOfNodes", uint64_t(ids.size())));
  PrintIfFailed(tqcore::PSet<uint64_t>(tree, "NumberOfEdges", uint64_t(list.size())));
  if (!ids.empty()) PrintIfFailed(tqcore::PSet<tqcore::CProperties>(tree, "Nodes", nodeSet));
  if (!list.empty()) PrintIfFailed(tqcore::PSet<tqcore::CProperties>(tree, "Edges", edgeSet));
  PrintIfFailed(tqcore::PSet<std::string>(tree, "FormatVersion", "3"));
  return tree;
}

tqcore::CExpected<uint64_t> CGraph::fromProperties(const tqcore::CProperties& tree) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::fromProperties");
  TQ_BUG_IF(nullptr == m_pImpl, "Pointer to implementation is NULL");
  using tqcore::CProperties;
  using tqcore::PGet;
  if (PGet<std::string>(tree, "ObjectType", std::string()) != "Graph") return TQ_ERROR("Not a graph");
  const std::string version = PGet<std::string>(tree, "FormatVersion", std::string());
  if (version != "3")
    return TQ_ERROR(tqcore::StringFormat("Version Mismatch. Found %s, Expected %s", version.c_str(), "3").c_str());
  SCollector top;
  const std::string graphName = PGet<std::string>(tree, "Name", std::string(), top.fn());
  const CProperties dynamic = PGet<CProperties>(tree, "Dynamic", CProperties());
  const uint64_t nodeCount = PGet<uint64_t>(tree, "NumberOfNodes", 0, top.fn());
  const uint64_t edgeCount = PGet<uint64_t>(tree, "NumberOfEdges", 0, top.fn());
  const CProperties nodeSet = PGet<CProperties>(tree, "Nodes", CProperties(), top.fn());
  const CProperties edgeSet = PGet<CProperties>(tree, "Edges", CProperties());
  if (top.raised()) return TQ_ERROR(tqcore::StringFormat("Object pre-validation failed: %s", top.text().c_str()).c_str());
  m_pImpl->dynamic = dynamic;
  setName(graphName);
  detail::SetHeaderDefaults(m_pImpl->dynamic);
  if (nodeSet.keyCount() != nodeCount) return TQ_ERROR("Node count mismatch");
  if (edgeSet.keyCount() != edgeCount) return TQ_ERROR("Edge count mismatch");

  std::map<uint32_t, uint32_t> newIdFor;
  std::vector<std::pair<std::string, uint32_t>> keys;
  nodeSet.keys(keys);
  for (const auto& [key, typeId] : keys) {
    SCollector c;
    const CProperties entry = PGet<CProperties>(nodeSet, key, CProperties(), c.fn());
    const std::string nodeName = PGet<std::string>(entry, "NodeName", std::string(), c.fn());
    const uint32_t oldId = PGet<uint32_t>(entry, "NodeID", 0, c.fn());
    const std::string tag = PGet<std::string>(entry, "NodeUniqueTag", std::string());
    const std::string nodeType = PGet<std::string>(entry, "NodeType", std::string(), c.fn());
    const CProperties controls = PGet<CProperties>(entry, "NodeControls", CProperties(), c.fn());
    const CProperties globalsSet = PGet<CProperties>(entry, "NodeGlobals", CProperties(), c.fn());
    const CProperties dataSet = PGet<CProperties>(entry, "NodeData", CProperties(), c.fn());
    if (c.raised()) return TQ_ERROR(tqcore::StringFormat("Node validation failed: %s", c.text().c_str()).c_str());
    // Checked before the node exists: a repeated tag would otherwise reach nodeAdd as a bug.
    if (!tag.empty() && m_pImpl->m_mapIDByUniqueTag.count(tag) != 0)
      return TQ_ERROR(tqcore::StringFormat("Node validation failed: duplicate unique tag %s", tag.c_str()).c_str());
    CGraphNodeAbstract& node = CreateNode(nodeType, dataSet);
    if (node.isNIL()) return TQ_ERROR("Create returned NIL node");
    newIdFor[oldId] = node.id();
    node.setName(nodeName);
    node.setUniqueTag(tag);
    node.control() = controls;
    node.globals() = globalsSet;
    node.update();
    auto added = nodeAdd(node, kRUN);
    if (added.isError()) {
      tqcore::CError e = added.error();
      auto d = DestroyNode(node);
      if (d.isError()) (void)d.error();
      return e;
    }
  }

  keys.clear();
  edgeSet.keys(keys);
  for (const auto& [key, typeId] : keys) {
    SCollector c;
    const CProperties entry = PGet<CProperties>(edgeSet, key, CProperties(), c.fn());
    const uint64_t index = PGet<uint64_t>(entry, "Index", 0, c.fn());
    (void)PGet<std::string>(entry, "SourceNode", std::string(), c.fn());
    const uint32_t srcId = PGet<uint32_t>(entry, "SourceNodeID", 0, c.fn());
    const std::string srcPin = PGet<std::string>(entry, "SourcePinName", std::string(), c.fn());
    (void)PGet<std::string>(entry, "TargetNode", std::string(), c.fn());
    const uint32_t tgtId = PGet<uint32_t>(entry, "TargetNodeID", 0, c.fn());
    const std::string tgtPin = PGet<std::string>(entry, "TargetPinName", std::string(), c.fn());
    (void)PGet<std::string>(entry, "DataType", std::string(), c.fn());
    const unsigned long long shown = index;
    if (c.raised())
      return TQ_ERROR(tqcore::StringFormat("(%llx) Edge validation failed: %s", shown, c.text().c_str()).c_str());
    for (uint32_t oldId : {srcId, tgtId}) {
      if (newIdFor.count(oldId) == 0)
        return TQ_ERROR(tqcore::StringFormat("(%llx) Edge validation failed: unknown node id %u", shown, oldId).c_str());
    }
    std::string edgeKey;
    auto connected = connect(newIdFor[srcId], srcPin, newIdFor[tgtId], tgtPin, edgeKey);
    if (connected.isError()) return connected.error();
    auto edge = edgeByKey(edgeKey);
    if (edge.isError()) return edge.error();
  }
  update();
  return uint64_t(0);
}

tqcore::CExpected<uint64_t> CGraph::ToFile(const CGraph& graph, const std::string& path) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::ToFile");
  const std::string target = NormalisedPath(path);
  const tqcore::CHeapBuffer stream = tqcore::CAny2BufferHelper<tqcore::CProperties>::to(graph.toProperties());
  if (stream.isNIL()) return TQ_ERROR("Could not serialize");
  const std::string cantWrite = tqcore::StringFormat("Could not open file \"%s\" for writing", target.c_str());
  // Written beside the target and renamed over it: a failed save never leaves a half-written
  // graph and never touches the file it would replace.
  static std::atomic<uint32_t> counter{0};
  const std::string temporary =
      tqcore::StringFormat("%s.%u.%u.tmp", target.c_str(), unsigned(getpid()), unsigned(counter.fetch_add(1)));
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return TQ_ERROR(cantWrite.c_str());
  const tqcore::CUnsafeBufferReader reader(stream);
  const unsigned char* p = reader.unsafeBytePtrAt(0);
  uint64_t left = stream.countInBytes();
  bool ok = true;
  while (left > 0 && ok) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && EINTR == errno) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= uint64_t(n);
  }
  ok = ok && 0 == ::fsync(fd);
  ok = (0 == ::close(fd)) && ok;
  ok = ok && 0 == std::rename(temporary.c_str(), target.c_str());
  if (!ok) {
    ::unlink(temporary.c_str());
    return TQ_ERROR(cantWrite.c_str());
  }
  return stream.countInBytes();
}

tqcore::CExpected<CGraph> CGraph::FromFile(const std::string& path, Type type) {
  TQ_GRAPH_SCOPE("tqstream::CGraph::FromFile");
  const std::string source = NormalisedPath(path);
  tqcore::CProperties tree;
  {
    tqcore::CDiskBuffer file(source.c_str(), tqcore::CDiskBuffer::kDISK_OPEN_READ_ONLY, 0, 0);
    if (file.isNIL()) return TQ_ERROR("Could not load file");
    tree = tqcore::CBuffer2AnyHelper<tqcore::CProperties>::from(file);
  }
  CGraph graph(source, type);
  auto r = graph.fromProperties(tree);
  if (r.isError()) return r.error();
  return graph;
}

}  // namespace tqstream
