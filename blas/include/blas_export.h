#pragma once
// Export macro of the numeric library: the library builds with hidden visibility, so everything
// its users reach is marked explicitly.
#define TQBLAS_API __attribute__((visibility("default")))
