#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "core_error.h"
#include "core_memory.h"
#include "core_trace.h"
#include "tq_test.h"

TQ_TRACE_MODULE("core_memory_test");

namespace {

using tqcore::CMemory;

std::string HeaderBytes(void* p) {
  const unsigned char* h = static_cast<const unsigned char*>(p) - 8;
  std::string out;
  char cell[4];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(cell, sizeof(cell), i ? " %02x" : "%02x", h[i]);
    out += cell;
  }
  return out;
}

void* GetOrFail(uint64_t size, uint32_t alignment) {
  TQ_TRACE_SCOPE("core_memory_test::GetOrFail");
  tqcore::CExpected<void*> exp = CMemory::Get(size, alignment, ___ct, __LINE__);
  if (exp.isError()) {
    ADD_FAILURE() << exp.error().message();
    return nullptr;
  }
  return exp.get();
}

TEST(CMemory, HeadersOfPlainAndAlignedBlocks) {
  struct Case {
    uint32_t alignment;
    const char* header;
  } cases[] = {
      {0, "41 4c 47 4e 00 00 00 00"},  {2, "41 4c 47 4e 02 00 00 00"},   {16, "41 4c 47 4e 10 00 00 00"},
      {64, "41 4c 47 4e 40 00 00 00"}, {256, "41 4c 47 4e 00 01 00 00"},
  };
  for (const auto& c : cases) {
    void* p = GetOrFail(16, c.alignment);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(c.header, HeaderBytes(p)) << c.alignment;
    if (c.alignment) {
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % c.alignment) << c.alignment;
    }
    std::memset(p, 0xAB, 16);
    CMemory::Put(p);
  }
}

TEST(CMemory, GetAndResizeErrors) {
  TQ_TRACE_SCOPE("core_memory_test::GetAndResizeErrors");
  struct Case {
    uint64_t size;
    uint32_t alignment;
    const char* message;
  } cases[] = {
      {0, 0, "Cannot request a 0 sized memory block from heap"},
      {0, 64, "Cannot request a 0 sized memory block from heap"},
      {16, 3, "Could not allocate aligned memory"},
      {16, 512, "Could not allocate aligned memory"},
      {UINT64_MAX, 0, "Could not allocate memory"},
      {UINT64_MAX - 4, 64, "Could not allocate aligned memory"},
  };
  for (const auto& c : cases) {
    tqcore::CExpected<void*> exp = CMemory::Get(c.size, c.alignment, ___ct, __LINE__);
    ASSERT_TRUE(exp.isError());
    EXPECT_STREQ(c.message, exp.error().messageOnly());
  }

  void* p = GetOrFail(16, 0);
  tqcore::CExpected<void*> zero = CMemory::Resize(p, 0, ___ct, __LINE__);
  ASSERT_TRUE(zero.isError());
  EXPECT_STREQ("Cannot request a 0 sized memory block from heap", zero.error().messageOnly());
  CMemory::Put(p);

  // A block that CMemory did not make is refused with an error, and left alone.
  alignas(16) unsigned char foreign[32] = {};
  tqcore::CExpected<void*> bad = CMemory::Resize(foreign + 8, 64, ___ct, __LINE__);
  ASSERT_TRUE(bad.isError());
  EXPECT_STREQ("Memory block has no header", bad.error().messageOnly());
  EXPECT_NO_REPORT(CMemory::Put(foreign + 8));
}

TEST(CMemory, ResizeKeepsContentAndHeader) {
  TQ_TRACE_SCOPE("core_memory_test::ResizeKeepsContentAndHeader");
  for (uint32_t alignment : {0u, 64u}) {
    unsigned char* p = static_cast<unsigned char*>(GetOrFail(16, alignment));
    ASSERT_NE(nullptr, p);
    for (int i = 0; i < 16; ++i) p[i] = static_cast<unsigned char>(i + 1);
    tqcore::CExpected<void*> grown = CMemory::Resize(p, 4096, ___ct, __LINE__);
    ASSERT_FALSE(grown.isError());
    unsigned char* q = static_cast<unsigned char*>(grown.get());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(i + 1, q[i]);
    std::memset(q + 16, 0, 4096 - 16);
    EXPECT_EQ(alignment ? "41 4c 47 4e 40 00 00 00" : "41 4c 47 4e 00 00 00 00", HeaderBytes(q));
    if (alignment) {
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(q) % alignment);
    }
    tqcore::CExpected<void*> shrunk = CMemory::Resize(q, 8, ___ct, __LINE__);
    ASSERT_FALSE(shrunk.isError());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(i + 1, static_cast<unsigned char*>(shrunk.get())[i]);
    CMemory::Put(shrunk.get());
  }
}

