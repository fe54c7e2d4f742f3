// The render server's work on the pool's tasks: loads and exports, answered by the pump when
// their futures are ready, and algorithm runs: the script of the algorithm's name with its
// placeholders filled, run on a worker while the core link keeps going, the sub-images of the
// instance's regions, the result record and the answers.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "acc_image2d.h"
#include "acc_image2d_loader.h"
#include "acc_image2d_model.h"
#include "acc_image2d_utility.h"
#include "acc_service_algorithm_controller_impl.h"
#include "acc_service_registry_hd_loader.h"
#include "acc_service_registry_image2d.h"
#include "acc_service_scripting_engine.h"
#include "core_buffer.h"
#include "core_buffer_heap.h"
#include "core_buffer_reader.h"
#include "core_console.h"
#include "core_corelink.h"
#include "core_corelink_manager.h"
#include "core_file_temporary.h"
#include "core_format.h"
#include "core_named_thread.h"
#include "core_service_configuration.h"
#include "core_service_os.h"
#include "core_strings.h"
#include "core_strings_from.h"
#include "core_time.h"

namespace {
// The module's third source file reports under the module's own record.
::tqcore::CCoreTraceModule& ___cm = ::tqacc::detail::AlgorithmControllerTraceModule();
}  // namespace

namespace tqacc {

namespace {

// Runs on a task of the pool: opens the file; registering it under its path is what makes the
// next load of the same path find it.
tqcore::CExpected<CHDLoaderRef> LoadWorker(const SRequest request, CHDLoader::DatasetModeLoad mode) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::LoadWorker");
  tqcore::CCoreNamedThread thread(&___ct, "AlgorithmControllerLoader", tqcore::CCoreNamedThread::kTYPE_WORKER);
  return CHDLoaderRef::Load(request.strDataName, mode, nullptr);
}

// Runs on a task of the pool: "<file> _#_ <dataset> _#_ <output> _#_ <gain>[ _#_ <text>]".
tqcore::CExpected<bool> ExportWorker(const SRequest request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::ExportWorker");
  tqcore::CCoreNamedThread thread(&___ct, "AlgorithmControllerExporter", tqcore::CCoreNamedThread::kTYPE_WORKER);
  const std::vector<std::string> fields = tqcore::split(request.strDataName, " _#_ ");
  if (fields.size() < 4) return TQ_ERROR("Invalid export command");
  tqcore::CExpected<float> gain = tqcore::FromString<float>(fields[3]);
  if (gain.isError()) return gain.error();
  tqcore::CProperties set;
  SetOrLog<float>(___ct, set, "gain", gain.get());
  SetOrLog<std::string>(___ct, set, "overlaid_text", fields.size() > 4 ? fields[4] : std::string());

  const std::string base = tqcore::CCSOperatingSystem::UniqueFileName(WorkingFolder() + "/" + "tmp-ds-exporting");
  const tqcore::CTemporaryFile raster(base + "." + "tgx", tqcore::CTemporaryFile::kREMOVE_AT_EXIT);
  tqcore::CExpected<CImage2D> image = CHDLoaderRef::Dataset(fields[0], fields[1], raster.filename());
  if (image.isError()) {
    const tqcore::CError error = image.error();
    tqcore::CConsole::GetInstance().pout("ERROR=%s\n", error.messageOnly());
    return error;
  }
  const std::vector<std::string> pieces = tqcore::split(fields[2], "\\.");
  const bool tgx = !pieces.empty() && "tgx" == pieces.back();
  tqcore::CExpected<bool> saved = tgx ? CImage2DSaver::Save(fields[2].c_str(), image.get(), set) : tqcore::CExpected<bool>(true);
  if (!tgx) {
    tqcore::CExpected<uint64_t> rendered = CImage2DUtility::ToEPS(fields[2], image.get(), set);
    if (rendered.isError()) saved = rendered.error();
  }
  if (saved.isError()) {
    const tqcore::CError error = saved.error();
    ___ct.logE(nullptr, "ERROR=%s", error.messageOnly());
    return error;
  }
  return true;
}

// The worker's outcome: empty when it succeeded, else its error text.
template <typename T>
std::string Outcome(std::future<tqcore::CExpected<T>>& future) {
  tqcore::CExpected<T> result = future.get();
  if (!result.isError()) return std::string();
  const std::string text = result.error().messageOnly();
  return text.empty() ? std::string("Unknown error") : text;
}

}  // namespace

