// The datasets of a loaded file: their preparation while the file is walked, the completion
// poll of the conversions, the deferred export and the datasets as images or bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "acc_hd_loader.h"
#include "acc_hd_loader_impl.h"
#include "acc_hd_loader_ref.h"
#include "acc_hd_ref_impl.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_writer.h"
#include "acc_service_registry_image2d.h"
#include "core_error.h"
#include "core_file_temporary.h"
#include "core_service_configuration.h"
#include "core_service_globals.h"
#include "core_service_os.h"
#include "core_strings.h"

TQ_TRACE_MODULE("acc_hd_loader_datasets");

namespace tqacc {

// Temporary image files of exported datasets: "<folder>/<base>-<unique>.tgx" in working_dir
// (else system.tmp, else "."), recorded with the temporary-file remover and left on disk.
std::string HDTemporaryImageName(const char* base) {
  auto& services = HDServices();
  const std::string tmp = services.service<tqcore::CCSConfiguration>().get<std::string>("system.tmp", ".");
  std::string folder = services.service<tqcore::CCSGlobals>().get<std::string>("working_dir", tmp);
  if (folder.empty()) folder = tmp;  // an empty working_dir names no folder
  std::replace(folder.begin(), folder.end(), '\\', '/');
  std::string name = tqcore::CCSOperatingSystem::UniqueFileName(tqcore::join({folder, base}, "/")) + ".tgx";
  { const tqcore::CTemporaryFile scheduled(name, tqcore::CTemporaryFile::kREMOVE_AT_EXIT); }
  return name;
}

// ---------------------------------------------------------------------------------- datasets

tqcore::CExpected<bool> CHDLoader::Impl::m_LoadDataset(const char* pStrFSPath, const SHierarchyDataNode& node,
                                                       DatasetModeLoad mode, const std::string& fullPath) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::Impl::m_LoadDataset");
  const std::string configured =
      HDServices().service<tqcore::CCSConfiguration>().get<std::string>("acc.hdloader.dataset_mode", std::string());
  switch (mode) {
    case kEXPORTED:
    case kMEMORY: {
      bool inMemory = mode == kMEMORY;
      if (configured == "EXPORTED") inMemory = false;
      else if (configured == "MEMORY") inMemory = true;
      else if (!configured.empty()) return TQ_ERROR("Bad dataset mode configuration !");
      const std::string nodePath = HDNodePath(node);
      return m_StartConversion(pStrFSPath, nodePath.c_str(), fullPath, inMemory);
    }
    case kDEFERRED:
      return true;
    default:
      return TQ_ERROR("Dataset mode loading not implemented");
  }
}

// The asynchronous export (into a temporary image file) or in-memory conversion of a dataset.
tqcore::CExpected<bool> CHDLoader::Impl::m_StartConversion(const char* pStrFSPath, const char* pStrNodePath,
                                                           const std::string& fullPath, bool inMemory) {
  TQ_TRACE_SCOPE(inMemory ? "tqacc::CHDLoader::Impl::m_InMemoryDataset" : "tqacc::CHDLoader::Impl::m_ExportDatasetAsync");
  const std::string output = inMemory ? std::string() : HDTemporaryImageName("tmp-hd-dataset");
  CHDNodeConverterRef converter = CHDNodeConverterRef::Create(pStrFSPath, nullptr, tqcore::CProperties());
  if (converter.isNIL()) return TQ_ERROR("Check your IOFILTERs installation");
  std::lock_guard<std::recursive_mutex> lock(m_datasetMutex);
  // The map's entries do not move, so the task may use the stored handle.
  CHDNodeConverterRef& stored = m_mapPath2NodeConverter[fullPath];
  stored = std::move(converter);
  m_mapPath2PathImage[fullPath] = inMemory ? DatasetModeLoadToString(kMEMORY) : output;
  m_mapPath2Future[fullPath] = inMemory ? stored.asyncConvert(pStrNodePath, nullptr, "MEMORY")
                                        : stored.asyncConvert(pStrNodePath, output.c_str(), nullptr);
  return true;
}

tqcore::CProgressInfo CHDLoader::Impl::m_MonitoringFuture(bool& ok) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::Impl::m_MonitoringFuture");
  std::lock_guard<std::recursive_mutex> lock(m_datasetMutex);
  tqcore::CProgressInfo pi;
  pi.uStageID = DSLOADING;
  pi.uProgressTotal = m_mapPath2Future.size();
  auto& services = HDServices();
  for (auto it = m_mapPath2Future.begin(); it != m_mapPath2Future.end(); ++it) {
    if (!it->second.valid()) throw std::future_error(std::future_errc::no_state);
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
    const std::string& key = it->first;
    if (1 != m_mapPath2PathImage.count(key)) {
      TQ_BUG("1 != m_mapPath2PathImage.count(it->first)", "Path image on filesystem unmapped");
      ++pi.uProgressCur;
      continue;
    }
    if (m_mapPath2ImageID.count(key) != 0 || m_setFailedTasks.count(key) != 0) {
      ++pi.uProgressCur;
      continue;
    }
    if (1 != m_mapPath2NodeConverter.count(key)) {
      TQ_BUG("1 != m_mapPath2NodeConverter.count(it->first)", "Node converter unmapped");
      ++pi.uProgressCur;
      continue;
    }
    const std::string& imagePath = m_mapPath2PathImage[key];
    tqcore::CExpected<CImage2D> expImage = imagePath != DatasetModeLoadToString(kMEMORY)
                                               ? CImage2DLoader::Load(imagePath, CImage2DOptions())
                                               : m_mapPath2NodeConverter[key].imageOf(key.c_str(), nullptr);
    tqcore::CError failure;
    bool failed = expImage.isError();
    if (failed) failure = expImage.error();
    if (!failed && services.exists(CCSImage2DRegistry::Type())) {
      CImage2D image = expImage.get();
      detail::SetTextProperty(image, "hd_file_path", m_strFSPath);
      detail::SetTextProperty(image, "hd_path", key);
      auto expAdd = services.service<CCSImage2DRegistry>().itemAdd(image);
      if (expAdd.isError()) {
        failed = true;
        failure = expAdd.error();
      } else {
        m_mapPath2ImageID[key] = expAdd.get();
      }
    }
    if (failed) {
      ok = false;
      ___ct.logE(nullptr, "%s", failure.message());
      m_setFailedTasks.insert(key);
    }
    m_mapPath2NodeConverter.erase(key);
    ++pi.uProgressCur;
  }
  return pi;
}

