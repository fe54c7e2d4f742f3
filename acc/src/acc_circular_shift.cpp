#include "acc_circular_shift.h"

#include <cmath>
#include <cstring>

#include "core_abort.h"
#include "core_buffer.h"
#include "core_buffer_getter.h"
#include "core_buffer_reader.h"
#include "core_buffer_writer.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_circular_shift");

namespace tqacc {

namespace {

constexpr uint64_t kENTRY = sizeof(int64_t);

// Writes entry i of one table: n entries of (i - shift) mod n, each a whole 8-byte value at
// byte 8i. The table's content is emptied first, so a buffer that held a longer table before
// ends with exactly 8n bytes of content.
void FillTable(const tqcore::CCoreTrace& scope, tqcore::CBuffer& table, double fShift, double fN,
               const char* condition) {
  tqcore::CBufferWriter writer(table);
  if (!table.isReadOnly()) writer.clear();
  const double fShiftMod = fN > 0.0 ? std::fmod(fShift, fN) : 0.0;
  for (uint64_t i = 0; static_cast<double>(i) < fN; ++i) {
    int64_t g = static_cast<int64_t>(std::fmod(static_cast<double>(i) - fShiftMod, fN));
    if (g < 0) g += static_cast<int64_t>(fN);
    const uint64_t offset = i * kENTRY;
    // A write is whole or refused: the writer alone would shorten a value at the capacity's end.
    tqcore::CExpected<uint64_t> exp =
        table.isReadOnly()                             ? TQ_ERROR_AT(scope, __LINE__, "Bound buffer is read-only")
        : offset + kENTRY > table.capacityInBytes() ? TQ_ERROR_AT(scope, __LINE__, "Request outside boundaries")
                                                      : writer.writeBytesAt(offset, reinterpret_cast<const unsigned char*>(&g), kENTRY);
    if (exp.isError()) {
      ::tqcore::CAbort::GetInstance().bug(condition, exp.error().message(), __LINE__, scope.modName(),
                                          scope.funName() ? scope.funName() : "");
      return;  // the rest would be refused the same way
    }
  }
}

// Entry at index of a table through the checked reader: its error is reported and the
// result is 0. Reached only when the inline lookup found the entry outside the table; the
// entry is read again here in case the other table was the one that failed.
uint64_t ReadEntry(const tqcore::CBuffer& table, uint64_t index, const char* condition) {
  if (!table.isNIL() && index < UINT64_MAX / kENTRY && index * kENTRY + kENTRY <= table.countInBytes()) {
    const unsigned char* p = tqcore::CUnsafeBufferReader(table).unsafeBytePtrAt(index * kENTRY);
    if (nullptr != p) {
      int64_t value;
      std::memcpy(&value, p, kENTRY);
      return static_cast<uint64_t>(value);
    }
  }
  TQ_TRACE_SCOPE("tqacc::CShift::operator()");
  if (table.isNIL()) {
    ::tqcore::CAbort::GetInstance().bug(condition, "Cannot read from NIL buffer", __LINE__, ___ct.modName(),
                                        ___ct.funName() ? ___ct.funName() : "");
    return 0;
  }
  tqcore::CTypedBufferReader<int64_t> reader(table);
  auto exp = reader.elementAt(index);
  if (exp.isError()) {
    ::tqcore::CAbort::GetInstance().bug(condition, exp.error().message(), __LINE__, ___ct.modName(),
                                        ___ct.funName() ? ___ct.funName() : "");
    return 0;
  }
  if (nullptr == exp.get()) {
    TQ_BUG(condition, "NULL pointer");
    return 0;
  }
  return static_cast<uint64_t>(*exp.get());
}

}  // namespace

CShift::CShift(int64_t shiftX, int64_t shiftY, uint64_t w, uint64_t h, tqcore::CBuffer& xTable,
               tqcore::CBuffer& yTable)
    : m_fShiftX(static_cast<double>(shiftX)),
      m_fShiftY(static_cast<double>(shiftY)),
      m_fW(static_cast<double>(w)),
      m_fH(static_cast<double>(h)),
      m_bufW(xTable),
      m_bufH(yTable) {
  TQ_TRACE_SCOPE("tqacc::CShift::CShift");
  if (m_fW > static_cast<double>(m_bufW.capacityInBytes() / kENTRY))
    TQ_BUG("m_fW > wW.capacityInItems()", "Error. The input array for x indexes is not big enough to contain the result.");
  if (m_fH > static_cast<double>(m_bufH.capacityInBytes() / kENTRY))
    TQ_BUG("m_fH > wH.capacityInItems()", "Error. The input array for y indexes is not big enough to contain the result.");
  FillTable(___ct, m_bufW, m_fShiftX, m_fW, "expW.isError()");
  FillTable(___ct, m_bufH, m_fShiftY, m_fH, "expH.isError()");
}

CShift::~CShift() = default;

tqmath::Vec<uint64_t, 2> CShift::lookupReported(const tqmath::Vec<uint64_t, 2>& position) const {
  return {ReadEntry(m_bufW, position.m_v[0], "expW.isError()"), ReadEntry(m_bufH, position.m_v[1], "expH.isError()")};
}

}  // namespace tqacc