void CCSAlgorithmController::Impl::slaveLoad(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveLoad");
  const uint32_t idLoader = Services().service<CCSHDLoaderRegistry>().index(request.strDataName);
  if (CHDLoader::kINVALID_ID != idLoader) {
    bindLoaded(CHDLoaderRef(idLoader), request.strTag);
    publishAnswer(request.u64PeerReqID, "feedback.load", U64TypeName(), std::string());
    return;
  }
  for (auto& entry : m_mapPending) {
    SPendingWork& work = entry.second;
    if (6 == work.u8Type && work.strPath == request.strDataName) {
      work.vAlsoAnswer.push_back(request.u64PeerReqID);
      return;
    }
  }
  if (0 != m_mapPending.count(request.u64PeerReqID)) {
    TQ_AC_LOG_CHECK("0 != m_mapPending.count(req.u64PeerReqID)");
    return;
  }
  const std::string text =
      Services().service<tqcore::CCSConfiguration>().get<std::string>("acc.algorithm_controller.dataset_mode", "EXPORTED");
  const CHDLoader::DatasetModeLoad mode = "DEFERRED" == text ? CHDLoader::kDEFERRED : CHDLoader::kEXPORTED;
  SPendingWork work;
  work.u8Type = 6;
  work.futLoad = std::async(std::launch::async, LoadWorker, request, mode);
  work.strTag = request.strTag;
  work.strPath = request.strDataName;
  m_mapPending.emplace(request.u64PeerReqID, std::move(work));
}

void CCSAlgorithmController::Impl::bindLoaded(const CHDLoaderRef& loader, const std::string& tag) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::bindLoaded");
  std::string strTag = tag;
  CImage2D img;
  if (!tag.empty()) {
    const std::vector<std::string> vTok = tqcore::split(tag, "@@@");
    if (vTok.size() < 2) {
      // No dataset named: nothing is bound; the request is answered all the same.
      ___ct.logE(nullptr, "C=%s R=%s", "vTok.size() < 2", "Invalid tag format");
      return;
    }
    tqcore::CExpected<CImage2D> dataset = loader.dataset2D(vTok[1], {}, CHDLoader::kFORCE_DUMP);
    if (dataset.isError())
      LogStep(___ct, "loader.dataset2D(vTok.at(1) , {} , tqacc::CHDLoader::DatasetAccessMode::kFORCE_DUMP)", dataset);
    else
      img = dataset.get();
    strTag = vTok[0];
  }
  CCSHDLoaderRegistry& hdr = Services().service<CCSHDLoaderRegistry>();
  if (CHDLoader::kINVALID_ID != hdr.index(strTag)) {
    tqcore::CExpected<bool> removed = hdr.indexRemove(strTag);
    if (removed.isError()) LogStep(___ct, "hdr.indexRemove(strTag)", removed);
  }
  tqcore::CExpected<bool> bound = hdr.indexAdd(strTag, loader.id());
  if (bound.isError()) LogStep(___ct, "hdr.indexAdd(strTag,loader.id())", bound);

  const auto found = m_mapImageModels.find(strTag);
  if (m_mapImageModels.end() == found) {
    ___ct.logE(nullptr, "No image model for tag %s", strTag.c_str());
    return;
  }
  if (nullptr != found->second) {
    CCSImage2DRegistry& imr = Services().service<CCSImage2DRegistry>();
    if (0 != imr.index(strTag)) {
      tqcore::CExpected<bool> removed = imr.indexRemove(strTag);
      if (removed.isError()) LogStep(___ct, "imr.indexRemove(strTag)", removed);
    }
    tqcore::CExpected<bool> added = imr.indexAdd(strTag, img.id());
    if (added.isError()) LogStep(___ct, "imr.indexAdd(strTag, img.id())", added);
    tqcore::CExpected<bool> set = found->second->setImage(img, 0, 0);
    if (set.isError()) (void)set.error();
  } else {
    ___ct.logE(nullptr, "Image model is NULL for tag %s", strTag.c_str());
  }
  // The render server's own handler of the workspace's image runs now.
  char group[64];
  tqcore::TqF(group, sizeof(group), "full_res_%s", strTag.c_str());
  auto& corelink = Services().service<tqcore::CCSCoreLinkManager>().corelink();
  if (!corelink.fireSyntheticProperty(group, "image", StringTypeName(), nullptr, 0))
    ___ct.logE(nullptr, "C=%s R=%s", "corelink.fireSyntheticProperty(szGroup, \"image\", ...)", "No handler");
}

