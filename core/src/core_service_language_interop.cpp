#include "core_service_language_interop.h"

#include <map>
#include <new>

#include "core_abort.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_service_language_interop");

namespace tqcore {

namespace {

// The executive answered for names nobody registered: it refuses every request.
class CLE_NIL final : public CLanguageExecutive {
 public:
  CLE_NIL() { setNIL(true); }
  std::string name() const override { return "NIL"; }
  std::string type() const override { return "NIL"; }
  Status status() const override { return kUNDEFINED; }
  void commandLineArgs(const std::vector<std::string>&) override {}
  CExpected<uint64_t> run(RunMode) override {
    TQ_TRACE_SCOPE("CLE_NIL::run");
    return TQ_ERROR("Cannot run");
  }
  CExpected<bool> waitFor(uint64_t, bool) override {
    TQ_TRACE_SCOPE("CLE_NIL::waitFor");
    return TQ_ERROR("Cannot wait");
  }
  void discardPending() override {}
  void stop() override {}
  bool isBusy() override { return false; }
};

CLanguageExecutive& NilExecutive() {
  static CLE_NIL nil;
  return nil;
}

}  // namespace

struct CCSLanguageInterop::Impl {
  std::map<std::string, CLanguageExecutive*> m_mapExecutives;
};

CCSLanguageInterop::CCSLanguageInterop() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqcore::CCSLanguageInterop::CCSLanguageInterop");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
  NilExecutive();
}

CCSLanguageInterop::~CCSLanguageInterop() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

CLanguageExecutive& CCSLanguageInterop::languageExecutiveByName(const std::string& name) {
  TQ_TRACE_SCOPE("tqcore::CCSLanguageInterop::languageExecutiveByName");
  TQ_SERVICE_NEED_IMPL(NilExecutive());
  if (name.empty()) return NilExecutive();
  auto it = m_pImpl->m_mapExecutives.find(name);
  if (it == m_pImpl->m_mapExecutives.end()) return NilExecutive();
  CLanguageExecutive* pLE = it->second;
  if (nullptr == pLE) {
    TQ_BUG("nullptr == pLE", "NULL pointer in table");
    return NilExecutive();
  }
  return *pLE;
}

uint64_t CCSLanguageInterop::enumerateLanguageExecutives(std::vector<std::string>& names) const {
  TQ_TRACE_SCOPE("tqcore::CCSLanguageInterop::enumerateLanguageExecutives");
  names.clear();
  TQ_SERVICE_NEED_IMPL(0);
  for (const auto& entry : m_pImpl->m_mapExecutives) names.push_back(entry.first);
  return names.size();
}

CExpected<bool> CCSLanguageInterop::languageExecutiveRegister(CLanguageExecutive& executive) {
  TQ_TRACE_SCOPE("tqcore::CCSLanguageInterop::languageExecutiveRegister");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  const std::string name = executive.name();
  if (executive.isNIL()) return TQ_ERROR(CError::ErrorFormat("\"%s\" is NIL", name.c_str()));
  if (!m_pImpl->m_mapExecutives.emplace(name, &executive).second)
    return TQ_ERROR(CError::ErrorFormat("\"%s\" already registered", name.c_str()));
  ___ct.logN(nullptr, "[LanguageInterop]: Executive \"%s\" (type=%s) registered.", name.c_str(),
             executive.type().c_str());
  return true;
}

CExpected<bool> CCSLanguageInterop::languageExecutiveUnregister(const std::string& name) {
  TQ_TRACE_SCOPE("tqcore::CCSLanguageInterop::languageExecutiveUnregister");
  TQ_SERVICE_NEED_IMPL(TQ_ERROR("Implementation is NULL"));
  if (name.empty()) return TQ_ERROR("Empty string as input");
  auto it = m_pImpl->m_mapExecutives.find(name);
  if (it == m_pImpl->m_mapExecutives.end())
    return TQ_ERROR(CError::ErrorFormat("\"%s\" not found", name.c_str()));
  CLanguageExecutive* pLE = it->second;
  if (nullptr == pLE) {
    TQ_BUG("nullptr == pLE", "NULL pointer in table");
    m_pImpl->m_mapExecutives.erase(it);
    return true;
  }
  const std::string leName = pLE->name(), leType = pLE->type();
  m_pImpl->m_mapExecutives.erase(it);
  ___ct.logN(nullptr, "[LanguageInterop]: Executive \"%s\" (type=%s) un-registered.", leName.c_str(), leType.c_str());
  return true;
}

bool CCSLanguageInterop::exists(const std::string& name) const {
  TQ_TRACE_SCOPE("tqcore::CCSLanguageInterop::exists");
  TQ_SERVICE_NEED_IMPL(false);
  return !name.empty() && m_pImpl->m_mapExecutives.count(name) != 0;
}

void CCSLanguageInterop::shutdown() {
  TQ_TRACE_SCOPE("tqcore::CCSLanguageInterop::shutdown");
  TQ_SERVICE_NEED_IMPL();
  std::vector<std::string> names;
  enumerateLanguageExecutives(names);
  for (const auto& name : names) languageExecutiveByName(name).shutdown();
}

void CCSLanguageInterop::DispatchCommandLineArgs(int argc, char** argv) {
  TQ_TRACE_SCOPE("tqcore::CCSLanguageInterop::DispatchCommandLineArgs");
  auto& interop = CCoreServiceManager::GetInstance().service<CCSLanguageInterop>();
  std::vector<std::string> names;
  interop.enumerateLanguageExecutives(names);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  for (const auto& name : names) interop.languageExecutiveByName(name).commandLineArgs(args);
}

}  // namespace tqcore
