#pragma once
// Export macro of the acceleration library: the library builds with hidden visibility, so
// everything other libraries use is marked explicitly.
#define TQACC_API __attribute__((visibility("default")))
