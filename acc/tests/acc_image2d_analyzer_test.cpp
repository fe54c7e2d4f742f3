// Image analyzers: the per-package task (handler outcomes, missing handlers, thread name and
// id, shared images and buffer), the handler table, copies and moved-from analyzers.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "acc_image2d_analyzer.h"
#include "acc_image2d_support.h"
#include "core_buffer_writer.h"
#include "core_named_thread.h"
#include "core_property_io.h"
#include "tq_test.h"

TQ_TRACE_MODULE("acc_image2d_analyzer_test");

namespace {

using tqacc::CImage2DAnalyzer;
using Package = CImage2DAnalyzer::DataPackage;

// Opens the setters that the builder and the registry use.
class CTestAnalyzer : public CImage2DAnalyzer {
 public:
  using CImage2DAnalyzer::setHandlerForImageType;
  using CImage2DAnalyzer::setID;
  using CImage2DAnalyzer::setName;
  using CImage2DAnalyzer::setStartUpHandler;
  using CImage2DAnalyzer::setThreadHook;
  CTestAnalyzer& with(tqacc::PixelType type, const Handler& handler) {
    auto exp = setHandlerForImageType(type, handler);
    EXPECT_FALSE(exp.isError()) << exp.error().messageOnly();
    return *this;
  }
};

std::string Text(const tqcore::CProperties& p, const char* key) { return tqcore::PGet<std::string>(p, key, "<none>"); }

Package PackageOf(const tqacc::CImage2D& input) {
  Package package;
  package.szIndex = 7;
  package.imgInput = input;
  return package;
}

tqcore::CProperties Exec(CImage2DAnalyzer& analyzer, Package& package) {
  auto future = analyzer.asyncExecAnalysis(package);
  EXPECT_TRUE(future.valid());
  return future.get();
}

bool IsDecimal(const std::string& s) {
  return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
}

TEST(AccImage2DAnalyzerTask, PixelTypesWithoutHandlerFail) {
  CTestAnalyzer analyzer;
  analyzer.with(tqacc::GRAY8, [](Package&) -> tqcore::CExpected<bool> { return true; });
  struct SCase {
    tqacc::CImage2D image;
    const char* typeName;
  };
  const SCase cases[] = {{tqacctest::InRAM(4, 3, tqacc::REAL32), "REAL32"},
                         {tqacctest::InRAM(2, 2, tqacc::HSI), "HSI"},
                         {tqacc::CImage2D(), "UNDEF"}};
  for (const SCase& c : cases) {
    Package package = PackageOf(c.image);
    tqcore::PSet<std::string>(package.properties, "in", "kept");
    const tqcore::CProperties out = Exec(analyzer, package);
    EXPECT_EQ("FAILURE", Text(out, "result")) << c.typeName;
    EXPECT_EQ("Unsupported type", Text(out, "error")) << c.typeName;
    EXPECT_EQ(c.typeName, Text(out, "imageType"));
    EXPECT_EQ("kept", Text(out, "in"));
    EXPECT_TRUE(IsDecimal(Text(out, "thread_id"))) << Text(out, "thread_id");
    // The caller's package is not the one that came back.
    EXPECT_FALSE(package.properties.contains("thread_id"));
  }
}

TEST(AccImage2DAnalyzerTask, HandlerOutcomesBecomeProperties) {
  struct SCase {
    const char* label;
    CImage2DAnalyzer::Handler handler;
    const char* result;  // "<none>" when the set holds no "result"
    const char* error;   // compared with the start of "error"
  };
  const SCase cases[] = {
      {"success",
       [](Package& p) -> tqcore::CExpected<bool> {
         tqcore::PSet<uint64_t>(p.properties, "sum", 42 + p.szIndex);
         return true;
       },
       "<none>", "<none>"},
      {"success with false", [](Package&) -> tqcore::CExpected<bool> { return false; }, "<none>", "<none>"},
      {"error",
       [](Package&) -> tqcore::CExpected<bool> {
         TQ_TRACE_SCOPE("HandlerThatFails");
         return TQ_ERROR("Bad tile");
       },
       "FAILURE", "L="},
      {"standard exception", [](Package&) -> tqcore::CExpected<bool> { throw std::runtime_error("boom"); }, "FAILURE",
       "boom"},
      {"other exception", [](Package&) -> tqcore::CExpected<bool> { throw 5; }, "FAILURE", "Unknown exception"},
  };
  for (const SCase& c : cases) {
    CTestAnalyzer analyzer;
    analyzer.with(tqacc::GRAY8, c.handler);
    Package package = PackageOf(tqacctest::InRAM(3, 3, tqacc::GRAY8));
    tqcore::PSet<std::string>(package.properties, "in", "kept");
    const tqcore::CProperties out = Exec(analyzer, package);
    EXPECT_EQ(c.result, Text(out, "result")) << c.label;
    EXPECT_EQ(0u, Text(out, "error").rfind(c.error, 0)) << c.label << ": " << Text(out, "error");
    EXPECT_EQ("<none>", Text(out, "imageType")) << c.label;
    EXPECT_EQ("kept", Text(out, "in")) << c.label;
    EXPECT_TRUE(IsDecimal(Text(out, "thread_id"))) << c.label;
  }
  // The error's full text: line, module, function and message.
  CTestAnalyzer analyzer;
  analyzer.with(tqacc::GRAY8, cases[2].handler);
  Package package = PackageOf(tqacctest::InRAM(1, 1, tqacc::GRAY8));
  const std::string error = Text(Exec(analyzer, package), "error");
  EXPECT_TRUE(tqtest::RegexMatch(error, "L=\\d+,M=acc_image2d_analyzer_test,F=HandlerThatFails,E=Bad tile")) << error;
  // The successful handler's own property.
  CTestAnalyzer summing;
  summing.with(tqacc::GRAY8, cases[0].handler);
  Package seven = PackageOf(tqacctest::InRAM(1, 1, tqacc::GRAY8));
  EXPECT_EQ(49u, tqcore::PGet<uint64_t>(Exec(summing, seven), "sum", 0));
}

TEST(AccImage2DAnalyzerTask, RunsOnANamedWorkerWhoseIdIsReported) {
  std::atomic<uint32_t> seenTid{0};
  std::atomic<bool> named{false};
  std::string reported;
  CTestAnalyzer analyzer;
  analyzer.with(tqacc::RGBA, [&](Package& p) -> tqcore::CExpected<bool> {
    seenTid = static_cast<uint32_t>(gettid());
    const auto* info = tqcore::CCoreNamedThread::GetThreadByHash(tqcore::CCoreNamedThread::CallingThreadIdHash());
    named = info != nullptr && std::string(info->name) == "AnalyzerWorker" &&
            info->type == tqcore::CCoreNamedThread::kTYPE_WORKER && info->active != 0;
    reported = Text(p.properties, "thread_id");
    return true;
  });
  Package package = PackageOf(tqacctest::InRAM(2, 2, tqacc::RGBA));
  const tqcore::CProperties out = Exec(analyzer, package);
  EXPECT_TRUE(named.load());
  EXPECT_EQ(std::to_string(seenTid.load()), Text(out, "thread_id"));
  EXPECT_EQ(reported, Text(out, "thread_id"));  // set before the handler runs
  EXPECT_NE(static_cast<uint32_t>(gettid()), seenTid.load());
}

// Every package gets its own task at once: four handlers that wait for each other all finish.
TEST(AccImage2DAnalyzerTask, PackagesRunAtTheSameTime) {
  constexpr int kN = 4;
  std::atomic<int> running{0};
  CTestAnalyzer analyzer;
  analyzer.with(tqacc::GRAY16, [&](Package&) -> tqcore::CExpected<bool> {
    ++running;
    // A safety cap only: the packages meet long before it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (running.load() < kN && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    return running.load() >= kN;
  });
  std::vector<Package> packages(kN, PackageOf(tqacctest::InRAM(2, 2, tqacc::GRAY16)));
  std::vector<std::future<tqcore::CProperties>> futures;
  for (Package& p : packages) futures.push_back(analyzer.asyncExecAnalysis(p));
  std::set<std::string> threads;
  for (auto& f : futures) {
    const tqcore::CProperties out = f.get();
    EXPECT_EQ("<none>", Text(out, "result"));
    threads.insert(Text(out, "thread_id"));
  }
  EXPECT_EQ(static_cast<size_t>(kN), threads.size());
}

// Workers stay for later packages: packages started one after another, each once the previous
// result is in, make at most one thread between them (none when a worker is already waiting).
TEST(AccImage2DAnalyzerTask, PackagesOneAfterAnotherReuseAWorker) {
  auto threadCount = [] {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
    return n;
  };
  CTestAnalyzer analyzer;
  analyzer.with(tqacc::GRAY8, [](Package&) -> tqcore::CExpected<bool> { return true; });
  Package package = PackageOf(tqacctest::InRAM(2, 2, tqacc::GRAY8));
  const size_t before = threadCount();
  for (int i = 0; i < 40; ++i) {
    const tqcore::CProperties out = Exec(analyzer, package);
    EXPECT_EQ("<none>", Text(out, "result"));
    EXPECT_TRUE(IsDecimal(Text(out, "thread_id")));
  }
  EXPECT_LE(threadCount(), before + 1);
  // A handler's exception still comes back as the package's failure, and the worker goes on.
  analyzer.with(tqacc::GRAY8, [](Package&) -> tqcore::CExpected<bool> { throw std::runtime_error("thrown"); });
  EXPECT_EQ("thrown", Text(Exec(analyzer, package), "error"));
  analyzer.with(tqacc::GRAY8, [](Package&) -> tqcore::CExpected<bool> { return true; });
  EXPECT_EQ("<none>", Text(Exec(analyzer, package), "result"));
  EXPECT_LE(threadCount(), before + 1);
}

TEST(AccImage2DAnalyzerTask, ImagesAndBufferAreSharedFieldsAreNot) {
  std::vector<uint8_t> bytes(16, 0);
  const tqacc::CImage2D input = tqacctest::InRAM(3, 2, tqacc::GRAY8);
  const tqacc::CImage2D output = tqacctest::InRAM(3, 2, tqacc::GRAY8);
  Package package = PackageOf(input);
  package.imgOutput = output;
  package.buffer = tqcore::CBuffer::AssumeMutableInside(bytes.data(), bytes.size(), 0);
  CTestAnalyzer analyzer;
  analyzer.with(tqacc::GRAY8, [](Package& p) -> tqcore::CExpected<bool> {
    *tqacctest::CTestImage(p.imgOutput).wpixel(2, 1).get() = 99;
    *tqacctest::CTestImage(p.imgInput).wpixel(0, 0).get() = 11;
    tqcore::CBufferWriter writer(p.buffer);
    auto exp = writer.writeBytesAt(0, "abc", 3);
    if (exp.isError()) return exp.error();
    // Replacing fields of the copy does not reach the caller's package.
    p.imgOutput = tqacctest::InRAM(1, 1, tqacc::GRAY8);
    p.buffer = tqcore::CBuffer();
    p.szIndex = 1000;
    return true;
  });
  (void)Exec(analyzer, package);
  EXPECT_EQ(99, *tqacctest::CTestImage(output).wpixel(2, 1).get());
  EXPECT_EQ(11, *tqacctest::CTestImage(input).wpixel(0, 0).get());
  EXPECT_EQ("abc", std::string(reinterpret_cast<const char*>(bytes.data()), 3));
  EXPECT_EQ(3u, package.imgOutput.widthInPixel());
  EXPECT_FALSE(package.buffer.isNIL());
  EXPECT_EQ(7u, package.szIndex);
}

TEST(AccImage2DAnalyzer, HandlerTableCoversTheTwentyTwoTypes) {
  CTestAnalyzer analyzer;
  for (int t = 0; t < 22; ++t) EXPECT_FALSE(static_cast<bool>(analyzer.handlerForImageType(tqacc::PixelType(t))));
  int called = -1;
  for (int t : {0, 2, 21}) {
    auto exp = analyzer.setHandlerForImageType(tqacc::PixelType(t), [&called, t](Package&) -> tqcore::CExpected<bool> {
      called = t;
      return true;
    });
    EXPECT_FALSE(exp.isError());
  }
  Package package;
  for (int t : {0, 2, 21}) {
    analyzer.handlerForImageType(tqacc::PixelType(t))(package);
    EXPECT_EQ(t, called);
  }
  EXPECT_FALSE(static_cast<bool>(analyzer.handlerForImageType(tqacc::GRAY16)));
  for (int t : {22, 23, 255}) {
    EXPECT_EQ("Pixel type is out of range or invalid",
              tqacctest::ErrorOf(analyzer.setHandlerForImageType(tqacc::PixelType(t), nullptr)));
    EXPECT_REPORT_COND((void)analyzer.handlerForImageType(tqacc::PixelType(t)), "Pixel type is out of range or invalid",
                       "szIndex >= static_cast<size_t>(PixelType::COUNT)");
  }
  // The UNDEF entry serves a NIL input.
  Package nil;
  EXPECT_EQ("<none>", Text(Exec(analyzer, nil), "result"));
  EXPECT_EQ(0, called);
}

tqcore::CExpected<uint64_t> StartUp(tqacc::CImage2DModel&, const CImage2DAnalyzer::ResultEmitter&,
                                    const tqcore::CProperties&, uint64_t, const CImage2DAnalyzer::TileSelector&,
                                    const CImage2DAnalyzer::SubImageSelector&) {
  return uint64_t(1);
}
void Hook(tqacc::CImage2DModel&, tqacc::ThreadHookPhase, tqacc::CImage2D&, const tqcore::CProperties&,
          const tqcore::CBuffer&, tqacc::CImage2D&) {}
tqcore::CExpected<bool> HandlerA(Package&) { return true; }
tqcore::CExpected<bool> HandlerB(Package&) { return false; }

template <typename F, typename P>
bool Holds(const F& fn, P target) {
  return fn && fn.template target<P>() != nullptr && *fn.template target<P>() == target;
}

TEST(AccImage2DAnalyzer, CopiesAreDeepAndCarryEveryMember) {
  CTestAnalyzer a;
  EXPECT_FALSE(static_cast<bool>(a.startUpHandler()));
  EXPECT_FALSE(static_cast<bool>(a.threadHook()));
  a.setName("T_SUM");
  a.setID("A-00000005");
  a.setStartUpHandler(StartUp);
  a.setThreadHook(Hook);
  a.with(tqacc::GRAY8, HandlerA).with(tqacc::HSI, HandlerB);

  CImage2DAnalyzer copy(a);
  EXPECT_STREQ("T_SUM", copy.name());
  EXPECT_EQ("A-00000005", copy.id());
  EXPECT_TRUE(Holds(copy.startUpHandler(), &StartUp));
  EXPECT_TRUE(Holds(copy.threadHook(), &Hook));
  EXPECT_TRUE(Holds(copy.handlerForImageType(tqacc::GRAY8), &HandlerA));
  EXPECT_TRUE(Holds(copy.handlerForImageType(tqacc::HSI), &HandlerB));

  // Changing the original afterwards leaves the copy as it was, and the other way round.
  a.setName("OTHER");
  a.with(tqacc::GRAY8, HandlerB);
  a.setStartUpHandler(nullptr);
  EXPECT_STREQ("T_SUM", copy.name());
  EXPECT_TRUE(Holds(copy.handlerForImageType(tqacc::GRAY8), &HandlerA));
  EXPECT_TRUE(static_cast<bool>(copy.startUpHandler()));
  CTestAnalyzer assigned;
  static_cast<CImage2DAnalyzer&>(assigned) = copy;
  assigned.with(tqacc::HSI, HandlerA);
  EXPECT_TRUE(Holds(copy.handlerForImageType(tqacc::HSI), &HandlerB));
  EXPECT_TRUE(Holds(assigned.handlerForImageType(tqacc::HSI), &HandlerA));
  EXPECT_STREQ("T_SUM", assigned.name());
  assigned = assigned;  // self-assignment keeps everything
  EXPECT_STREQ("T_SUM", assigned.name());
}

TEST(AccImage2DAnalyzer, MovedFromAnalyzersCanOnlyBeDestroyed) {
  CTestAnalyzer a;
  a.setName("STATS");
  a.with(tqacc::GRAY8, HandlerA);
  CImage2DAnalyzer moved(std::move(a));
  EXPECT_STREQ("STATS", moved.name());
  EXPECT_TRUE(Holds(moved.handlerForImageType(tqacc::GRAY8), &HandlerA));

  const char* kNULL = "Implementation is NULL";
  EXPECT_REPORT_COND((void)a.name(), kNULL, "nullptr == m_pImpl");
  EXPECT_REPORT_COND((void)a.startUpHandler(), kNULL, "nullptr == m_pImpl");
  EXPECT_REPORT_COND((void)a.threadHook(), kNULL, "nullptr == m_pImpl");
  EXPECT_REPORT_COND((void)a.handlerForImageType(tqacc::GRAY8), kNULL, "nullptr == m_pImpl");
  EXPECT_REPORT_COND(a.setThreadHook(Hook), kNULL, "nullptr == m_pImpl");
  Package package;
  EXPECT_REPORT_COND((void)a.asyncExecAnalysis(package), kNULL, "nullptr == m_pImpl");
  {
    tqtest::CReturningHandler returning;
    EXPECT_FALSE(a.asyncExecAnalysis(package).valid());
    EXPECT_EQ(kNULL, tqacctest::ErrorOf(a.setHandlerForImageType(tqacc::GRAY8, HandlerA)));
  }
  // Building from, copying from and moving from a moved-from analyzer are reports, and so is
  // assigning to one; the other side keeps its state.
  EXPECT_REPORT_COND(CImage2DAnalyzer fromMoved(std::move(a)), kNULL, "nullptr == oth.m_pImpl");
  EXPECT_REPORT_COND(CImage2DAnalyzer copyOfMoved(a), kNULL, "nullptr == rhs.m_pImpl");
  CImage2DAnalyzer target;
  EXPECT_REPORT_COND(target = a, kNULL, "nullptr == rhs.m_pImpl");
  EXPECT_REPORT_COND(target = std::move(a), kNULL, "nullptr == oth.m_pImpl");
  EXPECT_REPORT_COND(static_cast<CImage2DAnalyzer&>(a) = moved, kNULL, "nullptr == m_pImpl");
  EXPECT_REPORT_COND(static_cast<CImage2DAnalyzer&>(a) = std::move(moved), kNULL, "nullptr == m_pImpl");
  EXPECT_STREQ("STATS", moved.name());
  target = std::move(moved);
  EXPECT_STREQ("STATS", target.name());
}

}  // namespace
