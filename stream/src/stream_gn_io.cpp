#include "stream_gn_io.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "core_console.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "core_type_system.h"
#include "stream_graph_context.h"

TQ_TRACE_MODULE("stream_gn_io");

namespace tqstream {

struct CGraphNodeIO::Impl {};

namespace {

const char* const kTYPE = "Stream::GenericIO";

void PutDefaults(tqcore::CProperties& data) {
  std::vector<std::string> types;
  tqcore::CTypes::Enumerate(types);
  std::sort(types.begin(), types.end());
  const std::string first = types.empty() ? std::string() : types.front();
  (void)tqcore::PSet<std::string>(data, "PinNamePrefix", "pin").isError();
  (void)tqcore::PSet<std::string>(data, "PinType", first).isError();
  (void)tqcore::PSet<std::string>(data, "@PinType", "kENUM").isError();
  (void)tqcore::PSet<std::vector<std::string>>(data, "@PinType.ENUM", types).isError();
  (void)tqcore::PSet<std::string>(data, "NodeRole", "UNDEF").isError();
  (void)tqcore::PSet<std::string>(data, "@NodeRole", "kENUM").isError();
  (void)tqcore::PSet<std::vector<std::string>>(data, "@NodeRole.ENUM", {"INPUT", "OUTPUT", "UNDEF"}).isError();
}

}  // namespace

CGraphNodeIO::CGraphNodeIO() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeIO::CGraphNodeIO");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  PutDefaults(data());
}

CGraphNodeIO::CGraphNodeIO(const std::string& name, const tqcore::CProperties& properties) : CGraphNodeIO() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeIO::CGraphNodeIO");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (name.empty()) return;
  setName(name);
  setNIL(false);
  m_SetDefaultsForControl(kTYPE);
  m_SetDefaultsForGlobals(kTYPE);
  m_SetDefaultsForData(kTYPE);
  auto merged = tqcore::CProperties::Merge(data(), properties);
  if (merged.isError()) {
    tqcore::CConsole::GetInstance().perr("%s\n", merged.error().message());
    return;
  }
  data() = std::move(merged.get());
}

CGraphNodeIO::CGraphNodeIO(CGraphNodeIO&& other) noexcept
    : CGraphNodeAbstract(std::move(other)), m_pImpl(std::exchange(other.m_pImpl, nullptr)) {}

CGraphNodeIO& CGraphNodeIO::operator=(CGraphNodeIO&& other) noexcept {
  if (this != &other) {
    CGraphNodeAbstract::operator=(std::move(other));
    delete m_pImpl;
    m_pImpl = std::exchange(other.m_pImpl, nullptr);
  }
  return *this;
}

CGraphNodeIO::~CGraphNodeIO() { delete m_pImpl; }

std::string CGraphNodeIO::Type() { return kTYPE; }
std::string CGraphNodeIO::type() const { return kTYPE; }

CGraphNodeAbstract* CGraphNodeIO::clone(const std::string& name, const tqcore::CProperties& properties) const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeIO::clone");
  CGraphNodeIO* p_node = new (std::nothrow) CGraphNodeIO(name, properties);
  TQ_BUG_IF(nullptr == p_node, "Could not allocate CGraphNodeIO");
  return p_node;
}

void CGraphNodeIO::updateNode() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeIO::updateNode");
  // Pins are never rebuilt under an edge.
  if (isAnyPinConnected()) return;
  const std::string prefix = tqcore::PGet<std::string>(data(), "PinNamePrefix", "");
  const std::string pinType = tqcore::PGet<std::string>(data(), "PinType", "");
  if (prefix.empty() || pinType.empty() || pinType == tqcore::CTypes::kUNDEFINED) return;
  auto set = data().setPropertyFromDescriptor(prefix + ":" + pinType + "=00", ",");
  if (set.isError()) tqcore::CConsole::GetInstance().perr("[WARNING]: %s\n", set.error().messageOnly());
  pinRemoveAll(0);
  Pin in;
  in.btDir = 'I';
  in.strName = prefix + "_i";
  in.strType = pinType;
  Pin out = in;
  out.btDir = 'O';
  out.strName = prefix + "_o";
  auto added = pinAdd({in, out});
  if (added.isError()) tqcore::CConsole::GetInstance().perr("%s\n", added.error().message());
}

void CGraphNodeIO::resetNode() {}

tqcore::CExpected<uint64_t> CGraphNodeIO::runNode(CGraphContext& ctx) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeIO::runNode");
  const std::vector<Pin>& inputs = iPins();
  const std::vector<Pin>& outputs = oPins();
  if (inputs.empty()) return TQ_ERROR("No input pins");
  if (outputs.empty()) return TQ_ERROR("No output pins");
  if (inputs.size() != outputs.size()) return TQ_ERROR("Pin counts mismatch");
  for (size_t i = 0; i < inputs.size(); ++i) {
    auto r = ctx.forward(inputs[i].strName, outputs[i].strName);
    if (r.isError()) return r.error();
  }
  return uint64_t(0);
}

}  // namespace tqstream
