#include "stream_gn_const.h"

#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "acc_shape.h"
#include "acc_type_system.h"
#include "core_console.h"
#include "core_property_io.h"
#include "core_trace.h"
#include "stream_graph_context.h"
#include "stream_graph_pin_rw.h"

TQ_TRACE_MODULE("stream_gn_const");

namespace tqstream {

struct CGraphNodeConst::Impl {};

namespace {

const char* const kTYPE = "Stream::NodeConst";

// One output: its pin, its data key and the value type (in pin creation order).
template <typename T>
struct SSlot {
  const char* pin;
  const char* key;
  T value{};
};

// The slots in pin order; the shape has no data default.
auto MakeSlots() {
  return std::make_tuple(SSlot<int64_t>{"integer8-out", "value (   int64)"}, SSlot<int32_t>{"integer4-out", "value (   int32)"},
                         SSlot<int16_t>{"integer2-out", "value (   int16)"}, SSlot<int8_t>{"integer1-out", "value (    int8)"},
                         SSlot<uint64_t>{"uinteger8-out", "value (  uint64)"}, SSlot<uint32_t>{"uinteger4-out", "value (  uint32)"},
                         SSlot<uint16_t>{"uinteger2-out", "value (  uint16)"}, SSlot<uint8_t>{"uinteger1-out", "value (   uint8)"},
                         SSlot<double>{"double-out", "value (  double)"}, SSlot<float>{"float-out", "value (   float)"},
                         SSlot<bool>{"boolean-out", "value (    bool)"}, SSlot<std::string>{"string-out", "value (  string)"},
                         SSlot<std::string>{"filepath-out", "value (filepath)"},
                         SSlot<std::string>{"dirpath-out", "value ( dirpath)"},
                         SSlot<tqacc::CShape>{"shape-out", "value (   shape)"});
}
constexpr size_t kSHAPE = 14;

template <typename F>
void ForEachSlot(F&& f) {
  auto slots = MakeSlots();
  std::apply([&f](auto&... s) { (f(s), ...); }, slots);
}

void PutDefaults(tqcore::CProperties& data) {
  size_t i = 0;
  ForEachSlot([&](auto& s) {
    if (i++ != kSHAPE) (void)tqcore::PSet(data, s.key, s.value).isError();
  });
  (void)tqcore::PSet<std::string>(data, "@value (filepath)", "kFILESELECT").isError();
  (void)tqcore::PSet<std::string>(data, "@value ( dirpath)", "kFOLDERSELECT").isError();
}

}  // namespace

CGraphNodeConst::CGraphNodeConst() : m_pImpl(new (std::nothrow) Impl()) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeConst::CGraphNodeConst");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
  PutDefaults(data());
}

CGraphNodeConst::CGraphNodeConst(const std::string& name, const tqcore::CProperties& properties) : CGraphNodeConst() {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeConst::CGraphNodeConst");
  TQ_BUG_IF(nullptr == m_pImpl, "Implementation pointer is NULL");
  if (name.empty()) return;
  setName(name);
  setNIL(false);
  std::vector<Pin> pins;
  ForEachSlot([&](auto& s) {
    Pin p;
    p.btDir = 'O';
    p.strName = s.pin;
    p.strType = tqcore::GetPublicTypeName<std::decay_t<decltype(s.value)>>();
    pins.push_back(p);
  });
  auto added = pinAdd(pins);
  if (added.isError()) tqcore::CConsole::GetInstance().perr("%s\n", added.error().message());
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

CGraphNodeConst::CGraphNodeConst(CGraphNodeConst&& other) noexcept
    : CGraphNodeAbstract(std::move(other)), m_pImpl(std::exchange(other.m_pImpl, nullptr)) {}

CGraphNodeConst& CGraphNodeConst::operator=(CGraphNodeConst&& other) noexcept {
  if (this != &other) {
    CGraphNodeAbstract::operator=(std::move(other));
    delete m_pImpl;
    m_pImpl = std::exchange(other.m_pImpl, nullptr);
  }
  return *this;
}

CGraphNodeConst::~CGraphNodeConst() { delete m_pImpl; }

std::string CGraphNodeConst::Type() { return kTYPE; }
std::string CGraphNodeConst::type() const { return kTYPE; }
void CGraphNodeConst::updateNode() {}
void CGraphNodeConst::resetNode() {}

CGraphNodeAbstract* CGraphNodeConst::clone(const std::string& name, const tqcore::CProperties& properties) const {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeConst::clone");
  CGraphNodeConst* p_node = new (std::nothrow) CGraphNodeConst(name, properties);
  TQ_BUG_IF(nullptr == p_node, "Could not allocate CGraphNodeConst");
  return p_node;
}

tqcore::CExpected<uint64_t> CGraphNodeConst::runNode(CGraphContext& ctx) {
  TQ_TRACE_SCOPE("tqstream::CGraphNodeConst::runNode");
  auto slots = MakeSlots();
  const tqcore::CPropertyErrorHandler warn = [](const std::string& key, const tqcore::CError& e) {
    tqcore::CConsole::GetInstance().perr("[WARNING]: For %s, E=%s\n", key.c_str(), e.messageOnly());
  };
  auto read = [&](auto& s) { s.value = tqcore::PGet(data(), s.key, s.value, warn); };
  auto write = [&](auto& s) {
    auto r = OPinDataHelper<std::decay_t<decltype(s.value)>>::Put(s.pin, ctx, s.value);
    if (r.isError()) tqcore::CConsole::GetInstance().perr("%s\n", r.error().message());
  };
  // Reads take the shape before the paths; writes follow the pin order.
  auto& [i8, i4, i2, i1, u8, u4, u2, u1, d, f, b, s, fp, dp, sh] = slots;
  read(i8), read(i4), read(i2), read(i1), read(u8), read(u4), read(u2), read(u1);
  read(d), read(f), read(b), read(s), read(sh), read(fp), read(dp);
  std::apply([&](auto&... slot) { (write(slot), ...); }, slots);
  return uint64_t(0);
}

}  // namespace tqstream
