#pragma once
// The parser facades answer a NIL buffer and a NIL reader with the same two errors.
#include <gtest/gtest.h>

#include "core_buffer.h"
#include "core_buffer_reader.h"

namespace tqtest {

template <typename Parser>
void ExpectNilInputsRefused(Parser& parser) {
  auto nil = parser.parse(tqcore::CBuffer::NIL());
  ASSERT_TRUE(nil.isError());
  EXPECT_STREQ("Input buffer is NIL", nil.error().messageOnly());
  tqcore::CUnsafeBufferReader reader;
  auto nilReader = parser.parse(reader);
  ASSERT_TRUE(nilReader.isError());
  EXPECT_STREQ("Input reader is NIL", nilReader.error().messageOnly());
}

}  // namespace tqtest
