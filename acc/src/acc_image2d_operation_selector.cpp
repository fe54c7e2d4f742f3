#include <memory>
#include <new>

#include "acc_image2d_async_result.h"
#include "acc_image2d_operation_manager.h"
#include "acc_impl_check.h"
#include "acc_service_image2d_analyzer_registry.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_error.h"
#include "core_service_manager.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_operation_selector");

namespace tqacc {

namespace {

struct SScheduleEntry {
  CI2DOperationSelector::SetupFn fnSetup;  // empty in analyzer entries
  uint64_t szValue = 0;                    // 0 in algorithm entries
  tqcore::CProperties parameters;
  std::string strName;
  std::string strKind;  // "ANALYZER" or "ALGORITHM"
};

}  // namespace

struct CI2DOperationSelector::Impl {
  explicit Impl(CImage2DModelReceptor* receptor) : pMR(receptor), self(std::make_shared<Impl*>(this)) {}
  ~Impl() {
    // The thread hook and the emitter that models keep reach the selector through this
    // pointer: once it is gone they call nothing of it (and the hook nothing at all).
    *self = nullptr;
    model.analysisExecutorSetThreadHook(nullptr);
  }
  CImage2DModelReceptor* pMR;
  CompletionFn fnCompletion;
  ThreadFn fnThread;
  CImage2DModel* pModel = nullptr;
  CImage2D image;
  std::string strFileName;
  Mode mode = kMODE_IMAGE;
  SubImageSelectorFn fnSubImages;
  TileSelectorFn fnTiles;
  CImage2DModel model;
  std::vector<SScheduleEntry> schedule;
  std::shared_ptr<Impl*> self;
};

CI2DOperationSelector::CI2DOperationSelector(CImage2DModelReceptor* receptor)
    : m_pImpl(new (std::nothrow) Impl(receptor)) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::CI2DOperationSelector");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CI2DOperationSelector::~CI2DOperationSelector() { delete m_pImpl; }

CI2DOperationSelector& CI2DOperationSelector::scheduleAnalyzer(const char* name, const tqcore::CProperties& parameters,
                                                               uint64_t value) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::scheduleAnalyzer");
  TQACC_NEEDS_IMPL(*this);
  if (nullptr == name) {
    TQ_BUG("nullptr == pStrN", "Pointer to name is NULL");
    return *this;
  }
  m_pImpl->schedule.push_back(SScheduleEntry{nullptr, value, parameters, name, "ANALYZER"});
  return *this;
}

CI2DOperationSelector& CI2DOperationSelector::scheduleAlgorithm(const char* name, const tqcore::CProperties& parameters,
                                                                const SetupFn& setup) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::scheduleAlgorithm");
  TQACC_NEEDS_IMPL(*this);
  if (nullptr == name) {
    TQ_BUG("nullptr == pStrN", "Pointer to name is NULL");
    return *this;
  }
  m_pImpl->schedule.push_back(SScheduleEntry{setup, 0, parameters, name, "ALGORITHM"});
  return *this;
}

CI2DOperationSelector& CI2DOperationSelector::onCompletion(const CompletionFn& completion) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::onCompletion");
  TQACC_NEEDS_IMPL(*this);
  m_pImpl->fnCompletion = completion;
  return *this;
}

CI2DOperationSelector& CI2DOperationSelector::onEachThread(const ThreadFn& callback) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::onEachThread");
  TQACC_NEEDS_IMPL(*this);
  m_pImpl->fnThread = callback;
  return *this;
}

