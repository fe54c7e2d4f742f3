// The image model's analysis executor: runs an analyzer over the model's tiles or shape
// regions in n job slots (a work buffer, a property set and an output image that travel from
// job to job), one dispatch or one collection per monitor() call, and hands the n final slots
// to a completion callback.
#include <algorithm>
#include <chrono>
#include <thread>

#include "acc_image2d_analyzer.h"
#include "acc_image2d_model.h"
#include "acc_image2d_model_impl.h"
#include "acc_shape.h"
#include "core_abort.h"
#include "core_app.h"
#include "core_buffer_writer.h"
#include "core_console.h"
#include "core_error.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_trace.h"

namespace {
// The module's second source file reports under the module's own record.
::tqcore::CCoreTraceModule& ___cm = ::tqacc::detail::Image2DModelTraceModule();

bool AnalyzerLines() { return 1 == tqcore::CApp::GetNumericKey(1021); }
}  // namespace

namespace tqacc {

namespace {
// Starts one job of the analyzer on its own task.
std::future<tqcore::CProperties> StartJob(CImage2DAnalyzer& analyzer, uint64_t job, const CImage2D& input,
                                          const CImage2D& output, const tqcore::CBuffer& buffer,
                                          const tqcore::CProperties& properties) {
  CImage2DAnalyzer::DataPackage package;
  package.szIndex = job;
  package.imgInput = input;
  package.imgOutput = output;
  package.buffer = buffer;
  package.properties = properties;
  return analyzer.asyncExecAnalysis(package);
}

bool IsReady(const std::future<tqcore::CProperties>& future) {
  return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
}  // namespace

tqcore::CExpected<uint64_t> CImage2DModel::requestAnalysis(CImage2DAnalyzer* analyzer, const AnalysisDoneFn& onDone,
                                                           const tqcore::CProperties& parameters, uint64_t bufferSize,
                                                           const TileSelectorFn& tsh, const ShapeSelectorFn& ssh) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::requestAnalysis");
  if (tsh && ssh) {
    TQ_BUG("tsh && ssh", "You cannot provide both TSH and SSH");
    return TQ_ERROR("You cannot provide both TSH and SSH");
  }
  if (nullptr == m_pImpl || 0 == tileCount()) return TQ_ERROR("No tiles or NIL image");
  Impl& d = *m_pImpl;
  const uint64_t freeJobs = d.szMaxThreads > d.szActiveJobs ? d.szMaxThreads - d.szActiveJobs : 0;
  uint64_t n = std::min(tileCount(), freeJobs);
  if (nullptr == analyzer) return TQ_ERROR("Analyzer pointer is NULL");
  if (0 == n) return TQ_ERROR("No cores available");
  if (Impl::kNO_ANALYSIS != d.szAnCurrent) return TQ_ERROR("An Analyzer is already active");
  // State of a previous analysis that nobody cleared.
  if (!d.vAnFuts.empty()) TQ_BUG("0 != m_pImpl->m_vAnFuts.size()", "FT shall be empty");
  if (!d.vAnProp.empty()) TQ_BUG("0 != m_pImpl->m_vAnProp.size()", "PT shall be empty");
  if (!d.vAnBufs.empty()) TQ_BUG("0 != m_pImpl->m_vAnBufs.size()", "BT shall be empty");
  if (!d.vAnImag.empty()) TQ_BUG("0 != m_pImpl->m_vAnImag.size()", "IT shall be empty");
  if (!d.vAnFuts.empty() || !d.vAnProp.empty() || !d.vAnBufs.empty() || !d.vAnImag.empty())
    return TQ_ERROR("An Analyzer is already active");

  const uint64_t size = 0 == bufferSize ? Impl::kPOOL_BUFFER_SIZE : bufferSize;
  d.poolBuf.forEach([&](tqcore::CHeapBuffer& buffer) {
    if (buffer.capacityInBytes() == size) return true;
    tqcore::CExpected<bool> exp = buffer.allocate(size, 0, ___ct, __LINE__);
    if (exp.isError()) TQ_BUG("exp.isError()", exp.error().message());
    return true;
  });

