#pragma once
// Delimited text files read line by line: each line is cut into cells at a separator text
// (no quoting, no escaping) and handed to a caller's function; passes count lines and
// columns and measure the widest cell of every column. Storage is allocated once.
#include <cstdint>
#include <functional>
#include "core_array_split_consttext.h"
#include "core_export.h"

namespace tqcore {

class TQCORE_API CCSVFileReader {
 public:
  static constexpr uint64_t kMAX_COLUMNS_COUNT = kSPLIT_MAX_CELLS;
  using Cells = CConstTextCells;
  // (line number from 0, number of cells, cells); cells are valid only during the call.
  using LineFunction = std::function<void(unsigned int, uint64_t, const Cells&)>;

  CCSVFileReader();
  ~CCSVFileReader();
  CCSVFileReader(const CCSVFileReader&) = delete;
  CCSVFileReader& operator=(const CCSVFileReader&) = delete;

  // Closes any open file, then opens path for reading ("rb"); true when open.
  bool open(const char* path);
  // Closes the file; line and column counts become 0 and every cell empty (widths stay).
  void close();
  // One pass from the first line. A line is read whole, whatever its length; its trailing
  // CR and LF characters are removed. A line of more than 128000 cells is reported on the
  // console's error output and skipped (its number is not reused).
  void forEveryLine(const LineFunction& fn, const char* separator);
  // Counts with one pass while the line count is 0 (right after open); then returns the
  // stored counts.
  void countLinesAndColumns(uint32_t& lines, uint32_t& columns, const char* separator);
  void determineMaxSizeForEachColumn(const char* separator);
  // The widest cell of the column; 0 for a column of 128000 or more.
  uint32_t maxSizeForColumn(uint32_t column) const;

 private:
  struct Impl;
  Impl* m_pImpl;
};

// Plain records of 8192 characters for callers that copy cells into fixed text fields.
struct CCSVGeneric128x64Item {
  char fields[128][64];
};
struct CCSVGeneric64x128Item {
  char fields[64][128];
};

}  // namespace tqcore
