#pragma once
// tqacc::CLayerModel: a named layer of shapes over one image view. It creates shapes, numbers
// them (ids from 1, never reused), owns them, finds them by id and walks them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "acc_export.h"
#include "acc_shape.h"
#include "core_expected.h"

namespace tqacc {

class TQACC_API CLayerModel {
 public:
  CLayerModel();
  CLayerModel(const CLayerModel&) = delete;
  CLayerModel& operator=(const CLayerModel&) = delete;
  // Destroys the shapes still in the layer.
  virtual ~CLayerModel();

  std::string name() const;
  void setName(const std::string& name);
  uint64_t count() const;

  // A new shape with the next id and the given name; a refused registration destroys it and
  // still uses up the id.
  tqcore::CExpected<CShape*> shapeCreate(const std::string& name);
  // Error "Item not here" for an id not in the layer.
  tqcore::CExpected<bool> shapeDestroy(const uint64_t& id);
  tqcore::CExpected<CShape*> shapeGet(const uint64_t& id);
  tqcore::CExpected<const CShape*> shapeGet(const uint64_t& id) const;
  // Shapes cannot be found by name: always "Not implemented yet".
  tqcore::CExpected<CShape*> shapeGet(const std::string& name);
  tqcore::CExpected<const CShape*> shapeGet(const std::string& name) const;
  // Unknown ids do nothing.
  void shapeSetEnabled(const uint64_t& id, bool value);
  void shapeSetSelectable(const uint64_t& id, bool value);
  void shapeSetSelected(const uint64_t& id, bool value);
  void shapeSetVisible(const uint64_t& id, bool value);
  // False at once for an empty callback; else false at the first false, true otherwise.
  bool enumerate(const std::function<bool(CShape*)>& callback);
  // The hit test is not implemented: out stays as it was.
  void shapesAt(std::vector<CShape*>& out, const tqmath::Vec<float, 3>& point) const;
  void clear();

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