  std::vector<tqmath::Vec<uint64_t, 2>> tiles;
  std::vector<CShape> shapes;
  if (tsh) {
    tqcore::CExpected<bool> exp = tsh(*this, tiles);
    if (exp.isError()) return exp.error();
    n = std::min<uint64_t>(n, tiles.size());
  }
  if (ssh) {
    tqcore::CExpected<bool> exp = ssh(*this, shapes);
    if (exp.isError()) return exp.error();
    n = std::min<uint64_t>(n, shapes.size());
  }
  if (0 == n) return TQ_ERROR("Nothing to do");
  // No more slots than the pool has free buffers (a job limit above 256 would ask for more).
  n = std::min<uint64_t>(n, d.poolBuf.freeCount());

  std::vector<CImage2D> inputs;
  if (!tiles.empty()) {
    for (const tqmath::Vec<uint64_t, 2>& tile : tiles) {
      tqcore::CExpected<CImage2D> exp = m_tiler.tileAt(tile.y(), tile.x());
      if (exp.isError()) return exp.error();
      inputs.push_back(std::move(exp.get()));
    }
  } else if (!shapes.empty()) {
    for (const CShape& shape : shapes) {
      const tqmath::Rect2D<uint64_t> r = shape.rectangleImage2D();
      tqcore::CExpected<CImage2D> exp = managedImage().subImage(r.x, r.y, r.width + 1, r.height + 1);
      if (exp.isError()) return exp.error();
      CImage2D sub = std::move(exp.get());
      tqcore::CExpected<tqcore::CProperties> merged = tqcore::CProperties::Merge(sub.properties(), shape.properties());
      if (merged.isError()) return merged.error();
      sub.properties() = merged.get();
      (void)tqcore::PSet<tqcore::CProperties>(sub.properties(), "shape", shape.properties());
      inputs.push_back(std::move(sub));
    }
  } else {
    for (uint64_t index = 0; index < tileCount(); ++index) {
      const CI2DTile& tile = m_tiler.tileInfoAtIndex(index);
      tqcore::CExpected<CImage2D> exp = m_tiler.tileAt(tile.szRow, tile.szColumn);
      if (exp.isError()) return exp.error();
      inputs.push_back(std::move(exp.get()));
    }
  }

