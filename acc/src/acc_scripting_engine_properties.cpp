// "tools.store.create": a small property set in a data item of the exchange store, whose
// unique key a global of the process then holds as "uint64=<key>".
#include <cinttypes>
#include <string>

#include "acc_scripting_engine_keywords.h"
#include "acc_service_scripting_engine.h"
#include "core_format.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_exchange_store.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_strings.h"

TQ_TRACE_MODULE("acc_scripting_engine_properties");

namespace tqacc {

namespace {

tqcore::CExpected<bool> StoreCreate(detail::Item& item) {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::tools.store.create");
  auto& manager = tqcore::CCoreServiceManager::GetInstance();
  tqcore::CCSExchangeStore& exs = manager.service<tqcore::CCSExchangeStore>();
  tqcore::CCSGlobals& globals = manager.service<tqcore::CCSGlobals>();
  CStatementArgumentsBuilder args;
  tqcore::CExpected<bool> made = detail::StartStatement(item, args);
  if (made.isError()) return made.error();
  const std::string strReg = args.local<std::string>("region", "");
  const std::string strDat = args.local<std::string>("data", "");
  const std::string key = args.global(0);

  uint32_t rh = tqcore::CCSExchangeStore::kINVALID_REGION_HANDLE;
  uint32_t dh = tqcore::CCSExchangeStore::kINVALID_DATA_HANDLE;
  if (!exs.containsRegion(strReg)) {
    tqcore::CExpected<uint32_t> created = exs.regionCreate(strReg);
    if (created.isError())
      ___ct.logE(nullptr, "%s E=%s", "exs.regionCreate(strReg)", created.error().messageOnly());
    else
      rh = created.get();
  } else {
    tqcore::CExpected<uint32_t> found = exs.regionHandle(strReg);
    if (found.isError())
      ___ct.logE(nullptr, "%s E=%s", "exs.regionHandle(strReg)", found.error().messageOnly());
    else
      rh = found.get();
  }
  // Without a region there is no item to create; the store must not be asked about one.
  if (tqcore::CCSExchangeStore::kINVALID_REGION_HANDLE != rh) {
    tqcore::CExpected<uint32_t> data = exs.dataCreate(rh, strDat);
    if (data.isError())
      ___ct.logE(nullptr, "%s E=%s", "exs.dataCreate(rh, strDat)", data.error().messageOnly());
    else
      dh = data.get();
  }
  if (tqcore::CCSExchangeStore::kINVALID_DATA_HANDLE == dh) return TQ_ERROR("Store item not created");

  tqcore::CProperties pro;
  tqcore::CExpected<uint64_t> set = tqcore::PSet<std::string>(pro, "_private", "OK");
  if (set.isError()) return set.error();
  tqcore::CExpected<uint64_t> written = exs.propertiesWrite(dh, pro);
  if (written.isError())
    ___ct.logE(nullptr, "%s E=%s", "exs.propertiesWrite(dh, pro)", written.error().messageOnly());

  const uint64_t unique = exs.uniqueKeyForData(dh);
  char digits[64];
  tqcore::TqF(digits, sizeof(digits), "%" PRIu64, unique);
  globals.set<std::string>(key, tqcore::join({"uint64=", digits}, ""));
  return true;
}

}  // namespace

void CCSScriptingEngine::keywordRegisterProperties() {
  TQ_TRACE_SCOPE("tqacc::CCSScriptingEngine::keywordRegisterProperties");
  detail::RegisterKeywords(
      *this, ___ct, {{"tools.store.create", StoreCreate}},
      {{"tools.store.create",
        "region:string=<region> data:string=<data> @global#0:uint64=<key>, Create properties on exchange store"}});
}

}  // namespace tqacc
