#include "acc_image2d_indexer.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "acc_image2d_creator.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "acc_image2d_writer.h"
#include "acc_impl_check.h"
#include "acc_pixel_convert.h"
#include "core_buffer_disk.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_error.h"
#include "core_trace.h"
#include "math_vec_inlines.h"

TQ_TRACE_MODULE("acc_image2d_indexer");

namespace tqacc {

namespace {

// One record of the records file: the value of pixel j, and the count and first position-list
// entry of bucket j (there are as many buckets as pixels).
struct SRecord {
  float fValue;
  uint32_t uCount;
  uint64_t szStart;
};
static_assert(sizeof(SRecord) == 16, "the records file holds 16-byte records");

// Pixel indices are stored as u32.
constexpr uint64_t kMAX_PIXELS = uint64_t(1) << 32;

// The bucket of a value: the scaled value truncated to 64 bits (a negative one wrapping),
// modulo the bucket count. NaN, infinities and values beyond the 64-bit range give 2^63.
uint64_t BucketOf(float value, float scale, uint64_t n) {
  const float product = scale * value;
  uint64_t u;
  if (product >= 0.0f && product < 18446744073709551616.0f) u = static_cast<uint64_t>(product);
  else u = static_cast<uint64_t>(T64(product));
  return u % n;
}

// The prefix of an index without a name: unique across processes and within one.
std::string DefaultPrefix() {
  static std::atomic<uint64_t> counter{0};
  char text[96];
  std::snprintf(text, sizeof(text), "i2d-indexer-%lld-%llu", static_cast<long long>(::getpid()),
                static_cast<unsigned long long>(++counter));
  return text;
}

bool IsLayered(PixelType type) { return type == LYNU08 || type == LYNU16 || type == LYNF32; }

}  // namespace

struct CImage2DIndexer::Impl {
  tqcore::CDiskBuffer positions;
  tqcore::CDiskBuffer records;
  float fScale = 0.0f;
  float fRange = 0.0f;
  float fExponent = 0.0f;
  uint64_t szN = 0;
  uint64_t szWidth = 0;
  uint64_t szHeight = 0;

