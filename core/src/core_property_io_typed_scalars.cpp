// The typed getters and setters of the core's scalars, compiled once here (their scopes and
// errors belong to the "core_property_io" module; see the extern declarations in core_property_io.h).
#include "core_buffer.h"
#include "core_properties.h"
#include "core_property_io.h"

namespace tqcore {

#define TQ_CORE_TYPED_ACCESS(T)                  \
  template class CPropertyGetter<T>; \
  template class CPropertySetter<T>;
TQ_CORE_TYPED_ACCESS_SCALARS(TQ_CORE_TYPED_ACCESS)
#undef TQ_CORE_TYPED_ACCESS

}  // namespace tqcore
