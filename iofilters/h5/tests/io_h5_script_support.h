#pragma once
// The scripted writer driven against the HDF5 plug-in: loading a text and stepping it to its
// end, with h5py as the oracle.
#include <string>

#include "acc_hd_scriptable_writer.h"
#include "core_buffer_heap.h"
#include "core_properties.h"
#include "io_h5_support.h"

namespace tqioh5test {

// Runs a whole script (a fresh writer); the first error's text, or "" when it ran to its end.
inline std::string RunScript(const std::string& text, const tqcore::CProperties* parameters = nullptr,
                             tqacc::CHDScriptableWriter* writer = nullptr) {
  tqacc::CHDScriptableWriter own;
  tqacc::CHDScriptableWriter& script = writer != nullptr ? *writer : own;
  if (parameters != nullptr) script.setParameters(*parameters);
  tqcore::CHeapBuffer buffer =
      tqcore::CHeapBuffer::FromData(text.data(), text.size(), 0, tqcore::CCoreTrace::Empty(), 0);
  auto loaded = script.load(buffer);
  if (loaded.isError()) return loaded.error().messageOnly();
  for (int guard = 0; !script.isTerminated() && guard < 10000000; ++guard) {
    auto step = script.executeOneStep();
    if (step.isError()) return step.error().messageOnly();
  }
  return std::string();
}

}  // namespace tqioh5test
