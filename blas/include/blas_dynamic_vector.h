#pragma once
// Vectors of doubles whose memory is a heap buffer held in the core buffer registry. A vector
// that owns a registration removes it when it ends; the NIL vector (size 0) owns nothing.
#include <cstdint>

#include "blas_export.h"
#include "core_buffer.h"

namespace tqblas {

class TQBLAS_API CAbstractVector {
 public:
  virtual ~CAbstractVector();
  virtual uint64_t sizeInBytes() const = 0;
  virtual uint64_t size() const = 0;
  virtual const void* data() const = 0;
  virtual bool isNIL() const = 0;
};

template <typename T>
class CVector;

template <>
class TQBLAS_API CVector<double> : public CAbstractVector {
 public:
  CVector() = default;
  // Views the buffer's memory and takes over its registration id.
  explicit CVector(tqcore::CBuffer& buffer);
  CVector(CVector&& other) noexcept;
  CVector& operator=(CVector&& other) noexcept;
  CVector(const CVector&) = delete;
  CVector& operator=(const CVector&) = delete;
  ~CVector() override;

  // n registered elements equal to fill; n = 0 (or a size that cannot be allocated) gives the
  // NIL vector.
  static CVector Empty(uint64_t n, const double& fill);
  static CVector From(const CVector& other);

  // Bounds-checked: an index past the end is an "Out of range" report.
  double& operator[](uint64_t i);
  const double& operator[](uint64_t i) const;

  uint64_t sizeInBytes() const override { return m_buffer.countInBytes(); }
  uint64_t size() const override { return m_buffer.countInBytes() / sizeof(double); }
  const void* data() const override;
  bool isNIL() const override { return m_buffer.isNIL(); }
  uint64_t id() const { return m_buffer.id(); }

 private:
  void release();
  tqcore::CBuffer m_buffer;
};

}  // namespace tqblas
