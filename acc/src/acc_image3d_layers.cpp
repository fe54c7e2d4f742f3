// Whole-stack processing of the band stack: the layer iterator, copying and comparing layer by
// layer, and the tiled processing.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "acc_image2d_creator.h"
#include "acc_image2d_tiler.h"
#include "acc_image2d_utility.h"
#include "acc_image3d.h"
#include "acc_image3d_impl.h"
#include "core_console.h"
#include "core_named_thread.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "core_service_configuration.h"
#include "core_service_manager.h"
#include "core_strings.h"
#include "math_type_system.h"
#include "math_vec_inlines.h"

namespace tqacc {

namespace {

using DataPackage = CImage2DAnalyzer::DataPackage;

// The iterator of both forLayers overloads; errors carry the caller's scope.
tqcore::CExpected<uint64_t> RunLayers(const CImage3D& stack, const CImage3D::LayerSelectFn& selector,
                                      const CImage3D::LayerFn& fn, CImage3D::LayerProcessingMode mode, uint64_t threads,
                                      const CImage3D::ProgressFn& progress, const tqcore::CCoreTrace& ___ct) {
  uint64_t result = 0;
  std::vector<uint64_t> list;
  if (!selector(list)) return TQ_ERROR("Layer selection failed");
  if (list.empty()) return TQ_ERROR("No layers");
  const uint64_t n = list.size();
  tqcore::CProgressInfo record;
  record.uProgressTotal = n;
  if (CImage3D::kSEQUENTIAL == mode) {
    for (uint64_t p = 0; p < n; ++p) {
      DataPackage package;
      package.imgInput = stack.imageAtLayer(list[p]);
      if (!fn(package, list[p])) continue;
      ++result;
      if (progress) {
        record.uProgressCur = p;
        progress(record);
      }
    }
    return result;
  }

  uint64_t T = threads;
  if (0 == T) T = std::max<uint64_t>(1, std::thread::hardware_concurrency());
  struct SWork {
    const CImage2D* pImage;
    uint64_t index;
  };
  // Shared with the tasks: the work queue and the slots of the finished tasks, in the order
  // in which they finished. The coordinating thread sleeps on the condition until one is there.
  std::mutex lock;
  std::condition_variable finishedOne;
  std::deque<SWork> queue;
  std::deque<size_t> finished;
  for (uint64_t index : list) queue.push_back(SWork{&stack.imageAtLayer(index), index});
  uint64_t inFlight = 0, completed = 0, launched = 0;
  // Declared last: destroying it waits for every task still running.
  std::vector<std::future<bool>> futures;
  futures.reserve(n);
  while (completed < n) {
    while (launched < n && inFlight < std::min(T, n - completed)) {
      const size_t slot = futures.size();
      futures.push_back(std::async(std::launch::async, [&, slot]() -> bool {
        // Tells the coordinator this task is done however it leaves.
        struct SSignal {
          std::mutex& m;
          std::condition_variable& cv;
          std::deque<size_t>& done;
          size_t slot;
          ~SSignal() {
            std::lock_guard<std::mutex> guard(m);
            done.push_back(slot);
            cv.notify_one();
          }
        } signal{lock, finishedOne, finished, slot};
        TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::forLayers");
        tqcore::CCoreNamedThread named(&___ct, "Image3DLayerProcessor", tqcore::CCoreNamedThread::kTYPE_WORKER);
        SWork work;
        {
          std::lock_guard<std::mutex> guard(lock);
          if (queue.empty()) return false;
          work = queue.front();
          queue.pop_front();
        }
        DataPackage package;
        package.imgInput = *work.pImage;
        return fn(package, work.index);
      }));
      ++inFlight;
      ++launched;
    }
    size_t slot = 0;
    {
      std::unique_lock<std::mutex> guard(lock);
      finishedOne.wait(guard, [&] { return !finished.empty(); });
      slot = finished.front();
      finished.pop_front();
    }
    --inFlight;
    ++completed;
    record.uProgressCur = completed;
    if (progress) progress(record);
    bool value = false;
    try {
      value = futures[slot].get();
    } catch (const std::exception& e) {
      tqcore::CConsole::GetInstance().err("!! A FUTURE FROM A LAMBDA SIGNALED AN EXCEPTION:\n");
      TQ_BUG("1", e.what());
    }
    if (value) ++result;
  }
  return result;
}

CImage3D::LayerSelectFn AllLayers(uint64_t count) {
  return [count](std::vector<uint64_t>& list) {
    for (uint64_t z = 0; z < count; ++z) list.push_back(z);
    return true;
  };
}

}  // namespace

tqcore::CExpected<uint64_t> CImage3D::forLayers(const LayerSelectFn& selector, const LayerFn& fn,
                                                LayerProcessingMode mode, uint64_t threads,
                                                const ProgressFn& progress) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::forLayers");
  return RunLayers(*this, selector, fn, mode, threads, progress, ___ct);
}

