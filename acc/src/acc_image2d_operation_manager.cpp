#include "acc_image2d_operation_manager.h"

#include <new>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_console.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_image2d_operation_manager");

namespace tqacc {

void CImage2DModelReceptor::setImageModel(CImage2DModel* model) {
  m_pModel = model;
  onSetImageModel();
}

void CImage2DModelReceptor::setImageModelScope(CImage2DModel::Scope scope) {
  m_scope = scope;
  onSetImageModelScope();
}

struct CI2DOperationManager::Impl {
  explicit Impl(const char* name, CImage2DModelReceptor* receptor) : strName(name), selector(receptor) {}
  std::string strName;
  CI2DOperationSelector selector;
};

CI2DOperationManager::CI2DOperationManager(const char* name) : m_pImpl(nullptr) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationManager::CI2DOperationManager");
  // A manager without a name still gets its selector: the target operations hand it out.
  if (nullptr == name) TQ_BUG("nullptr == pStrN", "Name cannot be NULL");
  m_pImpl = new (std::nothrow) Impl(nullptr == name ? "" : name, this);
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CI2DOperationManager::~CI2DOperationManager() { delete m_pImpl; }

const char* CI2DOperationManager::name() const {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationManager::name");
  TQACC_NEEDS_IMPL("");
  return m_pImpl->strName.c_str();
}

CI2DOperationSelector& CI2DOperationManager::forImage(const CImage2D& image) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationManager::forImage");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
  m_pImpl->selector.setImage(image);
  m_pImpl->selector.setMode(CI2DOperationSelector::kMODE_IMAGE);
  return m_pImpl->selector;
}

CI2DOperationSelector& CI2DOperationManager::forImageFile(const std::string& path) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationManager::forImageFile");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
  tqcore::CConsole::GetInstance().perr("[OPERATIONMANAGER]: FOR IMAGE FILE \"%s\"...", path.c_str());
  m_pImpl->selector.setImage(path);
  m_pImpl->selector.setMode(CI2DOperationSelector::kMODE_IMAGE);
  return m_pImpl->selector;
}

CI2DOperationSelector& CI2DOperationManager::forAllTiles() {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationManager::forAllTiles");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
  CI2DOperationSelector& selector = m_pImpl->selector;
  selector.setModel(imageModel());
  selector.setSubImageSelector(nullptr);
  selector.setTileSelector(nullptr);
  selector.setMode(CI2DOperationSelector::kMODE_ALL_TILES);
  return selector;
}

CI2DOperationSelector& CI2DOperationManager::forTilesSelectedBy(const CI2DOperationSelector::TileSelectorFn& tiles) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationManager::forTilesSelectedBy");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
  CI2DOperationSelector& selector = m_pImpl->selector;
  selector.setModel(imageModel());
  selector.setTileSelector(tiles);
  selector.setMode(CI2DOperationSelector::kMODE_SELECTED_TILES);
  return selector;
}

CI2DOperationSelector& CI2DOperationManager::forSubImagesSelectedBy(
    const CI2DOperationSelector::SubImageSelectorFn& shapes) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationManager::forSubImagesSelectedBy");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
  CI2DOperationSelector& selector = m_pImpl->selector;
  selector.setModel(imageModel());
  selector.setSubImageSelector(shapes);
  selector.setMode(CI2DOperationSelector::kMODE_SELECTED_SUB_IMAGES);
  return selector;
}

CI2DOperationSelector& CI2DOperationManager::forManagedImage() {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationManager::forManagedImage");
  if (nullptr == m_pImpl) TQ_BUG("nullptr == m_pImpl", "Implementation is NULL");
  CI2DOperationSelector& selector = m_pImpl->selector;
  selector.setModel(imageModel());
  selector.setMode(CI2DOperationSelector::kMODE_MANAGED_IMAGE);
  return selector;
}

void CI2DOperationManager::monitor(uint64_t pause) {
  TQ_TRACE_SCOPE("tqacc::CI2DOperationManager::monitor");
  TQACC_NEEDS_IMPL();
  m_pImpl->selector.monitor(pause);
}

}  // namespace tqacc