void CCSAlgorithmController::Impl::slaveExport(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveExport");
  if (0 != m_mapPending.count(request.u64PeerReqID)) {
    TQ_AC_LOG_CHECK("0 != m_mapPending.count(req.u64PeerReqID)");
    return;
  }
  SPendingWork work;
  work.u8Type = 12;
  work.futExport = std::async(std::launch::async, ExportWorker, request);
  work.strTag = request.strTag;
  m_mapPending.emplace(request.u64PeerReqID, std::move(work));
}

void CCSAlgorithmController::Impl::pollPending() {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::pollPending");
  std::vector<uint64_t> done;
  for (auto& [id, work] : m_mapPending) {
    const bool load = 6 == work.u8Type;
    const bool ready = load ? std::future_status::ready == work.futLoad.wait_for(std::chrono::milliseconds(1))
                            : std::future_status::ready == work.futExport.wait_for(std::chrono::milliseconds(1));
    if (!ready) continue;
    done.push_back(id);
    const std::string error = load ? Outcome(work.futLoad) : Outcome(work.futExport);
    if (!error.empty()) {
      ___ct.logE(nullptr, "ERROR: %s", error.c_str());
      tqcore::CConsole::GetInstance().pout("[AC-SLAVE]: ERROR from future: %s\n", error.c_str());
    }
    // A failure is answered too: the error text follows the request id.
    const std::string text = error.empty() ? std::string() : error.substr(0, kPAYLOAD_LIMIT - 9) + std::string(1, '\0');
    std::vector<uint64_t> ids{id};
    ids.insert(ids.end(), work.vAlsoAnswer.begin(), work.vAlsoAnswer.end());
    for (uint64_t answered : ids)
      publishAnswer(answered, load ? "feedback.load" : "feedback.data_export", U64TypeName(), text);
  }
  for (uint64_t id : done) m_mapPending.erase(id);
}

namespace {

// The validation record of an instance, written by the master.
std::string AlgoRecordName(uint64_t u64AlgoID) {
  char dataName[64];
  return tqcore::TqF(dataName, sizeof(dataName), "ac_algo_%x", static_cast<unsigned>(u64AlgoID & 0xFFFFFFFFu));
}

std::string SubImageName(uint64_t k) {
  char name[64];
  return tqcore::TqF(name, sizeof(name), "SUB_%llu", static_cast<unsigned long long>(k));
}

// The render server's other workspace.
std::string OtherTag(const std::string& tag) {
  if ("A" == tag) return "B";
  if ("B" == tag) return "A";
  return std::string();
}

// A box coordinate as a pixel count: truncated, never below 0 (a box reaching left of or above
// the image would otherwise convert out of range).
uint64_t PixelCount(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 18446744073709549568.0) return UINT64_MAX;
  return static_cast<uint64_t>(value);
}

// Every occurrence, left to right; the search resumes after the inserted value.
void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); std::string::npos != at; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

// The script file of an algorithm "<a>.<b>.<c>...": "<proc.scripts>/<a>.<c>.acc". A name that
// cannot name a file in that folder names no script.
std::string ScriptPath(const tqcore::CCoreTrace& ___ct, const std::string& algorithm) {
  const std::vector<std::string> vAlgoNameComp = tqcore::split(algorithm, "\\.");
  const bool escapes = std::string::npos != algorithm.find('/') || std::string::npos != algorithm.find('\\') ||
                       std::string::npos != algorithm.find("..");
  if (vAlgoNameComp.size() < 3 || escapes) {
    ___ct.logE(nullptr, "C=%s R=%s", "vAlgoNameComp.size() < 3", "Invalid name !");
    return std::string();
  }
  char file[128];
  tqcore::TqF(file, sizeof(file), "%s.acc", (vAlgoNameComp[0] + "." + vAlgoNameComp[2]).c_str());
  const std::string folder = Services().service<tqcore::CCSConfiguration>().get<std::string>("proc.scripts", ".");
  return Slashed(folder) + "/" + file;
}

