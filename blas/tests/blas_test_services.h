#pragma once
// Registers the registries the numeric library works in (core buffers, images) for the length
// of one test.
#include "acc_service_registry_buffer.h"
#include "acc_service_registry_image2d.h"
#include "core_service_manager.h"
#include "tq_test.h"

class BlasServices : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    auto buffers = manager.registerService(m_buffers);
    ASSERT_FALSE(buffers.isError());
    auto images = manager.registerService(m_images);
    ASSERT_FALSE(images.isError());
  }
  void TearDown() override {
    auto& manager = tqcore::CCoreServiceManager::GetInstance();
    auto images = manager.unregisterService(tqacc::CCSImage2DRegistry::Type());
    ASSERT_FALSE(images.isError());
    auto buffers = manager.unregisterService(tqacc::CCSCoreBufferRegistry::Type());
    ASSERT_FALSE(buffers.isError());
  }
  tqacc::CCSCoreBufferRegistry m_buffers;
  tqacc::CCSImage2DRegistry m_images;
};