tqcore::CExpected<uint64_t> CImage3D::forLayers(const LayerSelectFn& selector, const LayerFn& fn,
                                                LayerProcessingMode mode, uint64_t threads,
                                                const ProgressFn& progress) const {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::forLayers");
  return RunLayers(*this, selector, fn, mode, threads, progress, ___ct);
}

tqcore::CExpected<uint64_t> CImage3D::forEachLayer(const LayerFn& fn, LayerProcessingMode mode, uint64_t threads,
                                                   const ProgressFn& progress) {
  return forLayers(AllLayers(count()), fn, mode, threads, progress);
}

tqcore::CExpected<uint64_t> CImage3D::forEachLayer(const LayerFn& fn, LayerProcessingMode mode, uint64_t threads,
                                                   const ProgressFn& progress) const {
  return forLayers(AllLayers(count()), fn, mode, threads, progress);
}

tqcore::CExpected<bool> CImage3D::PixelCopy(const CImage3D& src, CImage3D& dst) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::PixelCopy");
  const CImage3D source(src);
  std::mutex lock;
  std::vector<std::pair<uint64_t, std::string>> failures;
  const auto step = [&](DataPackage& package, uint64_t k) {
    TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::PixelCopy");
    // A destination layer without a source layer stays as it is.
    if (k >= source.count()) return true;
    tqcore::CExpected<bool> converted = CImage2DUtility::Pixel2Pixel(source.imageAtLayer(k), package.imgInput);
    if (!converted.isError()) return true;
    const tqcore::CError error = converted.error();
    tqcore::CConsole::GetInstance().perr("CImage3D::PixelCopy: ERROR %s\n", error.messageOnly());
    std::lock_guard<std::mutex> guard(lock);
    failures.emplace_back(k, error.messageOnly());
    return false;
  };
  tqcore::CExpected<uint64_t> done = dst.forEachLayer(step, kPARALLEL, 0, nullptr);
  if (done.isError()) return done.error();
  if (failures.empty()) return true;
  const auto first = std::min_element(failures.begin(), failures.end());
  char text[1024];
  return TQ_ERROR(tqcore::TqF(text, sizeof(text), "Layer %zu could not be converted: %s",
                              static_cast<size_t>(first->first), first->second.c_str()));
}

tqcore::CExpected<bool> CImage3D::Compare(const CImage3D& a, const CImage3D& b) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::Compare");
  if (a.isNIL()) return TQ_ERROR("Image A is NIL");
  if (b.isNIL()) return TQ_ERROR("Image B is NIL");
  if (a.count() != b.count()) return TQ_ERROR("Different number of layers");
  auto& configuration = tqcore::CCoreServiceManager::GetInstance().service<tqcore::CCSConfiguration>();
  const float eps = configuration.get<float>("image3d.compare.eps", 0.001f);
  const bool dump = configuration.get<bool>("image3d.compare.dump_diff", true);
  std::mutex lock;
  std::vector<std::string> messages;
  const auto step = [&](DataPackage& package, uint64_t k) {
    TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::Compare");
    const CImage2D other = b.imageAtLayer(k);
    std::string message;
    if (package.imgInput.isNIL() != other.isNIL()) {
      char text[128];
      message = tqcore::TqF(text, sizeof(text), "Layer %zu is NIL in one image only", static_cast<size_t>(k));
    } else if (other.isNIL()) {
      return true;
    } else {
      tqcore::CExpected<bool> same = CImage2DUtility::ImgCompare(package.imgInput, other, eps, dump);
      if (!same.isError()) return true;
      message = same.error().messageOnly();
    }
    std::lock_guard<std::mutex> guard(lock);
    messages.push_back(message);
    return false;
  };
  tqcore::CExpected<uint64_t> done = a.forEachLayer(step, kPARALLEL, 0, nullptr);
  if (done.isError()) (void)done.error();
  if (messages.empty()) return true;
  char text[1024];
  return TQ_ERROR(tqcore::TqF(text, sizeof(text), "%s", tqcore::join(messages, "\n").c_str()));
}