  SRecord* recordAt(uint64_t j) {
    return reinterpret_cast<SRecord*>(tqcore::CUnsafeBufferWriter(records).unsafeBytePtrAt(0)) + j;
  }
  uint32_t* positionsData() {
    return reinterpret_cast<uint32_t*>(tqcore::CUnsafeBufferWriter(positions).unsafeBytePtrAt(0));
  }
};

CImage2DIndexer::CImage2DIndexer() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CImage2DIndexer::CImage2DIndexer");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CImage2DIndexer::CImage2DIndexer(const CImage2DIndexer&) : CImage2DIndexer() {}

CImage2DIndexer::CImage2DIndexer(CImage2DIndexer&& other) noexcept : m_pImpl(other.m_pImpl) {
  other.m_pImpl = nullptr;
}

CImage2DIndexer& CImage2DIndexer::operator=(const CImage2DIndexer&) { return *this; }

CImage2DIndexer& CImage2DIndexer::operator=(CImage2DIndexer&& other) noexcept {
  if (this != &other) {
    delete m_pImpl;
    m_pImpl = other.m_pImpl;
    other.m_pImpl = nullptr;
  }
  return *this;
}

CImage2DIndexer::~CImage2DIndexer() { delete m_pImpl; }

tqcore::CExpected<bool> CImage2DIndexer::build(const std::string& fileName, const std::string& indexName) {
  TQ_TRACE_SCOPE("tqacc::CImage2DIndexer::build");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  if (fileName.empty()) return TQ_ERROR("Empty filename");
  tqcore::CExpected<CImage2D> loaded = CImage2DLoader::Load(fileName.c_str(), CImage2DOptions());
  if (loaded.isError()) return loaded.error();
  return build(loaded.get(), indexName);
}

tqcore::CExpected<bool> CImage2DIndexer::build(const CImage2D& image, const std::string& indexName) {
  TQ_TRACE_SCOPE("tqacc::CImage2DIndexer::build");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  CImage2D source = image;
  const uint64_t width = source.info().szWidthInPixel;
  const uint64_t height = source.info().szHeightInPixel;
  const uint64_t n = width * height;
  if (0 == n) return TQ_ERROR("Image is NIL");
  if (n >= kMAX_PIXELS) return TQ_ERROR("Too many pixels to index");

  const std::string prefix = indexName.empty() ? DefaultPrefix() : indexName;
  const std::string recordsName = prefix + "-indexr.dat";
  const std::string positionsName = prefix + "-hashed.dat";
  const std::string copyName = prefix + "-r32.tgx";

  if (REAL32 != source.info().type) {
    CImage2D::Info info;
    info.szWidthInPixel = source.info().szWidthInPixel;
    info.szHeightInPixel = source.info().szHeightInPixel;
    info.type = REAL32;
    tqcore::CExpected<CImage2D> copy = CImage2DCreator::Create(copyName.c_str(), info, CGenericColor<unsigned char>{});
    if (copy.isError()) return copy.error();
    CImage2D real = copy.get();
    tqcore::CExpected<bool> converted = CImage2DUtility::Pixel2Pixel(source, real);
    if (converted.isError()) return converted.error();
    source = real;
  }

  // Built aside: a failed build leaves the previous index answering.
  std::unique_ptr<Impl> fresh(new (std::nothrow) Impl);
  if (!fresh) return TQ_ERROR("Could not allocate IMPL");
  Impl& built = *fresh;
  tqcore::CExpected<bool> active = built.positions.activate(positionsName.c_str(), tqcore::CDiskBuffer::kDISK_CREATE, 0,
                                                            4 * n);
  if (active.isError()) return active.error();
  active = built.records.activate(recordsName.c_str(), tqcore::CDiskBuffer::kDISK_CREATE, 0, 16 * n);
  if (active.isError()) return active.error();

  SRecord* records = built.recordAt(0);
  uint32_t* positions = built.positionsData();
  uint32_t j = 0;
  float minimum = std::numeric_limits<float>::max();
  float maximum = -minimum;
  tqcore::CError rowError = tqcore::CError::GetNIL();
  CImage2DPixelReader<SPixelF32> reader(source);
  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  tqcore::CExpected<uint64_t> walked = source.forEachLine(
      [&](CImage2D&, uint64_t y) {
        tqcore::CExpected<const SPixelF32*> row = reader.scanlineAt(0, y);
        if (row.isError()) {
          const tqcore::CError error = row.error();
          if (rowError.isNIL()) rowError = error;
          return false;
        }
        const SPixelF32* p = row.get();
        for (uint64_t x = 0; x < width; ++x, ++j) {
          const float v = p[x].f4Px;
          if (v < minimum) minimum = v;
          if (v > maximum) maximum = v;
          records[j] = SRecord{v, 0, 0};
          positions[j] = 0;
        }
        return true;
      },
      CImage2D::kSEQUENTIAL, 1,
      [&](const tqcore::CProgressInfo& progress) {
        char text[64];
        std::snprintf(text, sizeof(text), "Progress %u/%u    \r", static_cast<unsigned>(progress.uProgressCur),
                      static_cast<unsigned>(progress.uProgressTotal));
        console.err(text);
        console.flushErr();
        return true;
      });
  if (walked.isError()) return walked.error();
  // A row left out would shift every later pixel's index: such an index would lie.
  if (!rowError.isNIL()) return rowError;

  const float range = maximum - minimum;
  const float exponent = ceilf(log10f(range + 10.0f));
  const float scale = exponent < 3.0f ? powf(10.0f, exponent) : 10.0f;
  built.fScale = scale;
  built.fRange = range;
  built.fExponent = exponent;
  built.szN = n;
  built.szWidth = width;
  built.szHeight = height;

  for (uint64_t i = 0; i < n; ++i) ++records[BucketOf(records[i].fValue, scale, n)].uCount;
  // Buckets stored in bucket order; the start walks along while the bucket fills and is set
  // back afterwards, so each list keeps the pixels in ascending order.
  uint64_t written = 0;
  for (uint64_t k = 0; k < n; ++k) {
    if (0 == records[k].uCount) continue;
    records[k].szStart = written;
    written += records[k].uCount;
  }
  for (uint64_t i = 0; i < n; ++i) positions[records[BucketOf(records[i].fValue, scale, n)].szStart++] = uint32_t(i);
  for (uint64_t k = 0; k < n; ++k) records[k].szStart -= records[k].uCount;

  delete m_pImpl;
  m_pImpl = fresh.release();
  return true;
}

tqcore::CExpected<uint64_t> CImage2DIndexer::query(const unsigned char* pixel, uint64_t size, PixelType type,
                                                   std::vector<tqmath::Vec<uint64_t, 2>>& positions) {
  TQ_TRACE_SCOPE("tqacc::CImage2DIndexer::query");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  if (nullptr == pixel) return TQ_ERROR("Pixel pointer is NULL");
  float value = 0.0f;
  if (UNDEF == type || REAL32 == type) {
    if (size < sizeof(float)) return TQ_ERROR("Pixel size too small");
    std::memcpy(&value, pixel, sizeof(float));
  } else {
    if (type > HSI || IsLayered(type)) return TQ_ERROR("Unsupported pixel type");
    if (size < PixelSize(type, 1)) return TQ_ERROR("Pixel size too small");
    // The value that the build's REAL32 copy holds for such a pixel.
    tqcore::CExpected<CImage2D> one = CImage2DCreator::CreateInRAM(CImage2D::ValidateImageInfo([&] {
      CImage2D::Info info;
      info.szWidthInPixel = 1;
      info.szHeightInPixel = 1;
      info.type = type;
      return info;
    }()), ___ct, __LINE__);
    if (one.isError()) return one.error();
    CImage2D input = one.get();
    CImage2DWriter writer(input);
    tqcore::CExpected<unsigned char*> at = writer.scanlineAt(0, 0);
    if (at.isError()) return at.error();
    std::memcpy(at.get(), pixel, PixelSize(type, 1));
    CImage2D::Info info = input.info();
    info.type = REAL32;
    tqcore::CExpected<CImage2D> real = CImage2DCreator::CreateInRAM(CImage2D::ValidateImageInfo(info), ___ct, __LINE__);
    if (real.isError()) return real.error();
    CImage2D output = real.get();
    tqcore::CExpected<bool> converted = CImage2DUtility::Pixel2Pixel(input, output);
    if (converted.isError()) return converted.error();
    CImage2DPixelReader<SPixelF32> reader(output);
    tqcore::CExpected<const SPixelF32*> p = reader.scanlineAt(0, 0);
    if (p.isError()) return p.error();
    value = p.get()->f4Px;
  }
  Impl& d = *m_pImpl;
  if (0 == d.szN) return TQ_ERROR("Not found");
  const SRecord& record = *d.recordAt(BucketOf(value, d.fScale, d.szN));
  if (0 == record.uCount) return TQ_ERROR("Not found");
  const uint32_t* list = d.positionsData() + record.szStart;
  for (uint32_t c = 0; c < record.uCount; ++c)
    positions.push_back(tqmath::Vec<uint64_t, 2>{list[c] % d.szWidth, list[c] / d.szWidth});
  return uint64_t(record.uCount);
}

void CImage2DIndexer::clear() {
  TQ_TRACE_SCOPE("tqacc::CImage2DIndexer::clear");
  TQACC_NEEDS_IMPL();
}

bool CImage2DIndexer::isNIL() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DIndexer::isNIL");
  TQACC_NEEDS_IMPL(true);
  return false;
}

}  // namespace tqacc
