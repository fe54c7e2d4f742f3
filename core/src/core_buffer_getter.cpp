#include "core_buffer_getter.h"

namespace tqcore {

namespace {
template <typename... T>
void RegisterGetters() {
  (CTypes::RegisterBufferGetter(GetTypeNameHelper<T>::GetTypeName(), new CScalarBufferGetter<T>()), ...);
}
}  // namespace

void RegisterCoreBufferGetters() {
  RegisterGetters<bool, int8_t, uint8_t, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, float, double,
                  std::string>();
}

}  // namespace tqcore
