#pragma once
// Export macro of the shared-memory library: the library builds with hidden visibility, so
// everything other libraries use is marked explicitly.
#define TQSHM_API __attribute__((visibility("default")))
