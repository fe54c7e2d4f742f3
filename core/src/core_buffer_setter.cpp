#include "core_buffer_setter.h"

namespace tqcore {

namespace {
template <typename... T>
void RegisterSetters() {
  (CTypes::RegisterBufferSetter(GetTypeNameHelper<T>::GetTypeName(), new CScalarBufferSetter<T>()), ...);
}
template <typename... T>
void RegisterVectorSetters() {
  (CTypes::RegisterBufferSetter(GetTypeNameHelper<std::vector<T>>::GetTypeName(), new CVectorBufferSetter<T>()),
   ...);
}
}  // namespace

void RegisterCoreBufferSetters() {
  RegisterSetters<bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double,
                  std::string>();
  RegisterVectorSetters<int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double,
                        std::string>();
}

}  // namespace tqcore
