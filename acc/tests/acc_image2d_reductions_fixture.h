#pragma once
// Tests that reduce images through a tiler: reductions go to RAM unless a test asks for the
// disk, and the globals' effective values come back afterwards.
#include <string>

#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace tqacctest {

inline tqcore::CCSGlobals& Globals() {
  return tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>();
}

class CRamReductions : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
    m_disk = Globals().get<std::string>("acc.tiler.use_disk_cache",
                                        configuration.get<std::string>("acc.tiler.use_disk_cache", "1"));
    m_folder = Globals().get<std::string>("working_dir", configuration.get<std::string>("system.tmp", "."));
    Globals().set<std::string>("acc.tiler.use_disk_cache", "0");
  }
  void TearDown() override {
    Globals().set<std::string>("acc.tiler.use_disk_cache", m_disk);
    Globals().set<std::string>("working_dir", m_folder);
  }

 private:
  std::string m_disk, m_folder;
};

}  // namespace tqacctest
