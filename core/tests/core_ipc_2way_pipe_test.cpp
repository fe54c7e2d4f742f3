#include <string>
#include <utility>

#include "core_ipc_2way_pipe.h"
#include "core_properties.h"
#include "tq_test.h"

namespace {

using tqcore::CIpc2WayPipe;

// Exposes the protected operations.
struct CTestPipe : CIpc2WayPipe {
  using CIpc2WayPipe::CIpc2WayPipe;
  using CIpc2WayPipe::pop;
  using CIpc2WayPipe::push;
  using CIpc2WayPipe::setNIL;
};

template <typename T>
std::string ErrorOf(tqcore::CExpected<T>&& result) {
  if (!result.isError()) return "<no error>";
  return result.error().messageOnly();
}

TEST(CIpc2WayPipe, EveryOperationAnswersItsFixedResult) {
  CTestPipe nil;
  EXPECT_TRUE(nil.isNIL());
  CTestPipe pipe(16, 4);
  EXPECT_FALSE(pipe.isNIL());
  pipe.setNIL(true);
  EXPECT_TRUE(pipe.isNIL());

  EXPECT_EQ("Not implemented yet", ErrorOf(pipe.create("name")));
  EXPECT_EQ("Not implemented yet", ErrorOf(pipe.attach("name")));
  char arg0[] = "program";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ("Not implemented yet", ErrorOf(CIpc2WayPipe::AcceptPipe(1, argv)));
  EXPECT_EQ("Not implemented yet", ErrorOf(CIpc2WayPipe::GetPipeForProgram({"program", "-x"})));

  EXPECT_FALSE(pipe.canPush());
  EXPECT_FALSE(pipe.canPop());
  EXPECT_FALSE(pipe.isConnected());
  EXPECT_EQ(0u, pipe.itemSize());
  EXPECT_EQ(0u, pipe.size());
  const int item = 3;
  pipe.push(&item, sizeof(item));
  pipe.clear();
  tqcore::CProperties info;
  pipe.askForInfo(info);
  EXPECT_TRUE(info.isEmpty());
  uint64_t size = 77;
  EXPECT_EQ(nullptr, pipe.pop(size));
  EXPECT_EQ(nullptr, static_cast<const CTestPipe&>(pipe).pop(size));
  EXPECT_EQ(77u, size);
}

// Moving is not supported: the new pipe has no implementation, assignment changes nothing.
TEST(CIpc2WayPipe, MovingLeavesAPipeWithoutImplementation) {
  CTestPipe source(16, 4);
  CTestPipe moved(std::move(source));
  EXPECT_FALSE(source.isNIL());
  EXPECT_REPORT_COND(moved.isNIL(), "Implementation pointer is NULL", "nullptr == m_pImpl");
  EXPECT_REPORT(moved.create("x"), "Implementation pointer is NULL");
  EXPECT_REPORT(moved.canPush(), "Implementation pointer is NULL");
  uint64_t size = 0;
  EXPECT_REPORT(moved.pop(size), "Implementation pointer is NULL");

  CTestPipe nil;
  nil = std::move(source);
  EXPECT_TRUE(nil.isNIL());
  EXPECT_FALSE(source.isNIL());
}

}  // namespace