// The whole file's text up to its first 0 byte; empty when it cannot be read.
std::string ReadScript(const tqcore::CCoreTrace& ___ct, const std::string& strScrPath) {
  constexpr uint64_t kSCRIPT_BUFFER = 16384;
  struct stat info {};
  const uint64_t size = 0 == ::stat(strScrPath.c_str(), &info) ? static_cast<uint64_t>(info.st_size) : 0;
  tqcore::CHeapBuffer buffer = tqcore::CHeapBuffer::Create(std::max(kSCRIPT_BUFFER, size), 16, ___ct, __LINE__);
  tqcore::CExpected<bool> loaded = tqcore::CBuffer::Load(strScrPath.c_str(), buffer, 0, 0);
  if (loaded.isError()) {
    LogStep(___ct, "tqcore::CBuffer::Load(strScrPath.c_str(), buffer)", loaded);
    return std::string();
  }
  const char* pText = tqcore::CUnsafeBufferReader(buffer).unsafeCStringAt(0);
  if (nullptr == pText) return std::string();
  const uint64_t count = buffer.countInBytes();
  const void* pEnd = std::memchr(pText, 0, count);
  return std::string(pText, nullptr == pEnd ? count : static_cast<uint64_t>(static_cast<const char*>(pEnd) - pText));
}

}  // namespace

void CCSAlgorithmController::Impl::slaveRun(const SRequest& request) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::slaveRun");
  tqcore::CProperties run;
  const uint32_t dh = ReadRecord(___ct, AlgoRecordName(request.u64AlgoID), run);
  const uint64_t key = 0 == dh ? 0 : ExchangeStore().uniqueKeyForData(dh);
  const std::string algorithm = tqcore::PGet<std::string>(run, "algorithm", std::string());
  const std::string tag = tqcore::PGet<std::string>(run, "tag", std::string());
  const uint64_t id = tqcore::PGet<uint64_t>(run, "algorithm_id", 0);
  runAlgorithm(request.u64PeerReqID, algorithm, tag, id, key, run);
}

