#include <string>
#include <tuple>
#include <vector>

#include "core_keyword_descriptor.h"
#include "core_properties.h"
#include "core_property_io.h"
#include "tq_test.h"

namespace {

using tqcore::CKeywordDescriptor;
using tqcore::CProperties;
using Entry = CKeywordDescriptor::Entry;

std::string Value(const CProperties& p, const std::string& key) { return tqcore::PGet<std::string>(p, key, "<none>"); }

TEST(CoreKeywordDescriptor, PropertyFormOfInputsOutputsAndSteps) {
  CKeywordDescriptor d;
  d.defineInput("user.mode", "enum[DIRECT|INVERSE]", "Working mode", "", "", "");
  d.defineInput("image_in", "image", "The input image", "", "", "");
  d.defineOutput("height_out", "uint32", "Height", "a", "b", "c");
  d.defineStep("load", "Loads the image");
  CProperties p;
  tqcore::PSet<std::string>(p, "stale", "gone");
  d.toProperties(p);
  EXPECT_EQ(4u, p.keyCount());
  EXPECT_EQ("user.mode|enum[DIRECT|INVERSE]|Working mode|||", Value(p, "input.user.mode"));
  EXPECT_EQ("image_in|image|The input image|||", Value(p, "input.image_in"));
  EXPECT_EQ("height_out|uint32|Height|a|b|c", Value(p, "output.height_out"));
  EXPECT_EQ("load|Loads the image", Value(p, "step.load"));
  std::vector<Entry> inputs;
  d.inputs(inputs);
  d.inputs(inputs);
  ASSERT_EQ(4u, inputs.size());
  EXPECT_EQ("enum[DIRECT|INVERSE]", std::get<1>(inputs[0]));
}

TEST(CoreKeywordDescriptor, RoundTripSortsAndSplitsEnumerations) {
  CKeywordDescriptor d;
  d.defineInput("z", "bool", "Last", "false", "true", "true");
  d.defineInput("user.mode", "enum[DIRECT|INVERSE]", "Working mode", "old", "", "");
  d.defineInput("z", "bool", "Replaced", "", "", "");
  d.defineStep("s", "text");
  CProperties p;
  d.toProperties(p);
  CKeywordDescriptor back;
  back.defineOutput("dropped", "", "", "", "", "");
  ASSERT_TRUE(back.fromProperties(p).get());
  std::vector<Entry> inputs, outputs;
  back.inputs(inputs);
  back.outputs(outputs);
  EXPECT_TRUE(outputs.empty());
  ASSERT_EQ(2u, inputs.size());
  EXPECT_EQ(Entry("user.mode", "enum", "Working mode", "DIRECT|INVERSE", "", ""), inputs[0]);
  EXPECT_EQ(Entry("z", "bool", "Replaced", "", "", ""), inputs[1]);
  std::vector<CKeywordDescriptor::Step> steps;
  back.steps(steps);
  ASSERT_EQ(1u, steps.size());
  EXPECT_EQ(CKeywordDescriptor::Step("s", "text"), steps[0]);
}

TEST(CoreKeywordDescriptor, KeysClassifiedByTheirBeginning) {
  CProperties p;
  const struct {
    const char* key;
    const char* value;
  } rows[] = {{"inputs_x", "a|t|d"}, {"outputx", "b|t|d"}, {"steps", "c"}, {"in", "x|y"},
              {"ste", "x|y"},        {"other", "x|y"},     {"input.bad", "n|enum[A B]|d|e"}};
  for (const auto& r : rows) tqcore::PSet<std::string>(p, r.key, r.value);
  CKeywordDescriptor d;
  EXPECT_TRUE(d.fromProperties(p).get());
  std::vector<Entry> inputs, outputs;
  std::vector<CKeywordDescriptor::Step> steps;
  d.inputs(inputs);
  d.outputs(outputs);
  d.steps(steps);
  ASSERT_EQ(2u, inputs.size());
  // An enumeration with a blank is not recognised: its "|" are plain separators.
  EXPECT_EQ(Entry("n", "enum[A B]", "d", "e", "", ""), inputs[0]);
  EXPECT_EQ(Entry("a", "t", "d", "", "", ""), inputs[1]);
  ASSERT_EQ(1u, outputs.size());
  ASSERT_EQ(1u, steps.size());
  EXPECT_EQ(CKeywordDescriptor::Step("c", ""), steps[0]);
}

TEST(CoreKeywordDescriptor, CopiesMovesAndMissingImplementation) {
  CKeywordDescriptor a;
  a.defineInput("i", "int32", "", "", "", "");
  CKeywordDescriptor b(a);
  CKeywordDescriptor c;
  c = a;
  c = c;
  CKeywordDescriptor moved(std::move(a));
  std::vector<Entry> in;
  b.inputs(in);
  c.inputs(in);
  moved.inputs(in);
  EXPECT_EQ(3u, in.size());
  EXPECT_REPORT_COND(a.defineStep("x", "y"), "Implementation is NULL", "nullptr == m_pImpl");
  CProperties empty;
  CKeywordDescriptor none;
  none.toProperties(empty);
  EXPECT_EQ(0u, empty.keyCount());
}

}  // namespace
