#pragma once
// The abstract matrix interface and the per-thread error handlers that matrix operations report
// their failures to.
#include <cstdint>
#include <functional>
#include <utility>

#include "acc_pixel_types.h"
#include "blas_export.h"

namespace tqcore {
class CError;
}

namespace tqblas {

class TQBLAS_API CAbstractMatrix {
 public:
  using ErrorHandler = std::function<void(const tqcore::CError&)>;

  CAbstractMatrix() = default;
  CAbstractMatrix(const CAbstractMatrix&) {}
  CAbstractMatrix& operator=(const CAbstractMatrix&) { return *this; }
  virtual ~CAbstractMatrix();

  // First the column count, then the row count.
  virtual std::pair<uint64_t, uint64_t> size() const = 0;
  virtual uint64_t nrows() const = 0;
  virtual uint64_t ncols() const = 0;
  virtual bool isNIL() const = 0;
  virtual bool isReserved() const = 0;
  virtual tqacc::PixelType pixelType() const = 0;
  virtual void print(int precision) = 0;

  // The calling thread's handler (a copy), or the default one, which writes
  // "[ERR_HNDL] Error %s\n" on the console's error channel.
  static ErrorHandler GetErrorHandler();
  // Stores a copy of the handler for the calling thread, replacing the one it had. The entry
  // goes when the thread ends, so a later thread with the same id starts from the default.
  static void SetErrorHandler(const ErrorHandler& handler);
};

}  // namespace tqblas