tqcore::CExpected<bool> CImage3D::ProcessInTiles(const CImage3D& img, std::vector<CImage3D>& tiles, uint64_t tileWidth,
                                                 uint64_t tileHeight, const TileFn& fn) {
  TQACC_IMAGE3D_SCOPE("tqacc::CImage3D::ProcessInTiles");
  if (img.isNIL()) return TQ_ERROR("Empty input image");
  CImage2DTiler grid(img.imageAtLayer(0));
  tqcore::CExpected<bool> divided = grid.divideInTiles(tileWidth, tileHeight);
  if (divided.isError()) return divided.error();
  const uint64_t rows = grid.rowCount(), columns = grid.columnCount(), tileCount = grid.tileCount();
  std::vector<std::unique_ptr<CImage2DTiler>> tilers;
  for (uint64_t z = 0; z < img.count(); ++z) {
    tilers.push_back(std::make_unique<CImage2DTiler>(img.imageAtLayer(z)));
    tqcore::CExpected<bool> layerDivided = tilers.back()->divideInTiles(tileWidth, tileHeight);
    if (layerDivided.isError()) return layerDivided.error();
  }
  // The new tile stacks follow whatever the list held before.
  const uint64_t base = tiles.size();
  tiles.resize(base + tileCount);
  for (uint64_t r = 0; r < rows; ++r) {
    for (uint64_t c = 0; c < columns; ++c) {
      CImage3D& stack = tiles[base + c + columns * r];
      for (uint64_t z = 0; z < img.count(); ++z) {
        tqcore::CExpected<CImage2D> tile = tilers[z]->tileAt(r, c);
        if (tile.isError()) return tile.error();
        stack.imageAdd(tile.get());
      }
      (void)tqmath::CInfo::GetInstance();
      tqcore::CExpected<uint64_t> set = tqcore::PSet<tqmath::Vec<uint64_t, 2>>(stack.properties(), "xy", {c, r});
      if (set.isError()) return set.error();
    }
  }
  tilers.clear();
  if (!fn) return true;
  CImage2D::Info wi{};
  wi.szWidthInPixel = 1;
  wi.szHeightInPixel = static_cast<uint32_t>(tileCount);
  wi.type = GRAY8;
  tqcore::CExpected<CImage2D> made = CImage2DCreator::CreateInRAM(wi, ___ct, __LINE__);
  if (made.isError()) return made.error();
  CImage2D workList = std::move(made.get());
  const auto line = [&](CImage2D&, uint64_t k) {
    CImage3D& stack = tiles[base + k];
    stack.setID(static_cast<uint32_t>(base + k));
    const tqmath::Vec<uint64_t, 2> xy =
        tqcore::PGet<tqmath::Vec<uint64_t, 2>>(stack.properties(), "xy", tqmath::Vec<uint64_t, 2>{0, 0});
    auto [pBuf, szBuf] = tqcore::CConsole::GetThreadLocalBuffer();
    try {
      tqcore::CExpected<bool> result = fn(stack);
      if (!result.isError()) return true;
      const tqcore::CError error = result.error();
      tqcore::CConsole::GetInstance().err(tqcore::TqF(pBuf, szBuf, "[3D-PROCESS-IN-TILES]: [%08zu,%08zu,%08zu]: ERROR=%s\n",
                                                      static_cast<size_t>(xy.m_v[0]), static_cast<size_t>(xy.m_v[1]),
                                                      static_cast<size_t>(base + k), error.messageOnly()));
    } catch (const std::exception& e) {
      tqcore::CConsole::GetInstance().err(tqcore::TqF(pBuf, szBuf,
                                                      "[3D-PROCESS-IN-TILES]: [%08zu,%08zu,%08zu]: EXCEPTION=%s\n",
                                                      static_cast<size_t>(xy.m_v[0]), static_cast<size_t>(xy.m_v[1]),
                                                      static_cast<size_t>(base + k), e.what()));
    }
    return false;
  };
  tqcore::CExpected<uint64_t> done = workList.forEachLine(line, CImage2D::kMULTITHREAD, 0, nullptr);
  if (done.isError()) {
    const tqcore::CError error = done.error();
    auto [pBuf, szBuf] = tqcore::CConsole::GetThreadLocalBuffer();
    tqcore::CConsole::GetInstance().err(
        tqcore::TqF(pBuf, szBuf, "[3D-PROCESS-IN-TILES]: SCHEDULING ERROR: %s\n", error.messageOnly()));
    return error;
  }
  return true;
}

}  // namespace tqacc
