// The image pixel table model: a REAL32 view of the image, its first channel's range from the
// histogram, rows offered in batches of 100.
#include "qui_model_i2d.h"

#include <QColor>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "acc_image2d_creator.h"
#include "acc_image2d_histogram.h"
#include "acc_image2d_pixel_accessors.h"
#include "acc_image2d_utility.h"
#include "core_abort.h"
#include "core_buffer_heap.h"
#include "core_byte_string.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_notifier.h"
#include "qui_modules.h"

TQQUI_TRACE_MODULE(ModelI2D);

namespace tqqui {

namespace {
constexpr uint64_t kFETCH_ROWS = 100;
constexpr const char* kPRECISION = "precision";

// Text to integer, base 10, in the "C" locale whatever the process's locale.
bool ToInt(const std::string& text, int& out) {
  auto exp = tqcore::CByteString::CStringToInt32(text.c_str(), 10);
  if (exp.isError()) {
    (void)exp.error();  // not a number: the caller's fallback holds
    return false;
  }
  out = exp.get();
  return true;
}

// Qt's row and column counts are ints.
int ClampToInt(uint64_t n) { return int(std::min<uint64_t>(n, uint64_t(INT32_MAX))); }
}  // namespace

struct CModelI2D::Impl {
  tqacc::CImage2D image;
  tqacc::CImage2D display;
  float fMax = 0.0f;
  float fMin = 0.0f;
  uint64_t rowsOffered = 0;
  uint64_t rowsTotal = 0;
  int headerPrecision = 0;
  tqcore::CProperties properties;
  // Set while a batch is being announced: views (and Qt's model checker) may ask for more rows
  // from inside the announcement, before the batch is counted.
  bool fetching = false;
};

#define TQQUI_I2D_CHECK_IMPL(...)                                   \
  do {                                                              \
    if (nullptr == m_pImpl) {                                       \
      TQ_BUG("nullptr == m_pImpl", "NULL implementation");         \
      return __VA_ARGS__;                                           \
    }                                                               \
  } while (0)

CModelI2D::CModelI2D(QObject* parent) : QAbstractTableModel(parent), m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::CModelI2D");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Could not allocate IMPL");
}

CModelI2D::~CModelI2D() {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::~CModelI2D");
  delete m_pImpl;
  m_pImpl = nullptr;
}

void CModelI2D::setImage(const tqacc::CImage2D& image) {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::setImage");
  TQQUI_I2D_CHECK_IMPL();
  tqacc::CImage2D imgOut;
  float fMin = m_pImpl->fMin;
  float fMax = m_pImpl->fMax;
  if (!image.isNIL()) {
    const auto fail = [&___ct](const char* call, const tqcore::CError& error) {
      ___ct.logE(nullptr, "%s E=%s", call, error.message());
      tqcore::CCSNotifier::FireAlert("qui_model_i2d", "ALERT-ERROR", "%s", error.message());
    };
    if (tqacc::REAL32 == image.info().type) {
      imgOut = image;
    } else {
      tqacc::CImage2D::Info ii;
      ii.szWidthInPixel = image.info().szWidthInPixel;
      ii.szHeightInPixel = image.info().szHeightInPixel;
      ii.type = tqacc::REAL32;
      auto created = tqacc::CImage2DCreator::CreateInRAM(ii, ___ct, __LINE__);
      if (created.isError()) {
        return fail("tqacc::CImage2DCreator::CreateInRAM({ image.widthInPixel(), image.heightInPixel(), "
                    "tqacc::PixelType::REAL32 })",
                    created.error());
      }
      imgOut = created.get();
      auto converted = tqacc::CImage2DUtility::Pixel2Pixel(image, imgOut);
      if (converted.isError()) return fail("tqacc::CImage2DUtility::Pixel2Pixel(image, imgOut)", converted.error());
    }
    std::vector<tqcore::CHeapBuffer> vout;
    tqacc::CImage2DHistogram histogram;
    auto counted = histogram(imgOut, vout, tqcore::CProperties());
    if (counted.isError()) return fail("histogram(imgOut, vout)", counted.error());
    fMin = histogram.vRGBMin.x();
    fMax = histogram.vRGBMax.x();
  }
  beginResetModel();
  m_pImpl->image = image;
  m_pImpl->display = imgOut;
  m_pImpl->fMin = fMin;
  m_pImpl->fMax = fMax;
  m_pImpl->rowsOffered = 0;
  m_pImpl->rowsTotal = imgOut.isNIL() ? 0 : imgOut.heightInPixel();
  endResetModel();
}

tqacc::CImage2D CModelI2D::image() const {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::image");
  TQQUI_I2D_CHECK_IMPL(tqacc::CImage2D());
  return m_pImpl->image;
}

tqcore::CExpected<bool> CModelI2D::setProperty(const std::string& key, const std::string& value) {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::setProperty");
  TQQUI_I2D_CHECK_IMPL(false);
  beginResetModel();
  auto stored = tqcore::PSet<std::string>(m_pImpl->properties, key, value);
  if (stored.isError()) {
    endResetModel();
    return stored.error();
  }
  int precision = 0;
  if (kPRECISION == key && ToInt(value, precision)) m_pImpl->headerPrecision = precision;
  endResetModel();
  return true;
}

std::string CModelI2D::property(const std::string& key, const std::string& fallback) const {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::property");
  TQQUI_I2D_CHECK_IMPL(fallback);
  return tqcore::PGet<std::string>(m_pImpl->properties, key, fallback);
}

// A table: no rows or columns below a cell (Qt's model contract).
int CModelI2D::rowCount(const QModelIndex& parent) const {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::rowCount");
  TQQUI_I2D_CHECK_IMPL(0);
  if (parent.isValid()) return 0;
  return ClampToInt(m_pImpl->rowsOffered);
}

int CModelI2D::columnCount(const QModelIndex& parent) const {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::columnCount");
  TQQUI_I2D_CHECK_IMPL(0);
  if (parent.isValid()) return 0;
  return m_pImpl->display.isNIL() ? 0 : ClampToInt(m_pImpl->display.widthInPixel());
}

bool CModelI2D::canFetchMore(const QModelIndex& parent) const {
  if (parent.isValid() || nullptr == m_pImpl || m_pImpl->fetching) return false;
  return m_pImpl->rowsOffered < m_pImpl->rowsTotal;
}

void CModelI2D::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || nullptr == m_pImpl || m_pImpl->fetching) return;
  if (m_pImpl->rowsOffered >= m_pImpl->rowsTotal) return;
  const uint64_t n = std::min(m_pImpl->rowsTotal - m_pImpl->rowsOffered, kFETCH_ROWS);
  m_pImpl->fetching = true;
  beginInsertRows(QModelIndex(), ClampToInt(m_pImpl->rowsOffered), ClampToInt(m_pImpl->rowsOffered + n - 1));
  m_pImpl->rowsOffered += n;
  endInsertRows();
  m_pImpl->fetching = false;
}

QVariant CModelI2D::data(const QModelIndex& index, int role) const {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::data");
  TQQUI_I2D_CHECK_IMPL(QVariant());
  const tqacc::CImage2D& display = m_pImpl->display;
  if (!index.isValid() || display.isNIL() || index.row() < 0 || index.column() < 0 ||
      uint64_t(index.row()) >= display.heightInPixel() || uint64_t(index.column()) >= display.widthInPixel())
    return QVariant();
  if (Qt::DisplayRole != role && Qt::BackgroundRole != role && Qt::ForegroundRole != role) return QVariant();

  tqacc::CImage2DPixelReader<tqacc::SPixelF32> reader(display);
  auto line = reader.scanlineAt(uint64_t(index.column()), uint64_t(index.row()));
  if (line.isError()) return QString::fromUtf8(line.error().messageOnly());
  const float value = line.get()->f4Px;

  if (Qt::DisplayRole == role) {
    int precision = 6;
    if (!ToInt(tqcore::PGet<std::string>(m_pImpl->properties, kPRECISION, "6"), precision)) precision = 6;
    return QString("%1").arg(double(value), 0, 'f', precision, QChar(' '));
  }
  // A constant image (maximum equal to minimum) or a value that is not a number shades as the
  // minimum: black with white text.
  const float range = m_pImpl->fMax - m_pImpl->fMin;
  float t = (0.0f == range) ? 0.0f : (value - m_pImpl->fMin) / range;
  if (std::isnan(t)) t = 0.0f;
  if (Qt::BackgroundRole == role) {
    const int k = int(std::clamp(t, 0.0f, 1.0f) * 255.0f);
    return QColor(k, k, k, 255);
  }
  const int c = (t < 0.5f) ? 255 : 0;
  return QColor(c, c, c, 255);
}

QVariant CModelI2D::headerData(int section, Qt::Orientation orientation, int role) const {
  TQ_TRACE_SCOPE("tqqui::CModelI2D::headerData");
  TQQUI_I2D_CHECK_IMPL(QVariant());
  if (Qt::DisplayRole != role) return QVariant();
  if (Qt::Horizontal == orientation)
    return QString("%1%2").arg(section, 0).arg(QString(" "), -std::abs(3 * m_pImpl->headerPrecision), QChar(' '));
  return section;
}

Qt::ItemFlags CModelI2D::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return QAbstractTableModel::flags(index);
}

}  // namespace tqqui