void CCSAlgorithmController::Impl::runAlgorithm(uint64_t u64ReqID, const std::string& algorithm, const std::string& tag,
                                                uint64_t u64AlgoID, uint64_t u64Key, tqcore::CProperties& run) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::runAlgorithm");
  const auto found = m_mapAlgorithms.find(u64AlgoID);
  if (m_mapAlgorithms.end() == found) {
    tqcore::CConsole::GetInstance().pout("[AC]: No algorithm ID found for %llx !\n", static_cast<unsigned long long>(u64AlgoID));
  } else {
    const SAlgorithmRecord record = found->second;
    registerSubImages(record, tag);
    const std::string other = OtherTag(tag);
    std::vector<std::string> inputs;
    for (std::size_t k = 0; k < record.vShapes.size(); ++k) {
      char input[64];
      inputs.emplace_back(tqcore::TqF(input, sizeof(input), "@input#%u:image=SUB_%u", static_cast<unsigned>(k + 1),
                                      static_cast<unsigned>(k)));
    }
    const std::string strScrPath = ScriptPath(___ct, algorithm);
    std::string strScript = strScrPath.empty() ? std::string() : ReadScript(___ct, strScrPath);
    CCSScriptingEngine& sce = Services().service<CCSScriptingEngine>();
    // Whatever the engine held before never runs as part of this algorithm.
    sce.reset();
    bool bScript = !strScript.empty();
    if (bScript) {
      char hdl2[160];
      char uk[32];
      char ngcps[32];
      const std::string folder = WorkingFolder();
      const std::pair<const char*, std::string> placeholders[] = {
          {"${SUB}", "SUB_0"},
          {"${OUT}", "OUT"},
          {"${HDL}", tag},
          {"${HDL_2}", tqcore::TqF(hdl2, sizeof(hdl2), "@input#%u:hdloader=%s",
                                   static_cast<unsigned>(record.vShapes.size() + 1), other.c_str())},
          {"${HDL_2_NAME}", other},
          {"${UK}", tqcore::TqF(uk, sizeof(uk), "%llu", static_cast<unsigned long long>(u64Key))},
          {"${PARAMETERS}", tqcore::PGet<std::string>(run, "parameters", std::string())},
          {"${KV_MAP}", folder + "/" + "key_mapper_" + tag + ".map"},
          {"${KV_MAP_2}", folder + "/" + "key_mapper_" + other + ".map"},
          {"${TAG}", tag},
          {"${TAG_2}", other},
          {"${NGCPS}", tqcore::TqF(ngcps, sizeof(ngcps), "%zu", record.vShapes.size())},
          {"${INPUT_ROIS}", tqcore::join(inputs, " ")}};
      for (const auto& [placeholder, value] : placeholders) ReplaceAll(strScript, placeholder, value);
      tqcore::CExpected<uint64_t> loaded = sce.load(strScript.c_str(), strScript.length());
      if (loaded.isError()) {
        LogStep(___ct, "sce.load(strScript.c_str(), strScript.length())", loaded);
        bScript = false;
      } else {
        bScript = sce.count() > 0;
      }
    }
    if (bScript) {
      bool bDone = false;
      std::future<void> executor = std::async(std::launch::async, [&sce, &run, &bDone]() {
        TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Executor");
        tqcore::CCoreNamedThread thread(&___ct, "AlgorithmControllerExecutor", tqcore::CCoreNamedThread::kTYPE_WORKER);
        while (!bDone) {
          tqcore::CExpected<uint64_t> step = sce.executeOneStep();
          if (step.isError()) {
            const tqcore::CError error = step.error();
            SetOrLog<std::string>(___ct, run, "status", "KO");
            SetOrLog<std::string>(___ct, run, "error", error.message());
            bDone = true;
          } else if (sce.isTerminated()) {
            bDone = true;
          }
        }
      });
      tqcore::STimeValue start;
      tqcore::TimeGetValue(&start);
      tqcore::CCSCoreLinkManager& clm = Services().service<tqcore::CCSCoreLinkManager>();
      while (std::future_status::ready != executor.wait_for(std::chrono::milliseconds(20))) clm.loopBody();
      tqcore::STimeValue end;
      tqcore::TimeGetValue(&end);
      // 64-bit microseconds: a run longer than 71 minutes keeps its hours.
      const uint64_t t = static_cast<uint64_t>(static_cast<uint32_t>(end.iSeconds - start.iSeconds)) * 1000000u +
                         static_cast<uint64_t>(end.iMicroseconds) - static_cast<uint64_t>(start.iMicroseconds);
      char timings[128];
      tqcore::TqF(timings, sizeof(timings), "%lluh %llum %llus %llums %lluus",
                  static_cast<unsigned long long>(t / 3600000000ull),
                  static_cast<unsigned long long>((t % 3600000000ull) / 60000000ull),
                  static_cast<unsigned long long>((t % 60000000ull) / 1000000ull),
                  static_cast<unsigned long long>((t % 1000000ull) / 1000ull), static_cast<unsigned long long>(t % 1000ull));
      SetOrLog<std::string>(___ct, run, "timings", timings);
    } else {
      SetOrLog<std::string>(___ct, run, "status", "KO");
      SetOrLog<std::string>(___ct, run, "error", "No script");
    }
    sce.reset();
    finalizeAlgorithmResults(u64AlgoID, u64Key, run);
    unregisterSubImages(record, tag);
    m_mapAlgorithms.erase(u64AlgoID);
  }
  CPayloadWriter key;
  key.u64(u64Key);
  const std::string answer(key.bytes().begin(), key.bytes().end());
  for (int i = 0; i < 4; ++i) publishAnswer(u64ReqID, "feedback.algorithm_run", kCUSTOM_TYPE, answer);
}

