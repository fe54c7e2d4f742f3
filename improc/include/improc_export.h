#pragma once
// Export macro of the image-processing library: the library builds with hidden visibility, so
// everything its users reach is marked explicitly.
#define TQIMPROC_API __attribute__((visibility("default")))
