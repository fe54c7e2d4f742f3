#pragma once
// tqacc::CAcceleratorProgram: base of a compiled device program whose kernels an accelerator's
// tasks run; the device element types tqacc::DataType and their sizes.
#include <cstdint>
#include <string>

#include "acc_export.h"
#include "core_expected.h"

namespace tqcore {
class CBuffer;
}

namespace tqacc {

class CImage2D;
class CImage3D;

// Element types of kernel arguments and device buffers; the values are what device code and
// stored job descriptions use, the names only label them. 10 has no size.
enum DataType : uint8_t {
  kDT_INT8 = 0,
  kDT_UINT8 = 1,
  kDT_INT16 = 2,
  kDT_UINT16 = 3,
  kDT_INT32 = 4,
  kDT_UINT32 = 5,
  kDT_INT64 = 6,
  kDT_UINT64 = 7,
  kDT_FLOAT32 = 8,
  kDT_FLOAT64 = 9,
  kDT_UNSUPPORTED10 = 10,
  kDT_FLOAT32X2 = 11,
  kDT_FLOAT32X3 = 12,
  kDT_FLOAT32X4 = 13,
  kDT_INT32X2 = 14,
  kDT_INT32X3 = 15,
  kDT_INT32X4 = 16,
  kDT_UINT32X2 = 17,
  kDT_UINT32X3 = 18,
  kDT_UINT32X4 = 19,
  kDT_FLOAT64X2 = 20,
  kDT_FLOAT32X3X3 = 21,
  kDT_FLOAT32X4X4 = 22,
  kDT_FLOAT64X3 = 23,
  kDT_INT64X3 = 24,
  kDT_FLOAT64X4 = 25,
  kDT_INT64X4 = 26,
  kDT_FLOAT64X6 = 27,
  kDT_INT64X6 = 28,
};

// Bytes of one element; 10 and values above 28 are the bug "Unsupported data type" and give 0.
TQACC_API uint64_t DataTypeSize(DataType type);

class TQACC_API CAcceleratorProgram {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CAcceleratorProgram();
  virtual ~CAcceleratorProgram();
  CAcceleratorProgram(const CAcceleratorProgram&) = delete;
  CAcceleratorProgram& operator=(const CAcceleratorProgram&) = delete;

  // True while the object holds no real device program (the base always).
  virtual bool isNIL() const;
  // Whether the program's kernels have been created.
  virtual bool hasKernels() const = 0;
  // Kept for its place in the interface; implementations answer 0.
  virtual uint32_t reserved04() const = 0;
  // A plain value argument of the named kernel; image, band-stack and buffer type names are
  // refused (they have their own overloads).
  virtual void setArgument(const std::string& kernel, uint32_t index, const std::string& typeName, const void* pData,
                           uint64_t size) = 0;
  // Binds the device memory registered for the buffer's, band stack's or image's id.
  virtual void setArgument(const std::string& kernel, uint32_t index, const tqcore::CBuffer& buffer) = 0;
  virtual void setArgument(const std::string& kernel, uint32_t index, const CImage3D& stack) = 0;
  virtual void setArgument(const std::string& kernel, uint32_t index, const CImage2D& image) = 0;
  // Builds the program for the device and creates its kernels; a failure carries the build log.
  virtual tqcore::CExpected<bool> compile(const std::string& options) = 0;

  uint32_t id() const;
  void setID(const uint32_t& id);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