  d.vAnReqs.push_back(Impl::SAnalysisRequest{analyzer, std::move(inputs)});
  const uint64_t result = d.vAnReqs.size();
  for (uint64_t slot = 0; slot < n; ++slot) {
    if (!d.poolBuf.hasBuffer()) {
      TQ_BUG("!m_pImpl->m_poolBuf.hasBuffer()", "Out of buffers");
      break;
    }
    tqcore::CHeapBuffer& buffer = d.poolBuf.nextBuffer();
    tqcore::CUnsafeBufferWriter(buffer).nopWrite(buffer.capacityInBytes());
    d.vAnProp.push_back(parameters);
    d.vAnBufs.push_back(tqcore::CBuffer(buffer));
    d.vAnImag.push_back(CImage2D());
  }
  d.szAnJobCounter = 0;
  d.fnAnDone = onDone;
  if (AnalyzerLines())
    tqcore::CConsole::GetInstance().perr("[ANALYZER]: MODEL %p: SCHEDULED ANALYSIS %s @ req=%zu.\n",
                                         static_cast<void*>(this), analyzer->name(), size_t(result));
  return result;
}

bool CImage2DModel::analysisStep() {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::monitor");
  Impl& d = *m_pImpl;
  if (Impl::kNO_ANALYSIS == d.szAnCurrent || d.szAnCurrent >= d.vAnReqs.size()) {
    if (!d.vAnReqs.empty()) {
      // Served last first.
      d.szAnCurrent = d.vAnReqs.size() - 1;
      return true;
    }
    d.szAnCurrent = Impl::kNO_ANALYSIS;
    if (d.fnAnDone) {
      if (!d.vAnFuts.empty()) TQ_BUG("0 != m_pImpl->m_vAnFuts.size()", "Impossible");
      // A copy: the callback may stop the chain or schedule the next analysis.
      const AnalysisDoneFn done = d.fnAnDone;
      done(*this, d.vAnProp, d.vAnBufs, d.vAnImag);
      if (AnalyzerLines())
        tqcore::CConsole::GetInstance().perr("[ANALYZER]: MODEL %p: ANALYSIS DONE.\n", static_cast<void*>(this));
    }
    return true;
  }
  Impl::SAnalysisRequest& arq = d.vAnReqs[d.szAnCurrent];
  if (nullptr == arq.pAnalyzer) {
    TQ_BUG("nullptr == arq.pAnalyzer", "Analyzer is NULL");
    return true;
  }
  if (d.szActiveJobs < d.szMaxThreads && !d.vAnBufs.empty() && !d.vAnProp.empty() && !d.vAnImag.empty() &&
      !arq.inputs.empty()) {
    tqcore::CBuffer buffer = d.vAnBufs.back();
    tqcore::CProperties properties = d.vAnProp.back();
    CImage2D output = d.vAnImag.back();
    CImage2D input = arq.inputs.back();
    const uint64_t job = ++d.szAnJobCounter;
    if (d.fnThreadHook) d.fnThreadHook(*this, ThreadHookPhase::kSTARTING, input, properties, buffer, output);
    std::future<tqcore::CProperties> future = StartJob(*arq.pAnalyzer, job, input, output, buffer, properties);
    jobStart();
    d.vAnFuts.push_back(Impl::SAnalysisJob{job, input, std::move(future), buffer, properties, output});
    d.vAnProp.pop_back();
    d.vAnBufs.pop_back();
    d.vAnImag.pop_back();
    arq.inputs.pop_back();
    return true;
  }
  if (arq.inputs.empty() && d.vAnFuts.empty()) {
    d.vAnReqs.erase(d.vAnReqs.begin() + std::ptrdiff_t(d.szAnCurrent));
    d.szAnCurrent = Impl::kNO_ANALYSIS;
    return false;
  }
  bool collected = false;
  for (auto it = d.vAnFuts.begin(); it != d.vAnFuts.end();) {
    if (!IsReady(it->future)) {
      ++it;
      continue;
    }
    collected = true;
    try {
      it->properties = it->future.get();
    } catch (const std::exception& e) {
      tqcore::CConsole::GetInstance().err("!! A FUTURE FROM AN ANALYZER SIGNALED AN EXCEPTION:\n");
      TQ_BUG("1", e.what());
    }
    if (d.fnThreadHook)
      d.fnThreadHook(*this, ThreadHookPhase::kCOLLECTED, it->input, it->properties, it->buffer, it->output);
    jobEnd();
    d.vAnBufs.push_back(it->buffer);
    d.vAnProp.push_back(it->properties);
    d.vAnImag.push_back(it->output);
    it = d.vAnFuts.erase(it);
  }
  // Nothing finished and no pause asked for: give the processor to the jobs before the owner's
  // next call, instead of polling them while they wait for it (one core, or a busy machine).
  if (!collected && !d.vAnFuts.empty() && 0 == d.uStepPause) std::this_thread::yield();
  return true;
}

void CImage2DModel::analysisExecutorStatusClear() {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::analysisExecutorStatusClear");
  if (nullptr == m_pImpl) return;
  Impl& d = *m_pImpl;
  d.poolBuf.forEach([](tqcore::CHeapBuffer& buffer) {
    tqcore::CBufferWriter(buffer).zeroize();
    return true;
  });
  for (const tqcore::CBuffer& buffer : d.vAnBufs) d.poolBuf.release(buffer.id());
  d.vAnProp.clear();
  d.vAnBufs.clear();
  d.vAnImag.clear();
}

void CImage2DModel::analysisExecutorStopChain() {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::analysisExecutorStopChain");
  if (nullptr != m_pImpl) m_pImpl->fnAnDone = nullptr;
}

bool CImage2DModel::analysisExecutorPending() const {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::analysisExecutorPending");
  if (nullptr == m_pImpl) return false;
  const Impl& d = *m_pImpl;
  return !d.vAnReqs.empty() || !d.vAnFuts.empty() || static_cast<bool>(d.fnAnDone);
}

void CImage2DModel::analysisExecutorSetThreadHook(const ThreadHookFn& hook) {
  TQ_TRACE_SCOPE("tqacc::CImage2DModel::analysisExecutorSetThreadHook");
  if (nullptr != m_pImpl) m_pImpl->fnThreadHook = hook;
}

}  // namespace tqacc