TEST(CMemory, RawHelpersAndMisuse) {
  unsigned char src[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  unsigned char dst[10] = {};
  CMemory::Copy(dst, 4, src, 10);
  EXPECT_EQ(0, std::memcmp(dst, src, 4));
  EXPECT_EQ(0, dst[4]);
  CMemory::Move(src + 2, 8, src, 8);
  EXPECT_EQ(1, src[2]);
  EXPECT_EQ(8, src[9]);
  CMemory::PSet(dst, 0x7F, 10);
  EXPECT_EQ(0x7F, dst[9]);
  CMemory::Zero(dst, 10);
  EXPECT_EQ(0, dst[9]);
  EXPECT_TRUE(CMemory::HaveSameContent("abc", 3, "abc", 3));
  EXPECT_FALSE(CMemory::HaveSameContent("abc", 3, "abcd", 4));
  EXPECT_FALSE(CMemory::HaveSameContent("abc", 3, "abd", 3));

  struct Case {
    std::function<void()> call;
    const char* message;
    const char* condition;
  } cases[] = {
      {[&] { CMemory::Copy(nullptr, 4, src, 4); }, "Destination pointer shall not be NULL", "nullptr == pDst"},
      {[&] { CMemory::Copy(dst, 4, nullptr, 4); }, "Source pointer shall not be NULL", "nullptr == pSrc"},
      {[&] { CMemory::Move(dst, 0, src, 4); }, "Destination size shall not be 0", "0 == szDstSize"},
      {[&] { CMemory::Move(dst, 4, src, 0); }, "Source count shall not be 0", "0 == szSrcCount"},
      {[&] { CMemory::Zero(nullptr, 4); }, "Destination pointer shall not be NULL", "nullptr == pDst"},
      {[&] { CMemory::PSet(dst, 1, 0); }, "Destination size shall not be 0", "0 == szDstSize"},
      {[&] { CMemory::HaveSameContent(nullptr, 1, src, 1); }, "Pointer to A memory area is NULL", "nullptr == pA"},
      {[&] { CMemory::HaveSameContent(src, 1, src, 0); }, "Size of B memory area is 0", "0 == szB"},
      {[&] { CMemory::Put(nullptr); }, "Cannot free a nullptr", "nullptr == pAddr"},
      {[&] { tq_track_new(0, 1); }, "", "exp.isError()"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no report: " << c.message;
    } catch (const tqtest::CReportException& e) {
      if (*c.message) {
        EXPECT_EQ(c.message, e.report.message);
      }
      EXPECT_EQ(c.condition, e.report.condition);
    }
  }
  EXPECT_NE(std::string::npos, tqtest::Reports().back().message.find(
                                   "E=Cannot request a 0 sized memory block from heap"));
}

TEST(CMemory, TrackFunctionsAndByteOrder) {
  void* p = tq_track_new_aligned(100, 32, 0);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 32);
  tq_track_free_size_aligned(p, 100, 32, 0);
  p = tq_track_new_nothrow(10, 0);
  ASSERT_NE(nullptr, p);
  tq_track_free(p, 0);

  EXPECT_EQ(0x3412, tqcore::U16SwapBytes(0x1234));
  EXPECT_EQ(0x04030201u, tqcore::U32Host2NetBO(0x01020304u));
  EXPECT_EQ(0x01020304u, tqcore::U32Net2HostBO(0x04030201u));
  EXPECT_EQ(0x0807060504030201ull, tqcore::U64SwapBytes(0x0102030405060708ull));
  EXPECT_EQ(0x0102030405060708ull, tqcore::U64Net2HostBO(tqcore::U64Host2NetBO(0x0102030405060708ull)));

  // Writes nothing at all.
  char text[16] = {};
  FILE* f = fmemopen(text, sizeof(text), "w");
  ASSERT_NE(nullptr, f);
  CMemory::DumpMemoryReport(f);
  EXPECT_EQ(0, std::ftell(f));
  std::fclose(f);
}

}  // namespace
