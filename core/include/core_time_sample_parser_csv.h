#pragma once
// Time-sample text files (one "time stamp<separator>value" per line) read into sorted
// 16-byte records (u64 t, f64 v, little-endian), kept by the parser or appended to a
// caller's buffer; Export writes them as a binary sample file.
#include <cstdint>
#include <string>
#include "core_buffer.h"
#include "core_expected.h"
#include "core_export.h"
#include "core_progress_info.h"

namespace tqcore {

class TQCORE_API CTimeSampleParserCSV {
 public:
  struct STimeSample {
    uint64_t t;
    double v;
  };
  static_assert(sizeof(STimeSample) == 16, "a sample is 16 bytes without padding");

  CTimeSampleParserCSV();
  ~CTimeSampleParserCSV();
  CTimeSampleParserCSV(const CTimeSampleParserCSV&) = delete;
  CTimeSampleParserCSV& operator=(const CTimeSampleParserCSV&) = delete;

  // A read-only view of the parser's samples, valid until the next load into a new buffer
  // or the parser's end. Lines below firstLine are skipped; a line that is not a sample
  // (a cell that is no number, more than two cells) is an error naming its number.
  CExpected<CBuffer> load(const std::string& path, const std::string& separator, uint32_t firstLine,
                          const ProgressFn& progress);
  // Appends the samples at the target's content end; the number appended.
  CExpected<uint64_t> load(const std::string& path, CBuffer& target, const std::string& separator, uint32_t firstLine,
                           const ProgressFn& progress);
  // Writes the samples of input to output (input + ".dat" when output is empty); the count.
  static CExpected<uint64_t> Export(const std::string& input, const std::string& output, const std::string& separator,
                                    uint32_t firstLine, const ProgressFn& progress);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqcore
