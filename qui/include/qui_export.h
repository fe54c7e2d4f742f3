#pragma once
// Export macro of the Qt UI kit: the library builds with hidden visibility, so everything
// other libraries use is marked explicitly.
#define TQQUI_API __attribute__((visibility("default")))
