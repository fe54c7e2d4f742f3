#pragma once
// Node converters: a format's factory decides whether it converts a path's nodes and creates
// and destroys the converters (which turn a dataset into an image or a file).
// Plug-ins derive from both; the factory registry numbers the factories and gives every
// object back to the factory that made it.
#include <cstdint>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_expected.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CHDNodeConverter;
template <typename TFactory, typename TObject>
class CHDFactoryRegistry;

class TQACC_API CHDNodeConverterFactory {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  CHDNodeConverterFactory();
  virtual ~CHDNodeConverterFactory();
  CHDNodeConverterFactory(const CHDNodeConverterFactory&) = delete;
  CHDNodeConverterFactory& operator=(const CHDNodeConverterFactory&) = delete;

  // The format's name ("HDF5").
  virtual std::string name() = 0;
  // True when this factory's objects handle the file or folder at path.
  virtual bool accepts(const std::string& path) = 0;
  // A new object for the file named by "filename" ("filename-type" holds the caller's data
  // type), or null when none can be made.
  virtual CHDNodeConverter* create(const tqcore::CProperties& properties) = 0;
  // Frees an object that this factory created.
  virtual void destroy(CHDNodeConverter* converter) = 0;

  // The id the registry gave the factory (kINVALID_ID until it is added).
  uint32_t id() const { return m_id; }
  void setID(const uint32_t& id) { m_id = id; }

 private:
  uint32_t m_id = kINVALID_ID;
};

class TQACC_API CHDNodeConverter {
 public:
  static constexpr uint32_t kINVALID_ID = 0;

  virtual ~CHDNodeConverter();
  CHDNodeConverter(const CHDNodeConverter&) = delete;
  CHDNodeConverter& operator=(const CHDNodeConverter&) = delete;

  // The format's name.
  virtual std::string type() = 0;
  virtual std::vector<std::string> supportedFileTypes();
  virtual std::vector<std::string> supportedDirTypes();
  // The file this converter was made for.
  virtual std::string filename() = 0;
  // The node converted last.
  virtual std::string resourceName() = 0;
  // Converts the node at pStrHDNodePath into an image file at output, or into an image held by
  // the converter when output is null; options are passed through unread by the framework.
  virtual tqcore::CExpected<bool> convert(const char* pStrHDNodePath, const char* output, const char* options) = 0;
  // The image of a converted node.
  virtual tqcore::CExpected<CImage2D> imageOf(const char* pStrHDNodePath, const char* output) = 0;

  uint32_t id() const { return m_id; }
  void setID(const uint32_t& id) { m_id = id; }

 protected:
  // pF is the creating factory; a null one is a bug report (the object then has none).
  // The file name is for the implementation to keep.
  explicit CHDNodeConverter(CHDNodeConverterFactory* pF, const std::string& filename);
  CHDNodeConverterFactory* factory() const { return m_pFactory; }

 private:
  // The registry hands the object back to factory().
  template <typename TFactory, typename TObject>
  friend class CHDFactoryRegistry;

  uint32_t m_id = kINVALID_ID;
  CHDNodeConverterFactory* m_pFactory = nullptr;
};

}  // namespace tqacc
