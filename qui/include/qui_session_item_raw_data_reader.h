#pragma once
// What an item that carries data of its own (a dataset, an attribute) exposes to viewers and
// exporters: the bytes, a text rendering that follows the asking feature's format settings,
// and the raw-data type tag that tells their shape. Item plug-ins implement the reader; the
// kit gives the tag format and its conversions.
//
// Tag: unsigned decimal numbers joined by "x": the rank, the element count, then the extent of
// each dimension, outermost first ("0x1" is one scalar, "2x12x3x4" a 3 by 4 array).
#include <QString>
#include <cstdint>

#include "acc_hd_loader_ref.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "core_properties.h"
#include "qui_export.h"

namespace tqqui {

class CSessionItemFeature;

class TQQUI_API CSessionItemRawDataReader {
 public:
  static constexpr int kMAX_DIMENSIONS = 64;

  // A parsed tag; the dims past the tag's dimension parts are 0.
  struct NodeInfo {
    uint64_t rank = 0;
    uint64_t count = 0;
    uint64_t dims[kMAX_DIMENSIONS] = {};
  };

  // The feature must outlive the reader.
  explicit CSessionItemRawDataReader(CSessionItemFeature& feature);
  virtual ~CSessionItemRawDataReader();
  CSessionItemRawDataReader(const CSessionItemRawDataReader&) = delete;
  CSessionItemRawDataReader& operator=(const CSessionItemRawDataReader&) = delete;

  // The data as text with the asking feature's settings ("precision", "separator"); a reader
  // may answer a local-file URL instead, meaning the data are that file.
  virtual QString stringOf(const tqcore::CProperties& format) = 0;
  virtual const tqcore::CBuffer& buffer() = 0;
  virtual QString rawDataTypeTag() = 0;

  // The tag of an attribute: its rank, its element count and its first rank extents.
  static QString AttributeInfoToRawDataTypeTag(const tqacc::CHDLoaderRef::AttributeInfo& info);
  // Errors: "Invalid tag string" (empty tag), "Invalid number of elements" (count 0 or missing),
  // "Too many dimensions" (more than kMAX_DIMENSIONS extents). A part that is not a number
  // reads as 0; the rank is not checked against the number of extents.
  static tqcore::CExpected<NodeInfo> RawDataTypeTagToNodeInfo(const QString& tag);

 protected:
  // The feature this reader serves.
  CSessionItemFeature& feature() const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqqui
