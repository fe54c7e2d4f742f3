// Damaged HDF5 files: every one ends in an error value or a logged error, never a crash, a
// hang or a bug report; the walk and read failures carry their own texts.
#include <string>
#include <vector>

#include "io_h5_support.h"

namespace {

using namespace tqioh5test;
using tqacc::CHDLoader;

using H5Malformed = H5Plugin;

// Loads the file in a mode and asks for every dataset the loader recorded; the load's error
// text ("" when it loaded).
std::string LoadAndForce(const std::string& path, CHDLoader::DatasetModeLoad mode) {
  auto exp = tqacc::CHDLoaderRef::Load(path, mode, nullptr);
  if (exp.isError()) return exp.error().messageOnly();
  tqacc::CHDLoaderRef ref = exp.get();
  std::vector<std::string> datasets;
  ref.datasets(datasets);
  for (const std::string& d : datasets) (void)ErrorOf(ref.dataset2D(d, {}, CHDLoader::kFORCE_DUMP));
  ref.unload();
  return std::string();
}

TEST_F(H5Malformed, EveryDamagedFileEndsInAnError) {
  TQIOH5_SHARED(folder, "hdf5-malformed");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++files;
    for (CHDLoader::DatasetModeLoad mode : {CHDLoader::kDEFERRED, CHDLoader::kMEMORY}) {
      EXPECT_NO_REPORT((void)LoadAndForce(entry.path().string(), mode));
    }
  }
  EXPECT_GT(files, 0);
  EXPECT_TRUE(tqtest::Reports().empty());
}

TEST_F(H5Malformed, OpenAndWalkFailuresHaveTheirTexts) {
  TQIOH5_SHARED(folder, "hdf5-malformed");
  const struct {
    const char* file;
    const char* error;
  } cases[] = {{"cve_2020_10810.h5", "Could not open file"},
               {"bad_offset.h5", "Could not walk file"},
               {"corrupt_stab_msg.h5", "Could not walk file"}};
  for (const auto& c : cases) EXPECT_EQ(c.error, LoadAndForce(folder + "/" + c.file, CHDLoader::kDEFERRED)) << c.file;
}

TEST_F(H5Malformed, AFailingFilterIsAReadError) {
  TQIOH5_SHARED(path, "hdf5-malformed/filter_error.h5");
  CH5LogCapture log(tqcore::CCSLogger::kLEVEL_ERROR);
  EXPECT_EQ("", LoadAndForce(path, CHDLoader::kDEFERRED));
  const std::string errors = log.stop();
  EXPECT_NE(std::string::npos, errors.find("Could not read DATASET")) << errors;
}

}  // namespace
