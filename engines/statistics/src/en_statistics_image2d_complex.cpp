// Complex handlers of "STATS": CPF32, CPF64 and CPI16 (modulus, real and imaginary parts).
#include "en_statistics_scan.h"

namespace tq_en_statistics {

Result CImage2DHandlers::CPF32(Package& package) { return ScanComplex<tqacc::SPixelComplexF32>(package); }
Result CImage2DHandlers::CPF64(Package& package) { return ScanComplex<tqacc::SPixelComplexF64>(package); }
Result CImage2DHandlers::CPI16(Package& package) { return ScanComplex<tqacc::SPixelComplexI16>(package); }

}  // namespace tq_en_statistics
