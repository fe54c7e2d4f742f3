#pragma once
// tqacc::CI2DOperationManager: how engines, viewers and the image utility run a registered
// image analyzer over an image, an image file, or the tiles, selected tiles, shape sub-images
// or managed image of an image model, and get the results in a completion callback. Each
// target operation reconfigures the manager's single selector and returns it; the caller
// schedules on it, sets its callbacks, calls run() and then polls the manager's monitor()
// until the completion callback has run. tqacc::CI2DOperationTrigger does the same for one
// analyzer and one image in one call.
//
// One thread (the one that calls run() and monitor()) uses a manager, its selector and a
// trigger; they take no locks. The analyzer must stay registered until its analysis ended.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_image2d.h"
#include "acc_image2d_analyzer.h"
#include "acc_image2d_model.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tqacc {

class CImage2DAsyncResult;
class CI2DOperationManager;

// Base of the objects attached to an image model. Copies copy the model pointer and the scope
// without notification; destruction does not detach.
class TQACC_API CImage2DModelReceptor {
 public:
  CImage2DModelReceptor() = default;
  CImage2DModelReceptor(const CImage2DModelReceptor&) = default;
  CImage2DModelReceptor(CImage2DModelReceptor&&) = default;
  CImage2DModelReceptor& operator=(const CImage2DModelReceptor&) = default;
  CImage2DModelReceptor& operator=(CImage2DModelReceptor&&) = default;
  virtual ~CImage2DModelReceptor() = default;

  CImage2DModel* imageModel() const { return m_pModel; }
  // Stores the model, then notifies.
  void setImageModel(CImage2DModel* model);
  CImage2DModel::Scope imageModelScope() const { return m_scope; }
  void setImageModelScope(CImage2DModel::Scope scope);

 protected:
  virtual void onSetImageModel() = 0;
  virtual void onSetImageModelScope() = 0;

 private:
  CImage2DModel* m_pModel = nullptr;
  CImage2DModel::Scope m_scope = CImage2DModel::kSCOPE_DEFAULT;
};

class TQACC_API CI2DOperationSelector {
 public:
  enum Mode : uint32_t {
    kMODE_IMAGE = 0,                // the embedded model, loaded with the file or the image
    kMODE_ALL_TILES = 1,            // the receptor's model from here on
    kMODE_SELECTED_TILES = 2,
    kMODE_MANAGED_IMAGE = 3,
    kMODE_SELECTED_SUB_IMAGES = 4,
  };
  using CompletionFn = std::function<void(const CImage2DAsyncResult&)>;
  using ThreadFn = CImage2DAnalyzer::ThreadHook;
  using SetupFn = std::function<tqcore::CExpected<bool>(CImage2DModel&, tqcore::CProperties&, CImage2D&)>;
  using TileSelectorFn = CImage2DAnalyzer::TileSelector;
  using SubImageSelectorFn = CImage2DAnalyzer::SubImageSelector;

  ~CI2DOperationSelector();
  CI2DOperationSelector(const CI2DOperationSelector&) = delete;
  CI2DOperationSelector& operator=(const CI2DOperationSelector&) = delete;

  // The value reaches the analyzer's start-up handler (as a rule the byte size of each data
  // package's buffer, 0 for the model's default). The schedule is never emptied.
  CI2DOperationSelector& scheduleAnalyzer(const char* name, const tqcore::CProperties& parameters, uint64_t value);
  // Kept but never executed: a run only announces it.
  CI2DOperationSelector& scheduleAlgorithm(const char* name, const tqcore::CProperties& parameters,
                                           const SetupFn& setup);
  CI2DOperationSelector& onCompletion(const CompletionFn& completion);
  CI2DOperationSelector& onEachThread(const ThreadFn& callback);
  // Starts the last scheduled analyzer on the target; the start-up handler's value (the
  // model's analysis request number as a rule) or the first error.
  tqcore::CExpected<uint64_t> run();

 private:
  friend class CI2DOperationManager;
  explicit CI2DOperationSelector(CImage2DModelReceptor* receptor);
  void setImage(const std::string& fileName);
  void setImage(const CImage2D& image);
  void setMode(Mode mode);
  void setModel(CImage2DModel* model);
  void setSubImageSelector(const SubImageSelectorFn& selector);
  void setTileSelector(const TileSelectorFn& selector);
  void monitor(uint64_t pause);

  struct Impl;
  Impl* m_pImpl;
};

class TQACC_API CI2DOperationManager : public CImage2DModelReceptor {
 public:
  explicit CI2DOperationManager(const char* name = "OM-DEFAULT");
  ~CI2DOperationManager() override;
  CI2DOperationManager(const CI2DOperationManager&) = delete;
  CI2DOperationManager& operator=(const CI2DOperationManager&) = delete;

  const char* name() const;
  CI2DOperationSelector& forImage(const CImage2D& image);
  // The file stays the target of image mode for the manager's whole life.
  CI2DOperationSelector& forImageFile(const std::string& path);
  CI2DOperationSelector& forAllTiles();
  CI2DOperationSelector& forTilesSelectedBy(const CI2DOperationSelector::TileSelectorFn& selector);
  CI2DOperationSelector& forSubImagesSelectedBy(const CI2DOperationSelector::SubImageSelectorFn& selector);
  CI2DOperationSelector& forManagedImage();
  // One step of the target model's work, then a pause of the given microseconds.
  void monitor(uint64_t pause);

 protected:
  void onSetImageModel() override {}
  void onSetImageModelScope() override {}

 private:
  struct Impl;
  Impl* m_pImpl;
};

// Runs one analyzer over one image through a manager that it refers to and never owns.
class TQACC_API CI2DOperationTrigger {
 public:
  CI2DOperationTrigger();
  CI2DOperationTrigger(const CI2DOperationTrigger& other);
  CI2DOperationTrigger(CI2DOperationTrigger&& other) noexcept;
  CI2DOperationTrigger& operator=(const CI2DOperationTrigger& other);
  CI2DOperationTrigger& operator=(CI2DOperationTrigger&& other);
  ~CI2DOperationTrigger();

  void setOperationManager(CI2DOperationManager* manager);
  CI2DOperationManager* operationManager() const;
  // forImage, scheduleAnalyzer(name, parameters, 0), onCompletion and run on the manager;
  // "No operation manager available" without one. The caller then polls the manager.
  tqcore::CExpected<uint64_t> schedule(const char* analyzerName, const CImage2D& image,
                                       const tqcore::CProperties& parameters,
                                       const CI2DOperationSelector::CompletionFn& completion);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
