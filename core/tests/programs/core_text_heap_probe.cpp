// Child program of the stream-console tests: the log console opens its file once per process,
// so each scenario runs in a fresh process. Arguments: mode, log file path.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core_app.h"
#include "core_text_heap.h"

namespace {

// Each thread streams whole lines "T<thread>:<index>:" padded with the thread's letter to 300
// characters, each line in one operator<<.
void ManyThreads(int threads, int lines) {
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([t, lines] {
      for (int i = 0; i < lines; ++i) {
        std::string line = "T" + std::to_string(t) + ":" + std::to_string(i) + ":";
        line.resize(299, char('a' + t));
        line += '\n';
        tqcore::clog << line.c_str();
      }
    });
  }
  for (std::thread& th : pool) th.join();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* mode = argv[1];
  tqcore::CApp::SetLogFileName(argv[2]);
  if (std::strcmp(mode, "sequence") == 0) {
    tqcore::clog << "first" << ' ' << "second";
    tqcore::clog << tqcore::CConstText("|third");
    tqcore::clog << static_cast<const char*>(nullptr);
  } else if (std::strcmp(mode, "threads") == 0) {
    ManyThreads(8, 250);
  } else {
    return 2;
  }
  return 0;
}