tqcore::CExpected<uint64_t> CI2DOperationSelector::run() {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::run");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  Impl& d = *m_pImpl;
  CCSImage2DAnalyzerRegistry& registry = tqcore::CCoreServiceManager::GetInstance().service<CCSImage2DAnalyzerRegistry>();
  tqcore::CProperties parameters;
  uint64_t value = 0;
  CImage2DAnalyzer* analyzer = nullptr;

  if (kMODE_IMAGE == d.mode) {
    tqcore::CExpected<bool> loaded(true);
    // A file named once stays the target.
    if (!d.strFileName.empty()) loaded = d.model.setImage(d.strFileName.c_str(), 0, 0);
    else if (!d.image.isNIL()) loaded = d.model.setImage(d.image, 0, 0);
    else return TQ_ERROR("Image is NIL");
    if (loaded.isError()) return loaded.error();
    d.pModel = &d.model;
    if (nullptr == d.pMR) {
      TQ_BUG("nullptr == m_pImpl->m_pMR", "Model receptor is NULL");
      return TQ_ERROR("Model receptor is NULL");
    }
    d.pMR->setImageModel(&d.model);
  }

  tqcore::CConsole& console = tqcore::CConsole::GetInstance();
  for (const SScheduleEntry& entry : d.schedule) {
    if ("ANALYZER" == entry.strKind) {
      if (!registry.exists(entry.strName)) {
        console.perr("Analyzer [%s] not found\n", entry.strName.c_str());
        ___ct.logE(nullptr, "Analyzer [%s] not found", entry.strName.c_str());
        return TQ_ERROR("Analyzer not found");
      }
      CImage2DAnalyzer* found = registry.itemByName(entry.strName);
      if (nullptr == found) {
        TQ_BUG("nullptr == pA", "IMPOSSIBLE");
        return TQ_ERROR("Analyzer not found");
      }
      if (!found->startUpHandler()) return TQ_ERROR("Bad formed Analyzer");
      analyzer = found;
      parameters = entry.parameters;
      value = entry.szValue;
    } else if ("ALGORITHM" == entry.strKind) {
      console.err("*** <ALGORITHM> TO BE REPLACED BY FASTLETS ***\n");
    } else {
      TQ_BUG("true", "INTERNAL ERROR");
      return TQ_ERROR("INTERNAL ERROR");
    }
  }

  if (nullptr == d.pModel) {
    TQ_BUG("nullptr == m_pImpl->m_pModel", "MODEL IS NULL");
    return TQ_ERROR("MODEL IS NULL");
  }
  if (nullptr == analyzer) {
    console.err("*** ALGORITHMS TO BE REPLACED BY FASTLETS ***\n");
    return TQ_ERROR("No analyzer/algorithm/program scheduled");
  }

  // The callbacks are looked up at each call, so a callback replaced after run() is the one
  // called; after the selector's end the hook does nothing and the emitter only drops results.
  std::shared_ptr<Impl*> self = d.self;
  d.pModel->analysisExecutorSetThreadHook([self, analyzer](CImage2DModel&, ThreadHookPhase phase, CImage2D& input,
                                                           const tqcore::CProperties& properties,
                                                           const tqcore::CBuffer& buffer, CImage2D& output) {
    Impl* selector = *self;
    if (nullptr == selector) return;
    if (selector->fnThread && nullptr != selector->pModel)
      selector->fnThread(*selector->pModel, phase, input, properties, buffer, output);
    const CImage2DAnalyzer::ThreadHook hook = analyzer->threadHook();
    if (hook && nullptr != selector->pModel) hook(*selector->pModel, phase, input, properties, buffer, output);
  });
  const CImage2DAnalyzer::ResultEmitter emitter = [self](CImage2DModel&, const std::vector<tqcore::CProperties>& sets,
                                                         const std::vector<tqcore::CBuffer>& buffers,
                                                         const std::vector<CImage2D>& images) {
    const CImage2DAsyncResult result(sets, buffers, images);
    Impl* selector = *self;
    if (nullptr == selector || !selector->fnCompletion) return;
    // A copy: the callback may replace itself.
    const CompletionFn completion = selector->fnCompletion;
    completion(result);
  };
  return analyzer->startUpHandler()(*d.pModel, emitter, parameters, value, d.fnTiles, d.fnSubImages);
}

void CI2DOperationSelector::setImage(const std::string& fileName) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::setImage");
  TQACC_NEEDS_IMPL();
  m_pImpl->strFileName = fileName;
}

void CI2DOperationSelector::setImage(const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::setImage");
  TQACC_NEEDS_IMPL();
  m_pImpl->image = image;
}

void CI2DOperationSelector::setMode(Mode mode) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::setMode");
  TQACC_NEEDS_IMPL();
  m_pImpl->mode = mode;
}

void CI2DOperationSelector::setModel(CImage2DModel* model) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::setModel");
  TQACC_NEEDS_IMPL();
  m_pImpl->pModel = model;
}

void CI2DOperationSelector::setSubImageSelector(const SubImageSelectorFn& selector) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::setSubImageSelector");
  TQACC_NEEDS_IMPL();
  m_pImpl->fnSubImages = selector;
}

void CI2DOperationSelector::setTileSelector(const TileSelectorFn& selector) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::setTileSelector");
  TQACC_NEEDS_IMPL();
  m_pImpl->fnTiles = selector;
}

void CI2DOperationSelector::monitor(uint64_t pause) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationSelector::monitor");
  TQACC_NEEDS_IMPL();
  if (nullptr != m_pImpl->pModel) m_pImpl->pModel->monitor(pause);
}

}  // namespace tqacc
