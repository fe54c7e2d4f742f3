#include "acc_layer_model.h"

#include <new>

#include "acc_impl_check.h"
#include "core_abort.h"
#include "core_registry_inlines.h"
#include "core_trace.h"

TQ_TRACE_MODULE("acc_layer_model");

namespace tqacc {

struct CLayerModel::Impl {
  uint64_t m_idLast = 0;
  tqcore::CRegistry<CShape> m_regShapes;
  std::string m_strName;
};

CLayerModel::CLayerModel() : m_pImpl(new (std::nothrow) Impl) {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::CLayerModel");
  TQ_BUG_IF(nullptr == m_pImpl, "Could not allocate IMPL");
}

CLayerModel::~CLayerModel() {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::~CLayerModel");
  if (m_pImpl == nullptr) return;
  clear();
  delete m_pImpl;
}

std::string CLayerModel::name() const {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::name");
  TQACC_NEEDS_IMPL(std::string());
  return m_pImpl->m_strName;
}
void CLayerModel::setName(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::setName");
  TQACC_NEEDS_IMPL();
  m_pImpl->m_strName = name;
}
uint64_t CLayerModel::count() const {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::count");
  TQACC_NEEDS_IMPL(0);
  return m_pImpl->m_regShapes.count();
}

tqcore::CExpected<CShape*> CLayerModel::shapeCreate(const std::string& name) {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::shapeCreate");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  CShape* shape = new (std::nothrow) CShape;
  if (shape == nullptr) return TQ_ERROR("Could not allocate shape");
  shape->setID(++m_pImpl->m_idLast);
  shape->setName(name);
  auto exp = m_pImpl->m_regShapes.itemAdd(shape);
  if (exp.isError()) {
    delete shape;
    return exp.error();
  }
  return shape;
}

tqcore::CExpected<bool> CLayerModel::shapeDestroy(const uint64_t& id) {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::shapeDestroy");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  auto& shapes = m_pImpl->m_regShapes;
  if (!shapes.contains(id)) return TQ_ERROR("Item not here");
  CShape* pShape = shapes.item(id);
  if (nullptr == pShape) {
    TQ_BUG("nullptr == pShape", "Pointer to item is NULL");
    return TQ_ERROR("Pointer to item is NULL");
  }
  auto exp = shapes.itemRemove(id);
  if (exp.isError()) return exp.error();
  delete pShape;
  return true;
}

tqcore::CExpected<CShape*> CLayerModel::shapeGet(const uint64_t& id) {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::shapeGet");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  CShape* shape = m_pImpl->m_regShapes.item(id);
  if (shape == nullptr) return TQ_ERROR("Shape not in registry");
  return shape;
}
tqcore::CExpected<const CShape*> CLayerModel::shapeGet(const uint64_t& id) const {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::shapeGet");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  const CShape* shape = m_pImpl->m_regShapes.item(id);
  if (shape == nullptr) return TQ_ERROR("Shape not in registry");
  return shape;
}
tqcore::CExpected<CShape*> CLayerModel::shapeGet(const std::string&) {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::shapeGet");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  return TQ_ERROR("Not implemented yet");
}
tqcore::CExpected<const CShape*> CLayerModel::shapeGet(const std::string&) const {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::shapeGet");
  TQACC_NEEDS_IMPL(TQ_ERROR("Implementation is NULL"));
  return TQ_ERROR("Not implemented yet");
}

#define TQ_LAYER_SHAPE_FLAG(Setter, ShapeSetter)                   \
  void CLayerModel::Setter(const uint64_t& id, bool value) {       \
    TQ_TRACE_SCOPE("tqacc::CLayerModel::" #Setter);                \
    TQACC_NEEDS_IMPL();                                         \
    auto exp = shapeGet(id);                                       \
    if (exp.isError()) {                                           \
      (void)exp.error(); /* an unknown id does nothing */          \
      return;                                                      \
    }                                                              \
    exp.get()->ShapeSetter(value);                                 \
  }
TQ_LAYER_SHAPE_FLAG(shapeSetEnabled, setEnabled)
TQ_LAYER_SHAPE_FLAG(shapeSetSelectable, setSelectable)
TQ_LAYER_SHAPE_FLAG(shapeSetSelected, setSelected)
TQ_LAYER_SHAPE_FLAG(shapeSetVisible, setVisible)
#undef TQ_LAYER_SHAPE_FLAG

bool CLayerModel::enumerate(const std::function<bool(CShape*)>& callback) {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::enumerate");
  TQACC_NEEDS_IMPL(false);
  if (!callback) return false;
  const auto& shapes = m_pImpl->m_regShapes;
  return shapes.enumerate([&](const uint64_t& id) { return callback(shapes.item(id)); });
}

void CLayerModel::shapesAt(std::vector<CShape*>&, const tqmath::Vec<float, 3>&) const {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::shapesAt");
  TQACC_NEEDS_IMPL();
}

void CLayerModel::clear() {
  TQ_TRACE_SCOPE("tqacc::CLayerModel::clear");
  TQACC_NEEDS_IMPL();
  // Ids first: destroying while the registry is walked would invalidate the walk.
  std::vector<uint64_t> ids;
  ids.reserve(m_pImpl->m_regShapes.count());
  m_pImpl->m_regShapes.enumerate([&](const uint64_t& id) {
    ids.push_back(id);
    return true;
  });
  for (const uint64_t id : ids) {
    auto exp = shapeDestroy(id);
    if (exp.isError()) (void)exp.error();
  }
}

}  // namespace tqacc
