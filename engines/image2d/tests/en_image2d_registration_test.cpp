// The plug-in's entry points: its names and owner, names that were there before, repeated
// init, the addition trace of key 1023, signature-checked lookups and the trace module order.
#include <string>
#include <vector>

#include "core_app.h"
#include "en_image2d_test_support.h"

namespace {

using namespace en_image2d_test;

// The names this plug-in registers today, in table order.
// Every name in the order of the registration table.
const std::vector<std::string> kNames = [] {
  std::vector<std::string> names = {"IMAGE2D::FROM_BINARY_FILE", "IMAGE2D::TO_BINARY_FILE", "IMAGE2D::CIRCULAR_SHIFT",
                                    "IMAGE2D::DIFF_2IMAGES",     "IMAGE2D::DIFF_2IMAGES_MOS", "IMAGE2D::DIV_2IMAGES",
                                    "IMAGE2D::DUMP",             "IMAGE2D::FLIP_LR",          "IMAGE2D::FLIP_UD",
                                    "IMAGE2D::HAPPEND_MATRICES", "IMAGE2D::VALIDITY"};
  for (const char* suffix : {"F32", "F64", "U32", "U64"}) names.push_back(std::string("IMAGE2D::IMAGE_") + suffix);
  names.push_back("IMAGE2D::BILINEAR_POINTS");
  names.push_back("IMAGE2D::MAX");
  for (const char* suffix : {"F32", "F64", "U32", "U64", "MOS"})
    names.push_back(std::string("IMAGE2D::MEAN_") + suffix);
  for (const char* suffix : {"F32", "F64", "U32", "U64"}) names.push_back(std::string("IMAGE2D::STD_MEAN_") + suffix);
  for (const char* axis : {"COL", "ROW"})
    for (const char* suffix : {"F32", "F64", "U32", "U64"})
      names.push_back(std::string("IMAGE2D::MEAN_SUM_") + axis + "_POW_" + suffix);
  names.push_back("IMAGE2D::MIN");
  names.push_back("IMAGE2D::PROD_2IMAGES");
  for (const char* family : {"MULTIPLICATION", "SUBTRACTION"})
    for (const char* type : {"REAL32", "REAL64", "GRAY8", "GRAY16", "CPXI16", "CPXU16", "CPXI32", "CPXU32", "CPXF32",
                             "CPXF64", "RGB16", "RGB24", "BGR24", "RGBA", "ABGR"})
      names.push_back(std::string("IMAGE2D::SCALAR_") + family + "_" + type);
  for (const char* form : {"REAL32", "REAL32_MOS", "REAL64", "REAL64_MOS"})
    names.push_back(std::string("IMAGE2D::SCALAR_SUM_") + form);
  for (const char* suffix : {"F32", "F64", "U32", "U64"}) names.push_back(std::string("IMAGE2D::STD_") + suffix);
  names.push_back("IMAGE2D::SUM_2IMAGES");
  for (const char* family : {"SUM_COL_", "SUM_", "SUM_ROW_"})
    for (const char* suffix : {"F32", "F64", "U32", "U64"}) names.push_back(std::string("IMAGE2D::") + family + suffix);
  names.push_back("IMAGE2D::MEAN_FILTER");
  names.push_back("IMAGE2D::GAMMA_INC");
  names.push_back("IMAGE2D::CIMAGEND2CIMAGE2DBSQ");
  return names;
}();

std::vector<std::string> Image2DNames(tqacc::CCSFastletRegistry& registry) {
  std::vector<std::string> names;
  registry.enumerate([&](const std::pair<std::string, std::string>& entry) {
    if (0 == entry.first.rfind("IMAGE2D::", 0)) names.push_back(entry.first);
    return true;
  });
  return names;
}

class EnImage2DRegistration : public CEnImage2D {
 protected:
  bool loadAtSetUp() const override { return false; }
};

TEST_F(EnImage2DRegistration, LoadRegistersEveryNameUnderTheOwnerAndUnloadRemovesThem) {
  load();
  std::vector<std::string> present = Image2DNames(registry());
  std::sort(present.begin(), present.end());
  std::vector<std::string> expected = kNames;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, present);
  for (const std::string& name : kNames) EXPECT_EQ("en_image2d", registry().moduleForFastlet(name)) << name;
  EXPECT_TRUE(tqtest::Reports().empty());

  ASSERT_FALSE(m_loader->unloadEngine(m_plugin).isError());
  EXPECT_TRUE(Image2DNames(registry()).empty());
  // A new load registers all of them again.
  load();
  EXPECT_EQ(kNames.size(), Image2DNames(registry()).size());
}

