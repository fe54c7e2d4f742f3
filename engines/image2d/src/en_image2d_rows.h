#pragma once
// The one registration mechanism of the image-2D engine: a module lists its operations as rows
// {name, body} and its registrar and remover run them through AddRows / RemoveRows. Bodies are
// plain functions (they capture nothing); the registry stores each as a std::function of the
// body's own signature, so callers look it up with exactly that signature.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

#include "acc_service_registry_fastlet.h"
#include "core_trace.h"

namespace tq_en_image2d {

// Owner module of every operation of the plug-in.
inline constexpr const char* kOWNER = "en_image2d";

template <typename Sig>
struct SRow {
  const char* name;
  Sig* body;
};

template <typename R, typename... A>
constexpr SRow<R(A...)> Row(const char* name, R (*body)(A...)) {
  return {name, body};
}

tqacc::CCSFastletRegistry& FastletRegistry();
// Reports a refused addition as the bug "expFAdd.isError()" in the registrar's name.
void ReportRefusedAddition(const tqcore::CCoreTrace& registrar, const tqcore::CError& error);
// Removes each present name; a failed removal is dropped, or logged "%s E=%s" with failedCall
// at error level when failedCall is set.
void RemoveNames(const tqcore::CCoreTrace& remover, std::initializer_list<const char*> names,
                 const char* failedCall = nullptr);

// A name that is present keeps its entry: nothing is added and nothing is reported.
template <typename Sig>
void AddRow(const tqcore::CCoreTrace& registrar, tqacc::CCSFastletRegistry& fsr, const SRow<Sig>& row) {
  if (fsr.contains(row.name)) return;
  tqcore::CExpected<bool> expFAdd = fsr.fastletAdd<std::function<Sig>>(row.name, std::function<Sig>(row.body), kOWNER);
  if (expFAdd.isError()) ReportRefusedAddition(registrar, expFAdd.error());
}

template <typename... Sigs>
void AddRows(const tqcore::CCoreTrace& registrar, const SRow<Sigs>&... rows) {
  [[maybe_unused]] tqacc::CCSFastletRegistry& fsr = FastletRegistry();
  (AddRow(registrar, fsr, rows), ...);
}

template <typename... Sigs>
void RemoveRows(const tqcore::CCoreTrace& remover, const SRow<Sigs>&... rows) {
  RemoveNames(remover, {rows.name...});
}

}  // namespace tq_en_image2d

// The registrar tq_en_image2d::fastlet_<x> and the remover tq_en_image2d::remove_fastlet_<x> of
// one row, over the rows given (none while the row's operations are not built); the module's
// trace module (___cm) must be in scope.
#define TQ_EN_IMAGE2D_REGISTRAR(x, ...)                          \
  void fastlet_##x() {                                           \
    TQ_TRACE_SCOPE("tq_en_image2d::fastlet_" #x);                \
    ::tq_en_image2d::AddRows(___ct __VA_OPT__(, ) __VA_ARGS__);  \
  }
#define TQ_EN_IMAGE2D_REMOVER(x, ...)                            \
  void remove_fastlet_##x() {                                    \
    TQ_TRACE_SCOPE("tq_en_image2d::remove_fastlet_" #x);         \
    ::tq_en_image2d::RemoveRows(___ct __VA_OPT__(, ) __VA_ARGS__); \
  }
#define TQ_EN_IMAGE2D_ROW(x, ...)              \
  TQ_EN_IMAGE2D_REGISTRAR(x, __VA_ARGS__)      \
  TQ_EN_IMAGE2D_REMOVER(x, __VA_ARGS__)
