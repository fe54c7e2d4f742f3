#pragma once
// Export macro of the advanced acceleration library (hidden visibility otherwise).
#define TQACCADV_API __attribute__((visibility("default")))
