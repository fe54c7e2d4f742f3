// The presentation of a histogram: the merged counters go into histogram files that the
// workspace panel and the framework's histogram read back by the output id in "OutputID".
//
// Files are "<folder>/histogram-<R|G|B|M>-<id>.dat", headerless little-endian 32-bit counters,
// in working_dir, else system.tmp, else ".". Each is a new private file (0600) scheduled with
// the temporary-file remover. The id is the low 32 bits of the monotonic clock in nanoseconds;
// an id whose files exist already (another presentation's) is passed over for the next one, so
// that no presentation overwrites another's files.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "acc_image2d_model.h"
#include "core_abort.h"
#include "core_buffer_reader.h"
#include "core_file_temporary.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "core_trace.h"
#include "en_histogram.h"
#include "math_type_system.h"

namespace tq_en_histogram {

namespace {

TQ_TRACE_MODULE("en_histogram_cb_presentation");

constexpr uint64_t kCHANNEL_BYTES = 1024;
// Ids tried after the clock's before the files are given up.
constexpr uint32_t kID_ATTEMPTS = 4096;

std::string Folder() {
  tqcore::CCoreServiceManager& services = tqcore::CCoreServiceManager::GetInstance();
  std::string folder = services.service<tqcore::CCSGlobals>().get<std::string>("working_dir", "");
  if (folder.empty()) folder = services.service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", "");
  if (folder.empty()) folder = ".";
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

uint32_t ClockID() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<uint32_t>(static_cast<uint64_t>(ns.count()));
}

std::atomic<OutputIDSource> g_idSource{&ClockID};

std::string PathOf(const std::string& folder, char channel, uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof(name), "/histogram-%c-%08x.dat", channel, id);
  return folder + name;
}

// One file to write: bytes [offset, offset + count) of the merged buffer.
struct SFile {
  char channel = 'M';
  uint64_t offset = 0;
  uint64_t count = 0;
  std::string error = std::string();  // why it is not written
  int fd = -1;
  std::string path;
};

// The checks of a buffer save, with its messages; count 0 means the rest of the content.
void Check(SFile& f, uint64_t content) {
  if (f.offset >= content) f.error = "Bad offset";
  else if (f.count > content) f.error = "Bad number of bytes";
  else if (0 == f.count) f.count = content - f.offset;
  if (f.error.empty() && 0 == f.count) f.error = "Cannot write 0 bytes";
  if (f.error.empty() && f.count > content - f.offset) f.count = content - f.offset;
}

// Creates the files under one id, the clock's or the next free one; returns the id.
uint32_t CreateFiles(std::vector<SFile>& files, const std::string& folder) {
  uint32_t id = g_idSource.load()();
  for (uint32_t attempt = 0; attempt < kID_ATTEMPTS; ++attempt, ++id) {
    bool clash = false;
    for (SFile& f : files) {
      if (!f.error.empty()) continue;
      f.path = PathOf(folder, f.channel, id);
      f.fd = ::open(f.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (f.fd >= 0) continue;
      if (EEXIST == errno) {
        clash = true;
        break;
      }
    }
    if (!clash) {
      for (SFile& f : files)
        if (f.error.empty() && f.fd < 0) f.error = "Could not open file for writing";
      return id;
    }
    // Another presentation's id: what this attempt created goes, the next id is tried.
    for (SFile& f : files) {
      if (f.fd < 0) continue;
      ::close(f.fd);
      ::unlink(f.path.c_str());
      f.fd = -1;
    }
  }
  for (SFile& f : files)
    if (f.error.empty()) f.error = "No free histogram file name";
  return id;
}

// True when the write was done; a failed one is inspected and dropped.
template <typename T>
bool Put(tqcore::CProperties& p, const char* key, const T& value) {
  auto written = tqcore::PSet<T>(p, key, value);
  if (!written.isError()) return true;
  (void)written.error();
  return false;
}

bool WriteAll(int fd, const unsigned char* p, uint64_t n) {
  while (n > 0) {
    const ssize_t written = ::write(fd, p, n);
    if (written < 0 && EINTR == errno) continue;
    if (written <= 0) return false;
    p += written;
    n -= static_cast<uint64_t>(written);
  }
  return true;
}

}  // namespace

void setOutputIDSource(OutputIDSource source) { g_idSource.store(nullptr == source ? &ClockID : source); }

void presentation(tqacc::CImage2DModel& model, const std::vector<tqcore::CProperties>& results,
                  const std::vector<tqcore::CBuffer>& buffers, const std::vector<tqacc::CImage2D>& images,
                  const Emitter& done) {
  TQ_TRACE_SCOPE("tq_en_histogram::presentation");
  if (results.empty()) {
    TQ_BUG("0 == vP.size()", "vP is empty");
    return;
  }
  if (buffers.empty()) {
    TQ_BUG("0 == vB.size()", "vB is empty");
    return;
  }
  const tqcore::CBuffer& histogram = buffers.front();
  tqcore::CProperties output(results.front());
  const std::string folder = Folder();
  const int32_t nChannels = tqcore::PGet<int32_t>(results.front(), "NChannels", 0);
  const bool colour = nChannels >= 1 && nChannels <= 4;

  std::vector<SFile> files(1 == nChannels ? 1 : colour ? 3 : 1);
  for (uint64_t c = 0; colour && c < files.size(); ++c) {
    files[c].channel = "RGB"[c];
    files[c].offset = c * kCHANNEL_BYTES;
    files[c].count = kCHANNEL_BYTES;
  }
  for (SFile& f : files) Check(f, histogram.countInBytes());

  const uint32_t id = CreateFiles(files, folder);
  const unsigned char* content = tqcore::CUnsafeBufferReader(histogram).unsafeBytePtrAt(0);
  for (SFile& f : files) {
    if (f.fd >= 0) {
      // Removed with the process's other temporary files.
      const tqcore::CTemporaryFile scheduled(f.path, tqcore::CTemporaryFile::kREMOVE_AT_EXIT);
      if (nullptr == content || !WriteAll(f.fd, content + f.offset, f.count)) f.error = "Could not write file";
      if (0 != ::close(f.fd) && f.error.empty()) f.error = "Could not close file";
      f.fd = -1;
    }
    if (!f.error.empty()) ___ct.logE(nullptr, "SAVE-ERROR: %s", f.error.c_str());
  }

  char text[16];
  std::snprintf(text, sizeof(text), "%c|%08x", colour ? 'R' : 'C', id);
  bool stored = Put<std::string>(output, "OutputID", text);
  stored &= Put<int32_t>(output, "MinMaxAvg", 1);
  stored &= Put<tqcore::CBuffer>(output, "HistogramData", histogram);
  if (!stored) ___ct.logE(nullptr, "HISTOGRAM: could not complete the result set");
  if (done) done(model, {output}, buffers, images);
}

}  // namespace tq_en_histogram