void CCSAlgorithmController::Impl::finalizeAlgorithmResults(uint64_t u64AlgoID, uint64_t u64Key,
                                                            const tqcore::CProperties& run) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::finalizeAlgorithmResults");
  tqcore::CCSExchangeStore& exs = ExchangeStore();
  const auto rh_dh = exs.resolveUniqueKey(u64Key);
  tqcore::CProperties proResults;
  tqcore::CExpected<uint64_t> read = exs.propertiesRead(rh_dh.second, proResults);
  if (read.isError()) LogStep(___ct, "exs.propertiesRead(rh_dh.second, proResults)", read);
  SetOrLog<uint64_t>(___ct, proResults, "algorithm_id", u64AlgoID);
  if (run.contains("timings"))
    SetOrLog<std::string>(___ct, proResults, "timings", tqcore::PGet<std::string>(run, "timings", std::string()));
  // A failed run shows as failed: its error and its "KO" replace the master's "OK".
  if (run.contains("error")) {
    SetOrLog<std::string>(___ct, proResults, "error", tqcore::PGet<std::string>(run, "error", std::string()));
    SetOrLog<std::string>(___ct, proResults, "status", tqcore::PGet<std::string>(run, "status", std::string("KO")));
  }
  tqcore::CExpected<uint64_t> written = exs.propertiesWrite(rh_dh.second, proResults);
  if (written.isError()) LogStep(___ct, "exs.propertiesWrite(rh_dh.second, proResults)", written);
}

void CCSAlgorithmController::Impl::registerSubImages(const SAlgorithmRecord& record, const std::string& tag) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::registerSubImages");
  const auto found = m_mapImageModels.find(tag);
  if (m_mapImageModels.end() == found || nullptr == found->second) return;
  const CImage2D& source = found->second->managedImage();
  CCSImage2DRegistry& imr = Services().service<CCSImage2DRegistry>();
  for (std::size_t k = 0; k < record.vShapes.size(); ++k) {
    const CShape& shape = record.vShapes[k];
    const auto box = shape.boundingBoxImage2D();
    uint32_t isRoi = 0;
    tqcore::CExpected<bool> roi = shape.attributeGet<uint32_t>("is_roi", isRoi);
    if (roi.isError()) {
      (void)roi.error();
      isRoi = 0;
    }
    const uint64_t extra = 1 == isRoi ? 1 : 0;
    tqcore::CExpected<CImage2D> sub = source.subImage(PixelCount(box.xmin()), PixelCount(box.ymin()),
                                                      PixelCount(box.xSize()) + extra, PixelCount(box.ySize()) + extra);
    if (sub.isError()) {
      const tqcore::CError error = sub.error();
      ___ct.logE(nullptr, "Could not get subimage: %s", error.messageOnly());
      continue;
    }
    CImage2D imgSub = sub.get();
    tqcore::CExpected<tqcore::CProperties> merged = tqcore::CProperties::Merge(imgSub.properties(), shape.properties());
    if (merged.isError()) {
      LogStep(___ct, "tqcore::CProperties::Merge(imgSub.properties() , shape.properties())", merged);
      imgSub.properties() = tqcore::CProperties();
    } else {
      imgSub.properties() = merged.get();
    }
    uint32_t idImg = 0;
    tqcore::CExpected<uint32_t> added = imr.itemAdd(imgSub);
    if (added.isError())
      LogStep(___ct, "imr.itemAdd(imgSub)", added);
    else
      idImg = added.get();
    const std::string strSubName = SubImageName(k);
    if (0 != imr.index(strSubName)) {
      tqcore::CExpected<bool> removed = imr.indexRemove(strSubName);
      if (removed.isError()) LogStep(___ct, "imr.indexRemove(strSubName)", removed);
    }
    tqcore::CExpected<bool> bound = imr.indexAdd(strSubName, idImg);
    if (bound.isError()) LogStep(___ct, "imr.indexAdd(strSubName, idImg)", bound);
  }
}

void CCSAlgorithmController::Impl::unregisterSubImages(const SAlgorithmRecord& record, const std::string& tag) {
  TQ_TRACE_SCOPE("tqacc::CCSAlgorithmController::Impl::unregisterSubImages");
  const auto found = m_mapImageModels.find(tag);
  if (m_mapImageModels.end() == found || nullptr == found->second) return;
  CCSImage2DRegistry& imr = Services().service<CCSImage2DRegistry>();
  for (std::size_t k = 0; k < record.vShapes.size(); ++k) {
    const std::string strSubName = SubImageName(k);
    const uint32_t idImg = imr.index(strSubName);
    if (0 == idImg) continue;
    tqcore::CExpected<bool> removed = imr.itemRemove(idImg);
    if (removed.isError()) LogStep(___ct, "imr.itemRemove(idImg)", removed);
    tqcore::CExpected<bool> unbound = imr.indexRemove(strSubName);
    if (unbound.isError()) LogStep(___ct, "imr.indexRemove(strSubName)", unbound);
  }
}

}  // namespace tqacc
