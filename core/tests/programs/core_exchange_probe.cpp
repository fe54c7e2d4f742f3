// Child program of the exchange-store and temporary-file tests: one process writes or
// schedules, another reads or removes, both over the same working folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core_file_temporary.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_exchange_store.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_service_temporary_file_remover.h"
#include "core_trace.h"

TQ_TRACE_MODULE("core_exchange_probe");

namespace {

using tqcore::CCoreServiceManager;
using tqcore::CCSExchangeStore;

// The executable's part of start-up: the working folder, then its exchange store.
class CSession {
 public:
  explicit CSession(const char* work) {
    manager().service<tqcore::CCSGlobals>().set<std::string>("working_dir", work);
    store = new CCSExchangeStore;
    auto r = manager().registerService(*store);
    if (r.isError()) std::fprintf(stderr, "%s\n", r.error().message());
  }
  ~CSession() {
    auto r = manager().unregisterService(CCSExchangeStore::Type());
    if (r.isError()) (void)r.error();
    delete store;
  }
  static CCoreServiceManager& manager() { return CCoreServiceManager::GetInstance(); }
  CCSExchangeStore* store;
};

int Fail(const char* what, tqcore::CError error) {
  std::fprintf(stderr, "%s: %s\n", what, error.message());
  return 4;
}

int StoreWrite(const char* work) {
  CSession session(work);
  auto rh = session.store->regionCreate("transfer");
  if (rh.isError()) return Fail("regionCreate", rh.error());
  auto dh = session.store->dataCreate(rh.get(), "set");
  if (dh.isError()) return Fail("dataCreate", dh.error());
  tqcore::CProperties set;
  (void)tqcore::PSet<int32_t>(set, "count", 42);
  (void)tqcore::PSet<std::string>(set, "text", "hello");
  auto written = session.store->propertiesWrite(dh.get(), set);
  if (written.isError()) return Fail("propertiesWrite", written.error());
  std::printf("key=%llu\n", static_cast<unsigned long long>(session.store->uniqueKeyForData(dh.get())));
  return 0;
}

int StoreRead(const char* work, const char* key) {
  CSession session(work);
  const auto pair = session.store->resolveUniqueKey(std::strtoull(key, nullptr, 10));
  tqcore::CProperties set;
  auto read = session.store->propertiesRead(pair.second, set);
  if (read.isError()) return Fail("propertiesRead", read.error());
  std::printf("count=%d text=%s\n", tqcore::PGet<int32_t>(set, "count", 0),
              tqcore::PGet<std::string>(set, "text", "").c_str());
  return 0;
}

int TempSchedule(const char* work, const char* file) {
  CSession session(work);
  tqcore::CTemporaryFile temporary(file, tqcore::CTemporaryFile::kREMOVE_AT_EXIT);
  return 0;
}

int TempRemove(const char* work) {
  CSession session(work);
  CSession::manager().service<tqcore::CCSTemporaryFileRemover>().remove();
  return 0;
}

// An automatic name with system.tmp set and working_dir left unset.
int TempName(const char* tmp, const char* suffix) {
  CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>().set<std::string>("system.tmp", tmp);
  tqcore::CTemporaryFile temporary(tqcore::CTemporaryFile::kUNIQUE_IN_TEMPORARY_FOLDER, suffix,
                                   tqcore::CTemporaryFile::kREMOVE_AT_EXIT);
  std::printf("%s\n", temporary.filename().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "store-write" && argc > 2) return StoreWrite(argv[2]);
  if (mode == "store-read" && argc > 3) return StoreRead(argv[2], argv[3]);
  if (mode == "temp-schedule" && argc > 3) return TempSchedule(argv[2], argv[3]);
  if (mode == "temp-remove" && argc > 2) return TempRemove(argv[2]);
  if (mode == "temp-name" && argc > 3) return TempName(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s store-write|store-read|temp-schedule|temp-remove|temp-name ...\n", argv[0]);
  return 2;
}
