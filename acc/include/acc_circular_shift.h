#pragma once
// tqacc::CShift: a circular shift of a w x h grid as two index tables held in caller-owned
// buffers: entry i of the x table is the source column of output column i, (i - shift x) mod w,
// and likewise for rows. The tables outlive the object.
#include <cstdint>
#include <cstring>

#include "acc_export.h"
#include "core_buffer.h"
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
  // bug report. Safe from several threads at once. The in-range lookup is inline (two checks,
  // two reads of the tables as they stand now); the reporting path is out of line.
  tqmath::Vec<uint64_t, 2> operator()(const tqmath::Vec<uint64_t, 2>& position) const {
    const unsigned char* pX = EntryAt(m_bufW, position.m_v[0]);
    const unsigned char* pY = EntryAt(m_bufH, position.m_v[1]);
    if (nullptr != pX && nullptr != pY) [[likely]]
      return {Read(pX), Read(pY)};
    return lookupReported(position);
  }

 private:
  // The buffer's memory is reached through its own protected accessor, so every lookup sees
  // the table buffer as it is at that moment (a caller may refill or reallocate it).
  struct SMemory : tqcore::CBuffer {
    static const unsigned char* Of(const tqcore::CBuffer& b) {
      return static_cast<const unsigned char*>((b.*&SMemory::readable)());
    }
  };
  // Entry index of the table when it lies whole inside the content, else null.
  static const unsigned char* EntryAt(const tqcore::CBuffer& table, uint64_t index) {
    const unsigned char* pMem = SMemory::Of(table);
    if (nullptr == pMem || index >= table.countInBytes() / sizeof(int64_t) ||
        index * sizeof(int64_t) >= table.capacityInBytes())
      return nullptr;
    return pMem + index * sizeof(int64_t);
  }
  static uint64_t Read(const unsigned char* p) {
    int64_t value;
    std::memcpy(&value, p, sizeof(int64_t));
    return static_cast<uint64_t>(value);
  }
  // The lookup when either read fails: reports as the checked reader does.
  tqmath::Vec<uint64_t, 2> lookupReported(const tqmath::Vec<uint64_t, 2>& position) const;

  double m_fShiftX;
  double m_fShiftY;
  double m_fW;
  double m_fH;
  tqcore::CBuffer& m_bufW;
  tqcore::CBuffer& m_bufH;
};

}  // namespace tqacc
