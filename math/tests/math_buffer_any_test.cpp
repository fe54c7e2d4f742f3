// Float 3-vectors as byte buffers (the form a graph pin carries them in).
#include <cstring>
#include <string>

#include "../../core/tests/support/core_console_capture.h"
#include "core_buffer.h"
#include "core_buffer_reader.h"
#include "math_buffer_any.h"
#include "math_vec_inlines.h"
#include "tq_test.h"

namespace {

using Vec3 = tqmath::Vec<float, 3>;

TEST(MathBufferAny, ColourBecomesItsTwelveBytesAndBack) {
  const Vec3 cases[] = {{0.0f, 0.0f, 0.0f}, {1.0f, -2.5f, 3.0e38f}, {-0.0f, 1e-45f, 0.25f}};
  for (const Vec3& v : cases) {
    SCOPED_TRACE(v.z());
    const tqcore::CHeapBuffer buf = tqcore::CAny2BufferHelper<Vec3>::to(v);
    ASSERT_FALSE(buf.isNIL());
    ASSERT_EQ(12u, buf.countInBytes());
    const tqcore::CUnsafeBufferReader reader(buf);
    EXPECT_EQ(0, std::memcmp(&v, reader.unsafeBytePtrAt(0), 12));
    const Vec3 back = tqcore::CBuffer2AnyHelper<Vec3>::from(buf);
    EXPECT_EQ(0, std::memcmp(&v, &back, sizeof(back)));
  }
}

TEST(MathBufferAny, ContentThatIsNotOneVectorGivesZero) {
  const unsigned char bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  struct Case {
    const char* what;
    tqcore::CBuffer buffer;
  };
  const Case cases[] = {
      {"NIL buffer", tqcore::CBuffer()},
      {"empty", tqcore::CBuffer::AssumeInside(bytes, 16, 0)},
      {"eleven bytes", tqcore::CBuffer::AssumeInside(bytes, 16, 11)},
      {"sixteen bytes", tqcore::CBuffer::AssumeInside(bytes, 16, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tqtest::CCapturingConsole console;
    const Vec3 v = tqcore::CBuffer2AnyHelper<Vec3>::from(c.buffer);
    EXPECT_EQ(0.0f, v.x());
    EXPECT_EQ(0.0f, v.y());
    EXPECT_EQ(0.0f, v.z());
    EXPECT_EQ("E=Size mismatch\n", console.errText);
  }
}

}  // namespace
