#include "acc_service_algorithm_controller.h"

#include <new>

#include "acc_impl_check.h"
#include "core_console.h"
#include "core_error.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_exchange_store.h"
#include "core_service_manager.h"
#include "core_strings_from.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_service_algorithm_controller");

namespace tqacc {

struct CCSAlgorithmController::Impl {
  CCSAlgorithmController* m_pOwner = nullptr;
  WorkingMode m_eMode = SLAVE;
};

CCSAlgorithmController::CCSAlgorithmController() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::CCSAlgorithmController");
  if (nullptr == m_pImpl) {
    TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
    return;
  }
  m_pImpl->m_pOwner = this;
}

CCSAlgorithmController::~CCSAlgorithmController() {
  delete m_pImpl;
  m_pImpl = nullptr;
}

CCSAlgorithmController::WorkingMode CCSAlgorithmController::workingMode() const {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::workingMode");
  TQACC_NEEDS_IMPL(SLAVE);
  return m_pImpl->m_eMode;
}

void CCSAlgorithmController::setWorkingMode(WorkingMode mode) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::setWorkingMode");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_eMode = mode;
  ___ct.logN(nullptr, "Working mode: %s", MASTER == mode ? "MASTER" : "SLAVE");
}

namespace {

tqcore::CCSExchangeStore& ExchangeStore() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSExchangeStore>();
}

// The text before the first "@@@" of a tag ("A@@@/group/band" gives "A").
std::string TagPrefix(const std::string& tag) { return tag.substr(0, tag.find("@@@")); }

// Prints the error's message after the prefix and gives the empty text.
template <typename T>
std::string Fail(const char* prefix, tqcore::CExpected<T>& result) {
  const tqcore::CError error = result.error();
  tqcore::CConsole::GetInstance().perr("%sE=%s\n", prefix, error.messageOnly());
  return std::string();
}

}  // namespace

std::string TqPrivExchangeStoreSetFilename(const std::string& tag, const char* text, std::size_t& counter) {
  TQ_TRACE_SCOPE("tqacc::TqPrivExchangeStoreSetFilename");
  tqcore::CCSExchangeStore& store = ExchangeStore();
  tqcore::CExpected<bool> detected = store.detect();
  if (detected.isError()) (void)detected.error();
  ++counter;
  const std::string regionName = "filename-exchange" + TagPrefix(tag);
  tqcore::CExpected<uint32_t> region = store.regionCreate(regionName);
  if (region.isError()) return Fail("[WS-CONTROL]: RH: ", region);
  char dataName[64];
  tqcore::CExpected<uint32_t> data = store.dataCreate(region.get(), tqcore::TqF(dataName, sizeof(dataName), "filename.%zu", counter));
  if (data.isError()) return Fail("[WS-CONTROL]: DH: ", data);
  tqcore::CProperties set;
  tqcore::CExpected<uint64_t> stored = tqcore::PSet<std::string>(set, "filename", nullptr == text ? std::string() : std::string(text));
  if (stored.isError()) return Fail("[WS-CONTROL]: PW: ", stored);
  tqcore::CExpected<uint64_t> written = store.propertiesWrite(data.get(), set);
  if (written.isError()) return Fail("[WS-CONTROL]: PW: ", written);
  char key[32];
  return tqcore::TqF(key, sizeof(key), "%llu", static_cast<unsigned long long>(store.uniqueKeyForData(data.get())));
}

std::string TqPrivExchangeStoreGetFilename(const char* pStr) {
  TQ_TRACE_SCOPE("tqacc::TqPrivExchangeStoreGetFilename");
  if (nullptr == pStr) {
    TQ_BUG("nullptr == pStr", "Input data cannot be null");
    return std::string();
  }
  tqcore::CExpected<unsigned long long> key = tqcore::FromString<unsigned long long>(pStr);
  if (key.isError()) return Fail("", key);
  tqcore::CCSExchangeStore& store = ExchangeStore();
  tqcore::CExpected<bool> detected = store.detect();
  if (detected.isError()) (void)detected.error();
  const auto handles = store.resolveUniqueKey(key.get());
  tqcore::CProperties set;
  tqcore::CExpected<uint64_t> read = store.propertiesRead(handles.second, set);
  if (read.isError()) return Fail("", read);
  std::string text;
  bool found = true;
  text = tqcore::PGet<std::string>(set, "filename", std::string(),
                                   [&found](const std::string&, const tqcore::CError& error) {
                                     found = false;
                                     tqcore::CConsole::GetInstance().perr("E=%s\n", error.messageOnly());
                                   });
  return found ? text : std::string();
}

}  // namespace tqacc