tqcore::CExpected<CImage2D> CHDLoader::Impl::m_ExportDatasetSync(const char* pStrFSPath, const char* pStrDatasetPath) {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::Impl::m_ExportDatasetSync");
  const std::string output = HDTemporaryImageName("tmp-hd-dataset");
  auto exp = CHDLoaderRef::Dataset(pStrFSPath, pStrDatasetPath, output);
  if (exp.isError()) return exp.error();
  m_mapPath2PathImage[pStrDatasetPath] = output;
  auto& services = HDServices();
  if (!services.exists(CCSImage2DRegistry::Type())) return TQ_ERROR("Doesn't exist Image2D registry");
  CImage2D image = exp.get();
  detail::SetTextProperty(image, "hd_file_path", std::string(pStrFSPath));
  detail::SetTextProperty(image, "hd_path", std::string(pStrDatasetPath));
  auto expAdd = services.service<CCSImage2DRegistry>().itemAdd(image);
  if (expAdd.isError()) return expAdd.error();
  m_mapPath2ImageID[pStrDatasetPath] = expAdd.get();
  return image;
}

CImage2D CHDLoader::datasetAsImage2DFor(const char* key, DatasetAccessMode mode) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::datasetAsImage2DFor");
  TQACC_LOADER_NEEDS_PIMPL(CImage2D());
  if (nullptr == key) return CImage2D();
  auto& images = HDServices().service<CCSImage2DRegistry>();
  Impl& impl = *m_pImpl;
  std::lock_guard<std::recursive_mutex> lock(impl.m_datasetMutex);
  auto it = impl.m_mapPath2ImageID.find(key);
  if (it == impl.m_mapPath2ImageID.end()) {
    if (kFORCE_DUMP == mode && kDEFERRED == impl.m_eDatasetMode) {
      auto exp = impl.m_ExportDatasetSync(impl.m_strFSPath.c_str(), key);
      if (exp.isError()) {
        ___ct.logE(nullptr, "%s -> Deferred Export error: %s", key, exp.error().message());
        return CImage2D();
      }
      it = impl.m_mapPath2ImageID.find(key);
      if (it == impl.m_mapPath2ImageID.end()) return CImage2D();
    } else {
      if (kEXPORTED == impl.m_eDatasetMode)
        ___ct.logE(nullptr, "%s -> %s", key, "Cannot find a valid image2D for this dataset");
      return CImage2D();
    }
  }
  if (images.contains(it->second)) return images.item(it->second);
  if (kEXPORTED == impl.m_eDatasetMode)
    ___ct.logE(nullptr, "%s -> %s", key, "Cannot find a valid image2D for this dataset");
  return CImage2D();
}

CImage3D CHDLoader::datasetAsImage3DFor(const char* key, DatasetAccessMode mode) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::datasetAsImage3DFor");
  TQACC_LOADER_NEEDS_IMPL(CImage3D());
  const CImage2D im2Orig = datasetAsImage2DFor(key, mode);
  if (im2Orig.isNIL()) return CImage3D();
  auto exp = CImage3D::CreateFromLayeredImage2D(im2Orig);
  if (exp.isError()) {
    ___ct.logE(nullptr, "%s E=%s", "CImage3D::CreateFromLayeredImage2D(im2Orig)", exp.error().message());
    return CImage3D();
  }
  return exp.get();
}

tqcore::CBuffer CHDLoader::datasetAsBufferFor(const char* key) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::datasetAsBufferFor");
  TQACC_LOADER_NEEDS_PIMPL(tqcore::CBuffer());
  CImage2D image = datasetAsImage2DFor(key, kAVAILABLE);
  if (image.isNIL()) return tqcore::CBuffer();
  CImage2DWriter writer(image);
  unsigned char* pPixels = writer.unsafeScanlineAt(0, 0);
  if (nullptr == pPixels) return tqcore::CBuffer();
  const uint64_t size = image.sizeInBytes();
  return tqcore::CBuffer::AssumeMutableInside(pPixels, size, size);
}

CImage2D CHDLoader::datasetAsImageFor(const char* key, bool forceDump) const {
  TQ_TRACE_SCOPE("tqacc::CHDLoader::datasetAsImageFor");
  TQACC_LOADER_NEEDS_IMPL(CImage2D());
  return datasetAsImage2DFor(key, forceDump ? kFORCE_DUMP : kAVAILABLE);
}

}  // namespace tqacc
