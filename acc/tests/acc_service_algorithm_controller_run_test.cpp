// Algorithm runs on the render-server side: the script of the algorithm's name with its
// placeholders filled, the sub-images of the instance's regions while it runs, the result
// record and the four answers.
#include <cstring>
#include <string>
#include <vector>

#include "acc_service_algorithm_controller_run_support.h"

namespace {

using tqacctest::RunFixture;

class RunTest : public RunFixture {
 protected:
  // The four answers of a run from index on: each {reqID, key}.
  void expectAnswers(std::size_t from, uint64_t reqID, uint64_t key) {
    ASSERT_EQ(from + 4, m_controller->published.size());
    for (std::size_t i = from; i < from + 4; ++i) {
      const tqacctest::SSent& sent = m_controller->published[i];
      EXPECT_EQ("controller###feedback.algorithm_run", sent.command);
      EXPECT_EQ("custom", sent.type);
      EXPECT_EQ(U64(reqID) + U64(key), sent.payload);
    }
  }
};

TEST_F(RunTest, TheScriptRunsWithItsPlaceholdersAndSubImages) {
  addShapes();
  writeScript("proc.ndvi.acc",
              "capture ${NGCPS}\n"
              "capture ${INPUT_ROIS}\n"
              "capture ${HDL_2}\n"
              "capture ${HDL} ${HDL_2_NAME} ${TAG} ${TAG_2} ${SUB} ${OUT}\n"
              "capture ${UK}\n"
              "capture ${KV_MAP} ${KV_MAP_2}\n"
              "capture ${PARAMETERS}\n");
  const uint64_t id = createInstance();
  const uint64_t key = validate(id, "proc.level.ndvi", "A", "p=${PARAMETERS},t=${TAG}");
  const std::size_t before = m_controller->published.size();
  const std::size_t images = m_images.count();
  const tqcore::CProperties record = run(7, id);

  EXPECT_EQ((std::vector<std::string>{
                "3",
                "@input#1:image=SUB_0 @input#2:image=SUB_1 @input#3:image=SUB_2",
                "@input#4:hdloader=B",
                "A B A B SUB_0 OUT",
                std::to_string(key),
                m_work + "/key_mapper_A.map " + m_work + "/key_mapper_B.map",
                // Inserted once; a later placeholder inside it is filled.
                "p=${PARAMETERS},t=A",
            }),
            captured);
  // Each 10x10 region ("is_roi" 1: the box and one more pixel) is a sub-image while it runs.
  for (const std::string& widths : subImages) EXPECT_EQ("10,10,10", widths);
  EXPECT_EQ(images, m_images.count());
  EXPECT_EQ(0u, m_images.index("SUB_0"));

  EXPECT_TRUE(tqtest::RegexMatch(Text(record, "timings"), R"(^\d+h \d+m \d+s \d+ms \d+us$)")) << Text(record, "timings");
  EXPECT_EQ("OK", Text(record, "status"));
  EXPECT_EQ("<none>", Text(record, "error"));
  EXPECT_EQ(id, tqcore::PGet<uint64_t>(record, "algorithm_id", 0));
  expectAnswers(before, 7, key);

  // An instance runs once: a second run finds nothing, leaves the record and still answers.
  captured.clear();
  const tqcore::CProperties again = run(8, id);
  EXPECT_TRUE(captured.empty());
  EXPECT_EQ(Text(record, "timings"), Text(again, "timings"));
  expectAnswers(before + 4, 8, key);
}

TEST_F(RunTest, ATagWithoutPartnerAndAnInstanceWithoutRegions) {
  writeScript("proc.ndvi.acc", "capture ${NGCPS} [${INPUT_ROIS}] ${HDL_2} [${HDL_2_NAME}] [${TAG_2}]\n");
  const uint64_t id = createInstance();  // no selected shape
  validate(id, "proc.level.ndvi", "C");
  run(1, id);
  EXPECT_EQ((std::vector<std::string>{"0 [] @input#1:hdloader= [] []"}), captured);
}

TEST_F(RunTest, SubImagesFollowTheRegionFlag) {
  struct Case {
    int isRoi;  // -1: no attribute
    const char* widths;
  };
  // An outline gets "is_roi" 1; -1 stands for a value that does not read as a number.
  for (const Case& c : {Case{1, "10,-,-"}, Case{0, "9,-,-"}, Case{-1, "9,-,-"}}) {
    SCOPED_TRACE(c.isRoi);
    // Only the new shape is selected.
    m_layer.enumerate([](tqacc::CShape* p) {
      p->setSelected(false);
      return true;
    });
    tqacc::CShape* pShape = m_layer.shapeCreate("roi").get();
    ASSERT_NE(nullptr, pShape);
    tqacctest::OutlineShape(*pShape, 10, 20, 19, 29);
    if (c.isRoi >= 0) {
      ASSERT_TRUE(pShape->attributeSet<uint32_t>("is_roi", static_cast<uint32_t>(c.isRoi)).get());
    } else {
      ASSERT_TRUE(pShape->attributeSet<std::string>("is_roi", "yes").get());
    }
    pShape->setSelected(true);
    writeScript("proc.ndvi.acc", "capture\n");
    subImages.clear();
    const uint64_t id = createInstance();
    validate(id, "proc.level.ndvi", "A");
    run(1, id);
    EXPECT_EQ((std::vector<std::string>{c.widths}), subImages);
  }
}

TEST_F(RunTest, ScriptsThatCannotRunGiveNoScript) {
  addShapes();
  writeScript("proc.empty.acc", "");
  writeScript("proc.comments.acc", "# nothing to do\n");
  writeScript("proc.ndvi.acc", "capture never\n");
  const char* names[] = {"proc.level.missing", "proc.ndvi", "proc.level.empty", "proc.level.comments",
                         "proc/../x.level.ndvi", "proc.level..ndvi", ""};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const uint64_t id = createInstance();
    const uint64_t key = validate(id, name, "A");
    // A list loaded earlier into the engine never runs as part of an algorithm.
    ASSERT_FALSE(m_engine.load("capture stale\n", 14).isError());
    const std::size_t before = m_controller->published.size();
    const tqcore::CProperties record = run(3, id);
    EXPECT_EQ("No script", Text(record, "error"));
    EXPECT_EQ("KO", Text(record, "status"));
    EXPECT_EQ("<none>", Text(record, "timings"));
    expectAnswers(before, 3, key);
    EXPECT_EQ(0u, m_engine.count());
  }
  EXPECT_TRUE(captured.empty());
}