TEST_F(EnImage2DRegistration, ANameRegisteredBeforeKeepsItsEntryAndTeardownRemovesItToo) {
  const std::function<Dump> mine = [](const CImage2D&, CProperties& p) { p.clear(); };
  ASSERT_FALSE(registry().fastletAdd("IMAGE2D::DUMP", mine, "someone_else").isError());
  load();
  EXPECT_EQ("someone_else", registry().moduleForFastlet("IMAGE2D::DUMP"));
  EXPECT_EQ("en_image2d", registry().moduleForFastlet("IMAGE2D::VALIDITY"));
  EXPECT_TRUE(tqtest::Reports().empty());

  // Init a second time: every name is present, nothing is added and nothing is reported.
  const uint64_t before = registry().count();
  {
    CConsoleCapture console;
    tqcore::CApp::SetNumericKey(1023, 1);
    callEntry("tq_acc_plugin_init");
    tqcore::CApp::SetNumericKey(1023, 0);
    EXPECT_EQ("", console.errText);
  }
  EXPECT_EQ(before, registry().count());
  EXPECT_TRUE(tqtest::Reports().empty());

  callEntry("tq_acc_plugin_teardown");
  EXPECT_TRUE(Image2DNames(registry()).empty());
  // A teardown with every name gone passes over them silently.
  callEntry("tq_acc_plugin_teardown");
  EXPECT_TRUE(tqtest::Reports().empty());
  callEntry("tq_acc_plugin_init");
  EXPECT_EQ(kNames.size(), Image2DNames(registry()).size());
}

TEST_F(EnImage2DRegistration, Key1023PrintsOneLinePerAddedNameInTableOrder) {
  const std::function<Dump> mine = [](const CImage2D&, CProperties&) {};
  ASSERT_FALSE(registry().fastletAdd("IMAGE2D::DUMP", mine, "someone_else").isError());
  CConsoleCapture console;
  tqcore::CApp::SetNumericKey(1023, 1);
  load();
  tqcore::CApp::SetNumericKey(1023, 0);
  std::string expected;
  char line[256];
  for (const std::string& name : kNames) {
    if ("IMAGE2D::DUMP" == name) continue;  // present already: no line
    std::snprintf(line, sizeof line, "[%40s]: ADD FASTLET %s\n", "en_image2d", name.c_str());
    expected += line;
  }
  std::string traced;
  for (const std::string& l : tqtest::RegexSplit(console.errText, "\n"))
    if (l.find("ADD FASTLET") != std::string::npos) traced += l + "\n";
  EXPECT_EQ(expected, traced);
}

TEST_F(EnImage2DRegistration, LookupsMustNameTheSignatureExactly) {
  load();
  // The parameters are references: the same types by value are another signature.
  using ByValue = CExpected<CImage2D>(const CImage2D&, std::vector<uint64_t>, const std::string&);
  bool reported = false;
  try {
    (void)op<ByValue>("IMAGE2D::CIMAGEND2CIMAGE2DBSQ");
  } catch (const tqtest::CReportException& e) {
    reported = true;
    EXPECT_EQ(0u, e.report.message.rfind("Type mismatch for fastlet [IMAGE2D::CIMAGEND2CIMAGE2DBSQ]", 0))
        << e.report.message;
  }
  EXPECT_TRUE(reported);
  // The exact signatures resolve.
  EXPECT_NO_REPORT((void)op<FromBinary>("IMAGE2D::FROM_BINARY_FILE"));
  EXPECT_NO_REPORT((void)op<ToBinary>("IMAGE2D::TO_BINARY_FILE"));
  EXPECT_NO_REPORT((void)op<Dump>("IMAGE2D::DUMP"));
  EXPECT_NO_REPORT((void)op<Validity>("IMAGE2D::VALIDITY"));
  EXPECT_NO_REPORT((void)op<Plane>("IMAGE2D::CIMAGEND2CIMAGE2DBSQ"));
}

TEST_F(EnImage2DRegistration, TraceModulesAreBuiltAtLoadInLinkOrder) {
  load();
  const char* const order[] = {
      "en_image2d_image_tool", "en_image2d_image_statistics", "en_image2d_fastlet_bin_to_cimage2d",
      "en_image2d_fastlet_cimagend", "en_image2d_fastlet_circular_shift", "en_image2d_fastlet_diff_2_images",
      "en_image2d_fastlet_div_2_images", "en_image2d_fastlet_dump_image2d", "en_image2d_fastlet_fliplr",
      "en_image2d_fastlet_flipud", "en_image2d_fastlet_gammainc",
      "en_image2d_fastlet_horizzontally_append_matrices", "en_image2d_fastlet_image2d_validator",
      "en_image2d_fastlet_image_intensity", "en_image2d_fastlet_image_points_interpolation",
      "en_image2d_fastlet_max_image", "en_image2d_fastlet_mean_filter", "en_image2d_fastlet_mean_image",
      "en_image2d_fastlet_mean_std_image", "en_image2d_fastlet_mean_sum_pow_col_image",
      "en_image2d_fastlet_mean_sum_pow_row_image", "en_image2d_fastlet_min_image",
      "en_image2d_fastlet_prod_2_images", "en_image2d_fastlet_scalar_multiplication",
      "en_image2d_fastlet_scalar_subtraction", "en_image2d_fastlet_scalar_sum",
      "en_image2d_fastlet_standard_deviation_image", "en_image2d_fastlet_sum_2_images",
      "en_image2d_fastlet_sum_col_image", "en_image2d_fastlet_sum_image", "en_image2d_fastlet_sum_row_image"};
  std::vector<tqcore::CCoreTraceModule*> modules;
  tqcore::ModuleList(modules);
  uint32_t last = 0;
  for (const char* name : order) {
    const tqcore::CCoreTraceModule* found = nullptr;
    for (auto* m : modules)
      if (std::string(m->modName()) == name) found = m;
    ASSERT_NE(nullptr, found) << name;
    EXPECT_LT(last, found->ordinal()) << name;
    last = found->ordinal();
  }
}

}  // namespace
