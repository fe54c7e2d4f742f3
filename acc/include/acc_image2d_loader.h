#pragma once
// tqacc::CImage2DLoader and tqacc::CImage2DSaver: the one road between files and images. The
// format word is normally the file name's extension: "ppm", "tga" and "tgx" are built in; every
// other word goes to the fastlet that a reader or writer plug-in registered under
// ExternalLoaderID(word) / ExternalSaverID(word). Plug-ins also register the words they serve,
// which answer CanLoad/CanSave, IsFormatSupported and SupportedFormats.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "core_array.h"
#include "core_const_text.h"
#include "core_expected.h"
#include "core_text_auto.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CImage2DReader;
class CImage2DWriter;

// The signatures of the plug-ins' loader and saver fastlets. A loader returns a NIL image when
// it cannot load the file.
using Image2DLoaderFastlet = std::function<CImage2D(const char*, const CImage2DOptions&)>;
using Image2DSaverFastlet =
    std::function<tqcore::CExpected<bool>(const char*, const CImage2D&, const tqcore::CProperties&)>;

class TQACC_API CImage2DLoader {
 public:
  CImage2DLoader& operator=(const CImage2DLoader&) = default;
  CImage2DLoader& operator=(CImage2DLoader&&) = default;

  static tqcore::CExpected<bool> CanLoad(const char* fileName);
  static tqcore::CExpected<bool> CanLoad(const tqcore::CAutoText<256>& fileName);
  static bool IsFormatSupported(const std::string& word);
  // "CImage2DLoader::" and the word in lower case (at most 127 characters in all).
  static std::string ExternalLoaderID(const char* word);
  // Loads the file as the format word (only the lower-case words select a built-in handler).
  static tqcore::CExpected<CImage2D> Load(const char* fileName, const char* format, const CImage2DOptions& options);
  static tqcore::CExpected<CImage2D> Load(const char* fileName, const CImage2DOptions& options);
  // Loads the file and copies it into the writer's image (same pixel type; the rectangle both
  // images have); the loaded image is returned.
  static tqcore::CExpected<CImage2D> Load(const char* fileName, CImage2DWriter& writer, const CImage2DOptions& options);
  static tqcore::CExpected<CImage2D> Load(const tqcore::CAutoText<256>& fileName, const CImage2DOptions& options);
  static tqcore::CExpected<CImage2D> Load(const tqcore::CAutoText<256>& fileName, CImage2DWriter& writer,
                                          const CImage2DOptions& options);
  static void RegisterFileTypes(const std::vector<std::string>& words);
  static void UnregisterFileTypes(const std::vector<std::string>& words);
  // The six built-in words, then the registered ones (views valid until the list changes).
  static uint64_t SupportedFormats(tqcore::CArray<tqcore::CConstText, 256>& out);
};

class TQACC_API CImage2DSaver {
 public:
  CImage2DSaver& operator=(const CImage2DSaver&) = default;
  CImage2DSaver& operator=(CImage2DSaver&&) = default;

  static tqcore::CExpected<bool> CanSave(const char* fileName);
  static tqcore::CExpected<bool> CanSave(const tqcore::CAutoText<256>& fileName);
  static bool IsFormatSupported(const std::string& word);
  static std::string ExternalSaverID(const char* word);
  static tqcore::CExpected<bool> Save(const char* fileName, const char* format, const CImage2D& image,
                                      const tqcore::CProperties& properties);
  static tqcore::CExpected<bool> Save(const char* fileName, const CImage2D& image, const tqcore::CProperties& properties);
  // Not implemented.
  static tqcore::CExpected<bool> Save(const char* fileName, const CImage2DReader& reader);
  static void RegisterFileTypes(const std::vector<std::string>& words);
  static void UnregisterFileTypes(const std::vector<std::string>& words);
  static uint64_t SupportedFormats(tqcore::CArray<tqcore::CConstText, 256>& out);
};

}  // namespace tqacc
