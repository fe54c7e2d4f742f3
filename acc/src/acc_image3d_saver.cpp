#include "acc_image3d_saver.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "acc_image2d_names.h"
#include "acc_image3d_reader.h"
#include "acc_service_registry_fastlet.h"
#include "core_error.h"
#include "core_format.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image3d_saver");

namespace tqacc {

namespace {

std::vector<std::string>& FileTypes() {
  static std::vector<std::string> names;
  return names;
}

// The extension of a name (the text after its last "."); names the 2-D savers' text limits
// cannot hold are refused as they are there.
tqcore::CExpected<std::string> ExtensionOf(const char* fileName, const tqcore::CCoreTrace& ___ct) {
  if (nullptr == fileName) return TQ_ERROR("NULL pointer to filename");
  detail::FileNameParts parts;
  tqcore::CExpected<uint64_t> split = detail::SplitFileName(fileName, parts, ___ct);
  if (split.isError()) return split.error();
  const std::string name = fileName;
  const std::size_t dot = name.find_last_of('.');
  if (std::string::npos == dot) return TQ_ERROR("No extension found in filename");
  return name.substr(dot + 1);
}

}  // namespace

tqcore::CExpected<bool> CImage3DSaver::CanSave(const char* fileName) {
  TQ_TRACE_SCOPE("tqacc::CImage3DSaver::CanSave");
  tqcore::CExpected<std::string> extension = ExtensionOf(fileName, ___ct);
  if (extension.isError()) return extension.error();
  const std::string& word = extension.get();
  if ("raw" == word || "RAW" == word || IsFormatSupported(word)) return true;
  return TQ_ERROR("Unsupported file format");
}

tqcore::CExpected<bool> CImage3DSaver::CanSave(const tqcore::CAutoText<256>& fileName) {
  return CanSave(fileName.cstring());
}

tqcore::CExpected<bool> CImage3DSaver::Save(const char* fileName, const CImage3D& image,
                                            const tqcore::CProperties& properties) {
  TQ_TRACE_SCOPE("tqacc::CImage3DSaver::Save");
  tqcore::CExpected<std::string> extension = ExtensionOf(fileName, ___ct);
  if (extension.isError()) return extension.error();
  if ("raw" == extension.get()) return CImage3D::ExportToPlanar(image, fileName, properties);
  auto& fastlets = tqcore::CCoreServiceManager::GetInstance().service<CCSFastletRegistry>();
  const std::string id = ExternalSaverID(extension.get().c_str());
  ___ct.logN(nullptr, "[IMAGE3DSAVER]: Searching for external saver: %s", id.c_str());
  if (!fastlets.contains(id)) {
    ___ct.logE(nullptr, "[IMAGE3DSAVER]: Format not supported.");
    return TQ_ERROR("Unsupported file format");
  }
  ___ct.logN(nullptr, "[IMAGE3DSAVER]: %s FOUND.", id.c_str());
  return fastlets.__fastlet<Image3DSaverFastlet>(id, ___ct)(fileName, image, properties);
}

tqcore::CExpected<bool> CImage3DSaver::Save(const char*, const char*, const CImage3D&) {
  TQ_TRACE_SCOPE("tqacc::CImage3DSaver::Save");
  return TQ_ERROR("Not implemented yet");
}

tqcore::CExpected<bool> CImage3DSaver::Save(const char*, const CImage3DReader&) {
  TQ_TRACE_SCOPE("tqacc::CImage3DSaver::Save");
  return TQ_ERROR("Not implemented yet");
}

std::string CImage3DSaver::ExternalSaverID(const char* extension) {
  std::string lower = (nullptr == extension) ? std::string() : std::string(extension);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  char id[128];
  return tqcore::TqF(id, sizeof(id), "CImage3DSaver::%s", lower.c_str());
}

bool CImage3DSaver::IsFormatSupported(const std::string& extension) {
  const std::vector<std::string>& names = FileTypes();
  return std::find(names.begin(), names.end(), extension) != names.end();
}

void CImage3DSaver::RegisterFileTypes(const std::vector<std::string>& names) {
  FileTypes().insert(FileTypes().end(), names.begin(), names.end());
}

void CImage3DSaver::UnregisterFileTypes(const std::vector<std::string>& names) {
  const std::set<std::string> gone(names.begin(), names.end());
  std::vector<std::string>& list = FileTypes();
  list.erase(std::remove_if(list.begin(), list.end(), [&gone](const std::string& n) { return gone.count(n) != 0; }),
             list.end());
}

uint64_t CImage3DSaver::SupportedFormats(tqcore::CArray<tqcore::CConstText, 256>& formats) {
  uint64_t n = 0;
  formats.at(n++) = "raw";
  formats.at(n++) = "RAW";
  for (const std::string& name : FileTypes()) {
    if (n >= formats.size()) break;
    formats.at(n++) = name.c_str();
  }
  return n;
}

}  // namespace tqacc
