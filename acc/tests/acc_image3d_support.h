#pragma once
// Helpers of the band-stack tests: layers from bytes, the packed bytes of an image, stacks of
// layers, files and the numpy oracle.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acc_image2d.h"
#include "acc_image2d_reader.h"
#include "acc_image2d_support.h"
#include "acc_image2d_writer.h"
#include "acc_image3d.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_manager.h"
#include "tq_test.h"

namespace tqacc3dtest {

using tqacc::CImage2D;
using tqacc::CImage3D;
using tqacctest::ErrorOf;
using tqacctest::InfoOf;
using tqacctest::InRAM;
using tqacctest::ValueOf;

// The view's pixels row after row, without stride.
inline std::string BytesOf(const CImage2D& image) {
  const tqacc::CImage2DReader reader(image);
  const uint64_t row = image.widthInPixel() * image.info().uDepthInBytes;
  std::string out;
  for (uint64_t y = 0; y < image.heightInPixel(); ++y)
    out.append(reinterpret_cast<const char*>(reader.unsafeScanlineAt(0, y)), row);
  return out;
}

// Writes bytes into the view row after row.
inline void SetBytes(CImage2D& image, const std::string& bytes) {
  tqacc::CImage2DWriter writer(image);
  const uint64_t row = image.widthInPixel() * image.info().uDepthInBytes;
  for (uint64_t y = 0; y < image.heightInPixel() && (y + 1) * row <= bytes.size(); ++y)
    std::memcpy(writer.unsafeScanlineAt(0, y), bytes.data() + y * row, row);
}

inline CImage2D LayerOf(uint32_t w, uint32_t h, tqacc::PixelType type, const std::string& bytes) {
  CImage2D image = InRAM(w, h, type);
  SetBytes(image, bytes);
  return image;
}

template <typename T>
std::string Raw(const std::vector<T>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

inline CImage3D StackOf(const std::vector<CImage2D>& layers) {
  CImage3D stack;
  for (const CImage2D& layer : layers) stack.imageAdd(layer);
  return stack;
}

// n layers of w x h of the type, layer z holding the bytes (z * 37 + i * 11) mod 251.
inline CImage3D NumberedStack(uint64_t n, uint32_t w, uint32_t h, tqacc::PixelType type) {
  CImage3D stack;
  const uint64_t size = uint64_t(w) * h * tqacc::PixelSize(type, 1);
  for (uint64_t z = 0; z < n; ++z) {
    std::string bytes(size, '\0');
    for (uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((z * 37 + i * 11) % 251);
    stack.imageAdd(LayerOf(w, h, type, bytes));
  }
  return stack;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Points the temporary folder and the working folder at the test's own folder while it lives,
// so that files the image model makes on the side (tiler caches, layer files) stay there.
class CLocalFolders {
 public:
  explicit CLocalFolders(const std::string& folder = tqtest::TempDir())
      : m_config(tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>()),
        m_globals(tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSGlobals>()),
        m_oldTmp(m_config.get<std::string>("system.tmp", ".")),
        m_oldWork(m_globals.get<std::string>("working_dir", "")) {
    m_config.set<std::string>("system.tmp", folder);
    m_globals.set<std::string>("working_dir", folder);
  }
  ~CLocalFolders() {
    m_config.set<std::string>("system.tmp", m_oldTmp);
    m_globals.set<std::string>("working_dir", m_oldWork);
  }
  CLocalFolders(const CLocalFolders&) = delete;
  CLocalFolders& operator=(const CLocalFolders&) = delete;

 private:
  tqcore::CCSConfiguration& m_config;
  tqcore::CCSGlobals& m_globals;
  std::string m_oldTmp, m_oldWork;
};

// Runs a numpy script with arguments; skips the test without /usr/bin/python3 or numpy.
#define TQ3D_NEED_NUMPY()                                                                                 \
  do {                                                                                                     \
    if (!std::ifstream("/usr/bin/python3").good()) GTEST_SKIP() << "python3 missing";                      \
    if (tqtest::RunProcess({"/usr/bin/python3", "-c", "import numpy"}).exitCode != 0) GTEST_SKIP() << "numpy missing"; \
  } while (0)

inline tqtest::SProcessResult Numpy(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  return tqtest::RunProcess(argv);
}

}  // namespace tqacc3dtest
