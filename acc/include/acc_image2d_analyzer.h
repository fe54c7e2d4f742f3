#pragma once
// tqacc::CImage2DAnalyzer: a named analysis that an image model runs over the pieces of an
// image (tiles or sub-images), one data package at a time. It holds one handler per pixel
// type, a start-up handler that starts the analysis on a model and an optional thread hook
// that the model calls on its own thread before each package starts and after its result is
// collected. Its name is chosen by whoever builds it; its id is the text that the analyzer
// registry gives it when it is added. Analyzers have value semantics (copies are deep).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_pixel_types.h"
#include "core_buffer.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tqmath {
template <typename T, std::size_t N>
struct Vec;
}  // namespace tqmath

namespace tqacc {

class CCSImage2DAnalyzerRegistry;
class CImage2DAnalyzerBuilder;
class CImage2DModel;
class CShape;

// The moment at which an image model calls an analysis thread hook: before a data package is
// started, and after its result has been collected.
enum class ThreadHookPhase : uint8_t { kSTARTING = 0, kCOLLECTED = 1 };

class TQACC_API CImage2DAnalyzer {
 public:
  // The unit of work of an analysis: a piece of the analysed image with its output image,
  // work buffer and property set (parameters in, results out).
  struct DataPackage {
    uint64_t szIndex = 0;  // sequence number within the analysis request
    CImage2D imgInput;     // its pixel type selects the handler
    CImage2D imgOutput;
    tqcore::CBuffer buffer;
    tqcore::CProperties properties;
  };

  // One entry per pixel type, indexed by the PixelType code (UNDEF 0 to HSI 21).
  static constexpr size_t kHANDLER_COUNT = 22;

  using Handler = std::function<tqcore::CExpected<bool>(DataPackage&)>;
  // Fills the positions of the tiles to analyse.
  using TileSelector = std::function<tqcore::CExpected<bool>(CImage2DModel&, std::vector<tqmath::Vec<uint64_t, 2>>&)>;
  // Fills the shapes whose bounding rectangles pick the sub-images to analyse.
  using SubImageSelector = std::function<tqcore::CExpected<bool>(CImage2DModel&, std::vector<CShape>&)>;
  // Receives what an analysis collected: one property set, buffer and output image per package.
  using ResultEmitter = std::function<void(CImage2DModel&, const std::vector<tqcore::CProperties>&,
                                           const std::vector<tqcore::CBuffer>&, const std::vector<CImage2D>&)>;
  // (model, emitter, parameters, value, tile selector, sub-image selector): starts the
  // analysis on the model; the value is the model's analysis request number as a rule.
  using StartUpHandler = std::function<tqcore::CExpected<uint64_t>(
      CImage2DModel&, const ResultEmitter&, const tqcore::CProperties&, uint64_t, const TileSelector&,
      const SubImageSelector&)>;
  // (model, phase, input, properties, buffer, output) of one package.
  using ThreadHook = std::function<void(CImage2DModel&, ThreadHookPhase, CImage2D&, const tqcore::CProperties&,
                                        const tqcore::CBuffer&, CImage2D&)>;

  // Name and id empty, every function empty.
  CImage2DAnalyzer();
  CImage2DAnalyzer(const CImage2DAnalyzer& other);
  // The source is left without state; it can then only be destroyed.
  CImage2DAnalyzer(CImage2DAnalyzer&& other);
  CImage2DAnalyzer& operator=(const CImage2DAnalyzer& other);
  CImage2DAnalyzer& operator=(CImage2DAnalyzer&& other);
  ~CImage2DAnalyzer();

  const char* name() const;
  std::string id() const;
  StartUpHandler startUpHandler() const;
  ThreadHook threadHook() const;
  // The handler for a pixel type (empty when none is set); a code above 21 is a bug report.
  Handler handlerForImageType(PixelType type) const;

  // Starts the handler for the input's pixel type on its own thread, with a copy of the
  // package, and returns at once. The future's value is the copy's property set with
  // "thread_id" added and, when the handler failed or is missing, "result" "FAILURE" and
  // "error" (and "imageType" for a missing handler). Images and the buffer of the copy share
  // their memory with the package's.
  std::future<tqcore::CProperties> asyncExecAnalysis(DataPackage& package);

 protected:
  friend class CCSImage2DAnalyzerRegistry;
  friend class CImage2DAnalyzerBuilder;
  void setName(const std::string& name);
  void setID(std::string id);
  // A code of 22 or more is the error "Pixel type is out of range or invalid".
  tqcore::CExpected<bool> setHandlerForImageType(PixelType type, const Handler& handler);
  void setStartUpHandler(const StartUpHandler& handler);
  void setThreadHook(const ThreadHook& hook);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
