#pragma once
// What the HDF5 plug-in's modules share: the extension words, the recognition test of the
// three factories and the type mapping. HDF5's headers stay in the plug-in's own sources.
#include <hdf5.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tqioh5 {

// Exact, case-sensitive words: registered as they stand with the hierarchical-data loader.
inline constexpr std::array<const char*, 8> kExtensions = {"h5", "hdf5", "nc", "he5", "H5", "HDF5", "NC", "HE5"};

// The words as a list, and each preceded by a dot (supportedFileTypes of every object).
std::vector<std::string> ExtensionWords();
std::vector<std::string> DottedExtensions();
// The text after the last "." (the whole path without one) is one of the words. No file access.
bool AcceptsPath(const std::string& path);

// "INTEGER", "FLOAT", "STRING", ... of an HDF5 type class; "UNKNOWN" for any other class.
const char* ClassWord(H5T_class_t typeClass);
// The system's type word of an HDF5 type ("INT8" ... "FLOAT128", "STRING", "UNKNOWN"); the
// size in bytes is not used.
const char* H5TypeToStdType(const char* classWord, uint64_t sizeInBytes, uint64_t count, hid_t nativeType,
                            uint64_t elementSize);

// Switches HDF5's automatic error printing off for the life of the object (for calls whose
// failure is an expected answer), then restores what was set.
class CH5SilentErrors {
 public:
  CH5SilentErrors();
  ~CH5SilentErrors();
  CH5SilentErrors(const CH5SilentErrors&) = delete;
  CH5SilentErrors& operator=(const CH5SilentErrors&) = delete;

 private:
  H5E_auto2_t m_func = nullptr;
  void* m_data = nullptr;
};

// Owns one HDF5 id and closes it with its own close call (nothing for a negative id).
class CH5Id {
 public:
  using CloseFn = herr_t (*)(hid_t);
  CH5Id(hid_t id, CloseFn close) : m_id(id), m_close(close) {}
  ~CH5Id() {
    if (m_id >= 0) m_close(m_id);
  }
  CH5Id(const CH5Id&) = delete;
  CH5Id& operator=(const CH5Id&) = delete;
  hid_t get() const { return m_id; }
  bool valid() const { return m_id >= 0; }

 private:
  hid_t m_id;
  CloseFn m_close;
};

// Kind of the object at a path relative to the root of an open file (links followed):
// H5O_TYPE_GROUP, H5O_TYPE_DATASET, ...; H5O_TYPE_UNKNOWN when there is none. Quiet.
H5O_type_t ObjectKindAt(hid_t file, const std::string& path);

}  // namespace tqioh5
