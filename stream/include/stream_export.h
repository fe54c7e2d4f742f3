#pragma once
// Export macro of the dataflow-graph library: the library builds with hidden visibility, so
// everything other libraries and plug-ins use is marked explicitly.
#define TQSTREAM_API __attribute__((visibility("default")))
