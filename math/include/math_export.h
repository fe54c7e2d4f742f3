#pragma once
// Export macro of the math library: the library builds with hidden visibility, so
// everything other libraries use is marked explicitly.
#define TQMATH_API __attribute__((visibility("default")))
