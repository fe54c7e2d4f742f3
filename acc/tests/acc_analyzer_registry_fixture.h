#pragma once
// Tests that run analyses: a registry of the test's own in the service manager (the engine
// loader's is not running), released with the analyzers built into it at the test's end, and
// reductions kept in RAM.
#include <memory>

#include "acc_image2d_reductions_fixture.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace tqacctest {

class CAnalyzerRegistryFixture : public CRamReductions {
 protected:
  void SetUp() override {
    CRamReductions::SetUp();
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    ASSERT_FALSE(manager.exists(tqacc::CCSImage2DAnalyzerRegistry::Type()));
    m_pRegistry = std::make_unique<tqacc::CCSImage2DAnalyzerRegistry>();
    ASSERT_FALSE(manager.registerService(*m_pRegistry).isError());
  }
  void TearDown() override {
    if (m_pRegistry) {
      EXPECT_FALSE(tqcore::CCoreServiceManager::GetInstance()
                       .unregisterService(tqacc::CCSImage2DAnalyzerRegistry::Type())
                       .isError());
      m_pRegistry.reset();
    }
    CRamReductions::TearDown();
  }
  tqacc::CCSImage2DAnalyzerRegistry& registry() { return *m_pRegistry; }

 private:
  std::unique_ptr<tqacc::CCSImage2DAnalyzerRegistry> m_pRegistry;
};

}  // namespace tqacctest
