#pragma once
// Export macro of the core library: the library builds with hidden visibility, so
// everything other libraries use is marked explicitly.
#if defined(TQ_BUILDING_TQCORE_API)
#define TQCORE_API __attribute__((visibility("default")))
#else
#define TQCORE_API __attribute__((visibility("default")))
#endif
