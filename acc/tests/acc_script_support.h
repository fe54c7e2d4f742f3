#pragma once
// Scripts run through the engine that the engine loader starts: the text of a script, the
// first failing statement's error, and what it printed on the console (output and error) and
// on the terminal. The test runs in its temporary folder, where keywords write their files.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "acc_image2d_support.h"
#include "acc_service_engine_loader.h"
#include "acc_service_scripting_engine.h"
#include "core_service_manager.h"
#include "core_service_terminal.h"
#include "tq_test.h"

namespace tqacctest {

struct SScriptRun {
  std::string error;  // "" when every statement ran
  uint64_t line = 0;  // the failing statement's line index
  std::string out, err, terminal;
};

class CScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    m_previousDir = cwd;
    ASSERT_EQ(0, chdir(tqtest::TempDir().c_str()));
  }
  void TearDown() override {
    engine().reset();
    EXPECT_EQ(0, chdir(m_previousDir.c_str()));
  }

  tqacc::CCSScriptingEngine& engine() {
    return tqcore::CCoreServiceManager::GetInstance().service<tqacc::CCSScriptingEngine>();
  }

  // Loads the text and steps it to its end or its first failure.
  SScriptRun run(const std::string& text) {
    SScriptRun result;
    tqcore::CCSTerminal& terminal = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSTerminal>();
    FILE* file = std::tmpfile();
    EXPECT_NE(nullptr, file);
    if (nullptr == file) return result;
    terminal.attach(file);
    std::fflush(file);
    const long start = std::ftell(file);
    {
      CConsoleCapture console;
      engine().reset();
      tqcore::CExpected<uint64_t> loaded = engine().load(text.c_str(), text.size() + 1);
      if (loaded.isError()) {
        result.error = loaded.error().messageOnly();
      } else {
        while (!engine().isTerminated()) {
          const uint64_t index = engine().currentIndex();
          tqcore::CExpected<uint64_t> step = engine().executeOneStep();
          if (step.isError()) {
            result.error = step.error().messageOnly();
            result.line = engine().itemAt(index).szPosition;
            break;
          }
        }
      }
      engine().reset();
      result.out = console.outText;
      result.err = console.errText;
    }
    terminal.flush();
    std::fflush(file);
    const long end = std::ftell(file);
    result.terminal.assign(static_cast<size_t>(end - start), '\0');
    std::fseek(file, start, SEEK_SET);
    EXPECT_EQ(result.terminal.size(), std::fread(result.terminal.data(), 1, result.terminal.size(), file));
    terminal.attach(stdout);
    std::fclose(file);
    return result;
  }

  // The error of a one-statement script ("" when it ran).
  std::string errorOf(const std::string& statement) { return run(statement).error; }

  tqacc::CCSEngineLoader m_loader;

 private:
  std::string m_previousDir;
};

}  // namespace tqacctest
