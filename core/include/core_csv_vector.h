#pragma once
// Records read from delimited text files: field descriptors turn the cells of one line into
// one record (text or number fields at fixed places of the record), and an item vector
// collects the records of a file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "core_array_split_consttext.h"
#include "core_expected.h"
#include "core_export.h"

namespace tqcore {

class TQCORE_API CCSVItemBuilder {
 public:
  enum Kind : uint32_t { kTEXT = 0, kUINT32 = 1, kINT32 = 2, kUINT64 = 3, kINT64 = 4, kREAL32 = 5, kREAL64 = 6 };
  struct Field {
    const char* name;
    void* address;
    uint32_t size;  // characters of a text field (the field holds one more, its NUL)
    uint32_t kind;
  };

  void defineField(const char* name, void* address, uint32_t size, uint32_t kind);
  uint64_t fieldDescriptorCount() const { return m_fields.size(); }
  // Stores cell i into field i (an empty or missing cell leaves the field as it is). A cell
  // that is no number, or more cells than fields, is an error naming the line.
  CExpected<bool> build(unsigned int line, uint64_t count, const CConstTextCells& cells);

 private:
  std::vector<Field> m_fields;
};

// The record-type-independent reading behind every item vector: opens the file ("Could not
// load" when it cannot be opened), and for every line from first on (up to last when last
// is not 0) zeroes the record, builds it from the cells and calls keep. The first bad line
// ends the reading with its error.
TQCORE_API CExpected<bool> LoadCSVRecords(CCSVItemBuilder& builder, const char* path, const char* separator,
                                          unsigned int first, unsigned int last, void* record, uint64_t recordSize,
                                          const std::function<void()>& keep);

// The records of one file; T is a plain record that the descriptors point into (m_item).
template <typename T>
class CCSVItemVector : public CCSVItemBuilder {
 public:
  static constexpr uint64_t kPATH_SIZE = 512;

  CExpected<bool> loadFromFile(const char* separator, unsigned int first, unsigned int last) {
    return LoadCSVRecords(*this, m_strPath, separator, first, last, &m_item, sizeof(T),
                          [this] { m_items.push_back(m_item); });
  }
  // False (and nothing stored) for a path of kPATH_SIZE characters or more.
  bool setPath(const std::string& path) {
    if (path.size() >= kPATH_SIZE) return false;
    path.copy(m_strPath, path.size());
    m_strPath[path.size()] = '\0';
    return true;
  }

  T m_item{};
  std::vector<T> m_items;
  char m_strPath[kPATH_SIZE] = {};
};

}  // namespace tqcore
