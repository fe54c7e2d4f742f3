#pragma once
// tqacc::CImage3DSaver: saves a band stack by the file name's extension: "raw" through the
// planar export, every other extension through the external saver a plug-in registers in the
// fastlet registry under ExternalSaverID(extension). Keeps the process-wide list of file types
// for which savers exist (no lock: changes must not overlap with readers).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_image3d.h"
#include "core_array.h"
#include "core_const_text.h"
#include "core_expected.h"
#include "core_text_auto.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class CImage3DReader;

// The signature of the external savers' fastlets.
using Image3DSaverFastlet =
    std::function<tqcore::CExpected<bool>(const char*, const CImage3D&, const tqcore::CProperties&)>;

class TQACC_API CImage3DSaver {
 public:
  CImage3DSaver& operator=(const CImage3DSaver&) { return *this; }
  CImage3DSaver& operator=(CImage3DSaver&&) { return *this; }

  // True for "raw", "RAW" and the registered types (exact case).
  static tqcore::CExpected<bool> CanSave(const char* fileName);
  static tqcore::CExpected<bool> CanSave(const tqcore::CAutoText<256>& fileName);
  static tqcore::CExpected<bool> Save(const char* fileName, const CImage3D& image, const tqcore::CProperties& properties);
  // Not implemented.
  static tqcore::CExpected<bool> Save(const char* fileName, const char* format, const CImage3D& image);
  static tqcore::CExpected<bool> Save(const char* fileName, const CImage3DReader& reader);
  // "CImage3DSaver::" and the extension in lower case (at most 127 characters in all).
  static std::string ExternalSaverID(const char* extension);
  static bool IsFormatSupported(const std::string& extension);
  static void RegisterFileTypes(const std::vector<std::string>& names);
  static void UnregisterFileTypes(const std::vector<std::string>& names);
  // "raw", "RAW", then the registered names (views valid until the list changes).
  static uint64_t SupportedFormats(tqcore::CArray<tqcore::CConstText, 256>& formats);
};

}  // namespace tqacc
