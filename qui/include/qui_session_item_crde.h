#pragma once
// Factories of session-item types (one per type, owned and registered by a plug-in) and the
// one operation that creates and registers an item.
#include "core_expected.h"
#include "core_properties.h"
#include "qui_export.h"

namespace tqqui {

class CSessionItem;

class TQQUI_API CSessionItemFactory {
 public:
  virtual ~CSessionItemFactory();
  // The type name this factory makes, for example "SessionItemContainer".
  virtual const char* type() = 0;
  // A new item of that type, or null when it cannot be made.
  virtual CSessionItem* create(const tqcore::CProperties& properties) = 0;
  // Frees an item that this factory made.
  virtual void destroy(CSessionItem* item) = 0;
};

class TQQUI_API CSessionItemCreator {
 public:
  // Makes an item of a registered type, gives it the next id and registers it; the caller
  // places it in the session. Errors: "Type not found", "Factory returned NULL" and the
  // registry's own.
  static tqcore::CExpected<unsigned> Create(const char* type, const tqcore::CProperties& properties);

  CSessionItemCreator& operator=(const CSessionItemCreator&) { return *this; }
};

}  // namespace tqqui