TEST_F(RunTest, AFailingStepEndsTheRunWithItsError) {
  addShapes();
  writeScript("proc.ndvi.acc", "capture a\ncapture b\nfail\ncapture c\n");
  const uint64_t id = createInstance();
  validate(id, "proc.level.ndvi", "A");
  const tqcore::CProperties record = run(5, id);
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), captured);
  EXPECT_NE(std::string::npos, Text(record, "error").find("Step failed on purpose")) << Text(record, "error");
  EXPECT_EQ("KO", Text(record, "status"));
  EXPECT_TRUE(tqtest::RegexMatch(Text(record, "timings"), R"(^\d+h \d+m \d+s \d+ms \d+us$)"));
  EXPECT_EQ(0u, m_engine.count());
}

TEST_F(RunTest, TheWholeScriptFileIsRead) {
  // Longer than the 16384 bytes a script buffer starts with.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "# padding line\n";
  ASSERT_GT(text.size(), 16384u);
  writeScript("proc.ndvi.acc", text + "capture last\n");
  const uint64_t id = createInstance();
  validate(id, "proc.level.ndvi", "A");
  const tqcore::CProperties record = run(1, id);
  EXPECT_EQ((std::vector<std::string>{"last"}), captured);
  EXPECT_EQ("<none>", Text(record, "error"));
}

}  // namespace
