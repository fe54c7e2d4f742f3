#pragma once
// tqacc::CShift: a circular shift of a w x h grid as two index tables held in caller-owned
// buffers: entry i of the x table is the source column of output column i, (i - shift x) mod w,
// and likewise for rows. The tables outlive the object.
#include <cstdint>

#include "acc_export.h"
#include "core_buffer_reader.h"
#include "math_vec_inlines.h"

namespace tqacc {

class TQACC_API CShift {
 public:
  static constexpr uint64_t kINDEX_NUM = 16384;

  // Writes w signed 64-bit entries to xTable and h to yTable (content counts 8w and 8h); a
  // table with less capacity is a bug report.
  CShift(int64_t shiftX, int64_t shiftY, uint64_t w, uint64_t h, tqcore::CBuffer& xTable, tqcore::CBuffer& yTable);
  ~CShift();
  CShift(const CShift&) = delete;
  CShift& operator=(const CShift&) = delete;

  // (source column, source row) of the output position; a position outside the tables is a
  // bug report. Safe from several threads at once.
  tqmath::Vec<uint64_t, 2> operator()(const tqmath::Vec<uint64_t, 2>& position) const;

 private:
  double m_fShiftX;
  double m_fShiftY;
  double m_fW;
  double m_fH;
  tqcore::CBuffer& m_bufW;
  tqcore::CBuffer& m_bufH;
  // Bound once (a reader checks its buffer when it is made): a lookup then costs two bounds
  // checks and two reads.
  tqcore::CUnsafeBufferReader m_readW;
  tqcore::CUnsafeBufferReader m_readH;
};

}  // namespace tqacc
