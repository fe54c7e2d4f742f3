// The raw-data reader base and the raw-data type tag conversions.
#include "qui_session_item_raw_data_reader.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

#include "core_abort.h"
#include "core_error.h"
#include "qui_modules.h"

TQQUI_TRACE_MODULE(SessionItemRawDataReader);

namespace tqqui {

struct CSessionItemRawDataReader::Impl {
  explicit Impl(CSessionItemFeature& f) : feature(f) {}
  CSessionItemFeature& feature;
};

CSessionItemRawDataReader::CSessionItemRawDataReader(CSessionItemFeature& feature)
    : m_pImpl(new (std::nothrow) Impl(feature)) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRawDataReader::CSessionItemRawDataReader");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CSessionItemRawDataReader::~CSessionItemRawDataReader() { delete m_pImpl; }

CSessionItemFeature& CSessionItemRawDataReader::feature() const {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRawDataReader::feature");
  if (nullptr == m_pImpl) {
    // There is no feature to hand out: the call cannot continue.
    TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
    std::abort();
  }
  return m_pImpl->feature;
}

QString CSessionItemRawDataReader::AttributeInfoToRawDataTypeTag(const tqacc::CHDLoaderRef::AttributeInfo& info) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRawDataReader::AttributeInfoToRawDataTypeTag");
  QStringList parts{QString::number(info.szRank), QString::number(info.szCount)};
  // The info holds 64 extents: a larger rank writes those it has.
  const uint64_t extents = std::min<uint64_t>(info.szRank, std::size(info.szDims));
  for (uint64_t i = 0; i < extents; ++i) parts.append(QString::number(info.szDims[i]));
  return parts.join(QLatin1Char('x'));
}

tqcore::CExpected<CSessionItemRawDataReader::NodeInfo> CSessionItemRawDataReader::RawDataTypeTagToNodeInfo(
    const QString& tag) {
  TQ_TRACE_SCOPE("tqqui::CSessionItemRawDataReader::RawDataTypeTagToNodeInfo");
  if (tag.isEmpty()) return TQ_ERROR("Invalid tag string");
  const QStringList parts = tag.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseSensitive);
  // toULongLong reads the C locale's digits only and answers 0 for anything else.
  NodeInfo info;
  info.rank = parts.at(0).toULongLong(nullptr, 10);
  info.count = parts.size() > 1 ? parts.at(1).toULongLong(nullptr, 10) : 0;
  if (0 == info.count) return TQ_ERROR("Invalid number of elements");
  if (parts.size() - 2 > kMAX_DIMENSIONS) return TQ_ERROR("Too many dimensions");
  for (int i = 2; i < parts.size(); ++i) info.dims[i - 2] = parts.at(i).toULongLong(nullptr, 10);
  return info;
}

}  // namespace tqqui
