#pragma once
// The lines logged at or above a level while a capture lives (read after stop()); the logger
// goes back to its default state afterwards.
#include <cstdint>
#include <string>

#include "core_service_logger.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace tqacctest {

class CLevelLogCapture {
 public:
  // The logger writes to fileName in the test's temporary folder meanwhile.
  explicit CLevelLogCapture(uint8_t minLevel = tqcore::CCSLogger::kLEVEL_WARN,
                            const char* fileName = "level-capture.log")
      : m_logger(tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSLogger>()) {
    m_logger.setDisabled(false);
    // A queue deep enough that a starved writer thread drops no line on a loaded machine.
    m_logger.open((tqtest::TempDir() + "/" + fileName).c_str(), 4096, 1024);
    m_logger.setFormatter([this, minLevel](FILE*, const tqcore::CLogItem& item, const char* text) {
      if ((item.size & 0xFFu) >= minLevel) m_text += std::string(text) + "\n";
    });
  }
  ~CLevelLogCapture() { stop(); }
  CLevelLogCapture(const CLevelLogCapture&) = delete;
  CLevelLogCapture& operator=(const CLevelLogCapture&) = delete;
  const std::string& stop() {
    if (!m_stopped) {
      m_stopped = true;
      m_logger.flush();
      m_logger.reset();
      m_logger.setDisabled(false);
    }
    return m_text;
  }

 private:
  tqcore::CCSLogger& m_logger;
  std::string m_text;
  bool m_stopped = false;
};

}  // namespace tqacctest
