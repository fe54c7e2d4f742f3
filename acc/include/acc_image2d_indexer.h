#pragma once
// tqacc::CImage2DIndexer: a value index over the pixels of one image. The image (converted to
// REAL32 when it is of another type) is bucketed by a decimal scale of its values and the pixel
// count; a query returns every pixel of the query value's bucket, so the answer is a candidate
// set, not an exact-match list. The index lives in two memory-mapped files named from the
// index name ("<name>-indexr.dat", "<name>-hashed.dat", plus "<name>-r32.tgx" for the REAL32
// copy of another type); the files stay on disk, the index lives in the object that built it.
//
// No lock: one indexer serves one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_expected.h"

namespace tqmath {
template <typename T, std::size_t N>
struct Vec;
}  // namespace tqmath

namespace tqacc {

class TQACC_API CImage2DIndexer {
 public:
  CImage2DIndexer();
  // A new, empty indexer: an index is not copied.
  CImage2DIndexer(const CImage2DIndexer& other);
  // Takes the other's index; the other can then only be destroyed.
  CImage2DIndexer(CImage2DIndexer&& other) noexcept;
  // Leaves this indexer unchanged.
  CImage2DIndexer& operator=(const CImage2DIndexer& other);
  CImage2DIndexer& operator=(CImage2DIndexer&& other) noexcept;
  ~CImage2DIndexer();

  // Loads the file with the default options and builds from it ("Empty filename").
  tqcore::CExpected<bool> build(const std::string& fileName, const std::string& indexName);
  // Builds the index of the image; an empty name picks a name unique across processes. The
  // files are created anew: an existing file of that name is an error and stays untouched.
  // A successful build replaces the previous index (whose files stay on disk); a failed one
  // leaves the previous index in place.
  tqcore::CExpected<bool> build(const CImage2D& image, const std::string& indexName);
  // Appends the (column, row) positions of the bucket of the pixel's value, read as a pixel of
  // the given type (a 4-byte float for UNDEF) from at most size bytes, and returns how many.
  // "Not found" for an empty bucket and for an indexer without an index.
  tqcore::CExpected<uint64_t> query(const unsigned char* pixel, uint64_t size, PixelType type,
                                    std::vector<tqmath::Vec<uint64_t, 2>>& positions);
  // Changes nothing (the index stays).
  void clear();
  bool isNIL() const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
