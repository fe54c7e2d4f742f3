#pragma once
// tqacc::CImage2DHandler: the shared owner of one image's pixel storage. It counts the image
// handles that use it and deletes itself with the last one, and it keeps the property sets of
// those handles (copies share one set, each sub-image has its own). Storage kinds derive from
// it and give pixels their addresses (acc_image2d_handler_mem.h, acc_image2d_handler_map.h).
#include <cstdint>
#include <string>
#include <tuple>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"

namespace tqcore {
class CCoreTrace;
class CProperties;
}  // namespace tqcore

namespace tqacc {

class TQACC_API CImage2DHandler {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CImage2DHandler();
  CImage2DHandler(const CImage2DHandler&) = delete;
  CImage2DHandler& operator=(const CImage2DHandler&) = delete;
  virtual ~CImage2DHandler();

  // Name of the storage kind.
  virtual std::string type() const = 0;
  // Whether this kind serves the file name.
  virtual bool isSupported(const char* fileName) const = 0;
  virtual void acquire();
  // The release that brings the count to 0 deletes the handler.
  virtual void release();

 protected:
  // Stores the description and the file name; kinds override it and call it first.
  virtual void setup(const CImage2D::Info& info, const char* fileName, const CImage2DOptions& options);

 public:
  // Address of pixel (x, y) of the whole storage.
  virtual tqcore::CExpected<unsigned char*> addressOf(uint64_t x, uint64_t y) = 0;
  virtual tqcore::CExpected<unsigned char*> reserveAddressRange(uint64_t a, uint64_t b, uint64_t c, uint64_t d) = 0;
  // The address addressOf gives for (x, y), computed inline, when the kind has declared its
  // storage as one block of packed rows and (x, y) lies inside it; null otherwise (the caller
  // then asks addressOf, which also reports). The scanline accessors' hot paths use it.
  unsigned char* directAddressOf(uint64_t x, uint64_t y) const {
    if (nullptr == m_direct.pFirst || x >= m_direct.width || y >= m_direct.height) return nullptr;
    return m_direct.pFirst + x * m_direct.depth + y * m_direct.stride;
  }
  // A new handler of the same kind over the named file.
  virtual CImage2DHandler* create(const char* fileName, const CImage2DOptions& options) = 0;

  uint64_t referenceCounter() const;
  uint32_t id() const;
  void setID(const uint32_t& id);
  // "NO-FILENAME" when none was given.
  const char* filename() const;
  void imageInfo(CImage2D::Info& out) const;
  bool isReadOnly() const;
  void setReadOnly(bool readOnly);
  void setPetitioner(const tqcore::CCoreTrace& trace, int line);
  // (file, function, module, line).
  std::tuple<std::string, std::string, std::string, int> petitioner() const;

  // The property-set id the image is to use: its own when live here (one more user), else a new one.
  uint32_t propertiesCreate(CImage2D* image);
  // The image gives up its use of the set; the last user returns it to the pool. 0 is ignored.
  void propertiesDestroy(const uint32_t& id);
  tqcore::CProperties& propertiesOf(const uint32_t& id);
  const tqcore::CProperties& propertiesOf(const uint32_t& id) const;

 protected:
  friend class CImage2D;
  const CImage2D::Info& info() const;

  // Pixel (x, y), x < width and y < height, at pFirst + x * depth + y * stride: declared by a
  // kind once its storage is in place and never moves, exactly where its addressOf succeeds.
  struct SDirectAddressing {
    unsigned char* pFirst = nullptr;
    uint64_t depth = 0;
    uint64_t stride = 0;
    uint64_t width = 0;
    uint64_t height = 0;
  };
  void setDirectAddressing(const SDirectAddressing& direct) { m_direct = direct; }

 private:
  struct Impl;
  Impl* m_pImpl;
  SDirectAddressing m_direct;
};

}  // namespace tqacc
