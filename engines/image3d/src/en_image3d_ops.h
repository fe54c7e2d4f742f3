#pragma once
// Private declarations of the image-3D engine: the registrars and removers that the entry
// points call, the operations' bodies and the keyword handlers.
#include <cstdint>
#include <utility>

#include "core_script_abstract.h"
#include "en_image3d.h"

namespace tq_en_image3d {

void fastlet_dump_image3d();
void fastlet_spectralget();
void fastlet_extractband();
void remove_fastlet_dump_image3d();
void remove_fastlet_spectralget();
void remove_fastlet_extractband();

Result SpectralGet(const tqacc::CImage2D& input, tqacc::CImage2D& output, uint64_t x, uint64_t y);
Result LYNExtractBand(const tqacc::CImage2D& input, tqacc::CImage2D& output, uint64_t band);
void DumpImage3D(const tqacc::CImage3D& stack, tqcore::CProperties& properties);

// Marks a result whose failure changes nothing as inspected.
inline void Ignore(tqcore::CExpected<bool>&& result) {
  if (result.isError()) (void)result.error();
}

tqcore::CExpected<bool> KeywordSpectralGet(tqcore::CAbstractScript::Item& item);
tqcore::CExpected<bool> KeywordExtractBand(tqcore::CAbstractScript::Item& item);

}  // namespace tq_en_image3d
