#pragma once
// Registers the registries the numeric library works in for the length of one test.
#include "acc_service_registry_buffer.h"
#include "core_service_manager.h"
#include "tq_test.h"

class BlasServices : public ::testing::Test {
 protected:
  void SetUp() override {
    auto exp = tqcore::CCoreServiceManager::GetInstance().registerService(m_buffers);
    ASSERT_FALSE(exp.isError());
  }
  void TearDown() override {
    auto exp = tqcore::CCoreServiceManager::GetInstance().unregisterService(tqacc::CCSCoreBufferRegistry::Type());
    ASSERT_FALSE(exp.isError());
  }
  tqacc::CCSCoreBufferRegistry m_buffers;
};
