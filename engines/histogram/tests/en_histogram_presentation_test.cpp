// The merge of slot histograms and the presentation: files per channel count, the folder
// rule, ids that never overwrite another presentation's files, private temporary files,
// and save failures that leave the result intact.
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>

#include "core_service_temporary_file_remover.h"
#include "en_histogram_fixture.h"

namespace enhisttest {
namespace {

class HistogramPresentation : public CHistogramHandlers {
 protected:
  void TearDown() override {
    tq_en_histogram::setOutputIDSource(nullptr);
    CHistogramHandlers::TearDown();
  }

  // A heap buffer of the counters (it owns them; copies of it as CBuffer share them).
  static tqcore::CHeapBuffer BufferOf(const std::vector<uint32_t>& counters) {
    const uint64_t bytes = 4 * counters.size();
    tqcore::CHeapBuffer b = tqcore::CHeapBuffer::Create(bytes, 0, tqcore::CCoreTrace::Empty(), __LINE__);
    tqcore::CUnsafeBufferWriter writer(b);
    writer.nopWrite(bytes);
    std::memcpy(writer.unsafeBytePtrAt(0), counters.data(), bytes);
    return b;
  }

  // The presentation of one result set with NChannels and one buffer; the completion's set.
  static tqcore::CProperties Present(int32_t nChannels, const tqcore::CBuffer& buffer, bool withCompletion = true) {
    tqacc::CImage2DModel model;
    tqcore::CProperties set;
    (void)tqcore::PSet<int32_t>(set, "NChannels", nChannels).isError();
    tqcore::CProperties delivered;
    tq_en_histogram::Emitter done;
    if (withCompletion)
      done = [&](tqacc::CImage2DModel&, const std::vector<tqcore::CProperties>& p, const std::vector<tqcore::CBuffer>&,
                 const std::vector<CImage2D>&) { delivered = p.at(0); };
    tq_en_histogram::presentation(model, {set}, {buffer}, {}, done);
    return delivered;
  }
};

uint32_t PinnedID() { return 0x2a; }

TEST_F(HistogramPresentation, ChannelCountChoosesTheFiles) {
  tq_en_histogram::setOutputIDSource(&PinnedID);
  std::vector<uint32_t> counters(1024);
  for (uint32_t i = 0; i < counters.size(); ++i) counters[i] = i;
  const tqcore::CHeapBuffer buffer = BufferOf(counters);
  const std::string all(reinterpret_cast<const char*>(counters.data()), 4096);
  struct SCase {
    int32_t nChannels;
    const char* outputID;
    std::map<std::string, std::string> files;
  };
  const SCase cases[] = {
      {1, "R|0000002a", {{"histogram-R-0000002a.dat", all.substr(0, 1024)}}},
      {2, "R|0000002a",
       {{"histogram-R-0000002a.dat", all.substr(0, 1024)},
        {"histogram-G-0000002a.dat", all.substr(1024, 1024)},
        {"histogram-B-0000002a.dat", all.substr(2048, 1024)}}},
      {4, "R|0000002a",
       {{"histogram-R-0000002a.dat", all.substr(0, 1024)},
        {"histogram-G-0000002a.dat", all.substr(1024, 1024)},
        {"histogram-B-0000002a.dat", all.substr(2048, 1024)}}},
      {0, "C|0000002a", {{"histogram-M-0000002a.dat", all}}},
      {5, "C|0000002a", {{"histogram-M-0000002a.dat", all}}},
      {-1, "C|0000002a", {{"histogram-M-0000002a.dat", all}}},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.nChannels);
    for (const auto& f : Files(m_dir)) fs::remove(m_dir + "/" + f.first);
    const tqcore::CProperties r = Present(k.nChannels, buffer);
    EXPECT_EQ(k.outputID, Get<std::string>(r, "OutputID"));
    EXPECT_EQ(1, Get<int32_t>(r, "MinMaxAvg"));
    EXPECT_EQ(k.nChannels, Get<int32_t>(r, "NChannels"));
    EXPECT_EQ(4096u, Get<tqcore::CBuffer>(r, "HistogramData").countInBytes());
    EXPECT_EQ(k.files, Files(m_dir));
  }
}

TEST_F(HistogramPresentation, AnotherPresentationsFilesAreNeverOverwritten) {
  tq_en_histogram::setOutputIDSource(&PinnedID);
  const tqcore::CHeapBuffer buffer = BufferOf(std::vector<uint32_t>(768, 7));
  // Files of other presentations; a colour id is passed over when any of its three is there.
  for (const char* name : {"histogram-M-0000002a.dat", "histogram-G-0000002a.dat", "histogram-G-0000002b.dat"})
    tqtest::WriteFile(m_dir + "/" + name, "other");
  EXPECT_EQ("C|0000002b", Get<std::string>(Present(0, buffer), "OutputID"));
  EXPECT_EQ("R|0000002c", Get<std::string>(Present(3, buffer), "OutputID"));
  const auto files = Files(m_dir);
  for (const char* name : {"histogram-M-0000002a.dat", "histogram-G-0000002a.dat", "histogram-G-0000002b.dat"})
    EXPECT_EQ("other", files.at(name)) << name;
  EXPECT_EQ(3072u, files.at("histogram-M-0000002b.dat").size());
  for (const char* name : {"histogram-R-0000002c.dat", "histogram-G-0000002c.dat", "histogram-B-0000002c.dat"})
    EXPECT_EQ(1024u, files.at(name).size()) << name;
  // Nothing of the passed-over ids is left behind.
  EXPECT_EQ(7u, files.size());
}

TEST_F(HistogramPresentation, FilesArePrivateAndRemovedWithTheTemporaryFiles) {
  const tqcore::CHeapBuffer buffer = BufferOf({1, 2, 3});
  const std::string id = Get<std::string>(Present(0, buffer), "OutputID");
  ASSERT_TRUE(tqtest::RegexMatch(id, "C\\|[0-9a-f]{8}")) << id;
  const std::string path = m_dir + "/histogram-M-" + id.substr(2) + ".dat";
  struct stat st {};
  ASSERT_EQ(0, ::stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  EXPECT_EQ(12, st.st_size);
  Services().service<tqcore::CCSTemporaryFileRemover>().remove();
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(HistogramPresentation, FolderComesFromWorkingDirThenSystemTmpThenCurrent) {
  tq_en_histogram::setOutputIDSource(&PinnedID);
  const tqcore::CHeapBuffer buffer = BufferOf({5});
  const std::string tmp = m_dir + "/tmp", cwd = m_dir + "/cwd", work = m_dir + "/work";
  // Beyond 127 characters: the whole path is used.
  const std::string longDir = m_dir + "/" + std::string(150, 'd');
  for (const std::string& d : {tmp, cwd, work, longDir}) fs::create_directories(d);
  const std::string previous = fs::current_path().string();
  fs::current_path(cwd);
  struct SCase {
    std::string workingDir, systemTmp, folder;
  };
  const SCase cases[] = {{work, tmp, work}, {"", tmp, tmp}, {"", "", cwd}, {longDir, "", longDir}};
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.folder);
    Globals().set<std::string>("working_dir", k.workingDir);
    Configuration().set<std::string>("system.tmp", k.systemTmp);
    (void)Present(0, buffer);
    EXPECT_EQ(4u, fs::file_size(k.folder + "/histogram-M-0000002a.dat"));
    fs::remove(k.folder + "/histogram-M-0000002a.dat");
  }
  fs::current_path(previous);
}

TEST_F(HistogramPresentation, SaveFailuresLeaveTheResult) {
  tq_en_histogram::setOutputIDSource(&PinnedID);
  struct SCase {
    const char* what;
    std::string folder;
    int32_t nChannels;
    uint64_t counters;
    const char* outputID;
  };
  const SCase cases[] = {
      {"folder missing", m_dir + "/missing", 0, 16, "C|0000002a"},
      {"buffer shorter than a channel file", m_dir, 1, 100, "R|0000002a"},
      {"buffer shorter than the blue file", m_dir, 3, 512, "R|0000002a"},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.what);
    Globals().set<std::string>("working_dir", k.folder);
    const tqcore::CProperties r = Present(k.nChannels, BufferOf(std::vector<uint32_t>(k.counters, 1)));
    EXPECT_EQ(k.outputID, Get<std::string>(r, "OutputID"));
    EXPECT_EQ(4 * k.counters, Get<tqcore::CBuffer>(r, "HistogramData").countInBytes());
  }
  // The short buffers wrote only the files they could fill: R and G of 512 counters.
  const auto files = Files(m_dir);
  EXPECT_EQ(2u, files.size());
  EXPECT_EQ(1u, files.count("histogram-G-0000002a.dat"));
}

TEST_F(HistogramPresentation, MergeAddsValidSlotsAndAllBuffers) {
  auto slot = [](int32_t nPx, float mn, float mx, int32_t channels, float avg) {
    tqcore::CProperties p;
    (void)tqcore::PSet<int32_t>(p, "NPx", nPx).isError();
    (void)tqcore::PSet<float>(p, "Min", mn).isError();
    (void)tqcore::PSet<float>(p, "Max", mx).isError();
    (void)tqcore::PSet<int32_t>(p, "NChannels", channels).isError();
    (void)tqcore::PSet<float>(p, "Avg", avg).isError();
    return p;
  };
  tqcore::CProperties first = slot(10, 2, 8, 0, 4);
  (void)tqcore::PSet<Vec3f>(first, "vRGBMin", Vec3f{1, 2, 3}).isError();
  tqcore::CProperties second = slot(20, 1, 6, 0, 5);
  (void)tqcore::PSet<float>(second, "StdDev", 1.5f).isError();
  (void)tqcore::PSet<Vec3f>(second, "vRGBAvg", Vec3f{7, 8, 9}).isError();
  // Without "Min", "Max", "NChannels" and "Avg": left out of the fold, its buffer still added.
  tqcore::CProperties invalid;
  (void)tqcore::PSet<int32_t>(invalid, "NPx", 99).isError();
  const tqcore::CHeapBuffer a = BufferOf({1, 0, 4}), b = BufferOf({2, 5, 0}), c = BufferOf({0, 0, 1});
  tqacc::CImage2DModel model;
  tqcore::CProperties result;
  std::string data;
  int calls = 0;
  tq_en_histogram::merge(model, {first, invalid, second}, {a, b, c}, {},
                         [&](tqacc::CImage2DModel&, const std::vector<tqcore::CProperties>& p,
                             const std::vector<tqcore::CBuffer>& buffers, const std::vector<CImage2D>&) {
                           ++calls;
                           result = p.at(0);
                           data.assign(reinterpret_cast<const char*>(
                                           tqcore::CUnsafeBufferReader(buffers.at(0)).unsafeBytePtrAt(0)),
                                       buffers.at(0).countInBytes());
                         });
  ASSERT_EQ(1, calls);
  EXPECT_EQ(30, Get<int32_t>(result, "NPx"));
  EXPECT_EQ(1.0f, Get<float>(result, "Min"));
  EXPECT_EQ(8.0f, Get<float>(result, "Max"));
  EXPECT_EQ(5.0f, Get<float>(result, "Avg"));
  EXPECT_EQ(1.5f, Get<float>(result, "StdDev"));
  EXPECT_EQ(0, Get<int32_t>(result, "NChannels"));
  // A set without "vRGBMin" folds in (0, 0, 0).
  const Vec3f rgbMin = Get<Vec3f>(result, "vRGBMin");
  EXPECT_EQ(0.0f, rgbMin.m_v[0]);
  EXPECT_EQ(0.0f, rgbMin.m_v[2]);
  EXPECT_EQ(9.0f, Get<Vec3f>(result, "vRGBAvg").m_v[2]);
  EXPECT_EQ((Counts{{0, 3}, {1, 5}, {2, 5}}), CountsOf(data));
  EXPECT_EQ(12u, data.size());

  EXPECT_REPORT_COND(tq_en_histogram::merge(model, {first}, {}, {}, {}), "Buffer vector empty", "0 == vBH.size()");
  EXPECT_REPORT_COND(tq_en_histogram::merge(model, {}, {a}, {}, {}), "Property vector empty", "0 == vPH.size()");
  EXPECT_REPORT_COND(tq_en_histogram::presentation(model, {}, {a}, {}, {}), "vP is empty", "0 == vP.size()");
  EXPECT_REPORT_COND(tq_en_histogram::presentation(model, {first}, {}, {}, {}), "vB is empty", "0 == vB.size()");
}

}  // namespace
}  // namespace enhisttest
