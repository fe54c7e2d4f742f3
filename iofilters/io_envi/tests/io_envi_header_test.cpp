// The header reader: ENVI's grammar, the required keys and their errors, the data type table,
// the interleave names and how the header's name follows from the raster's.
#include <map>
#include <string>
#include <vector>

#include "io_envi_support.h"

namespace {

using namespace tqioenvitest;

// Every key of a set with its string value.
std::map<std::string, std::string> Entries(const tqcore::CProperties& pro) {
  std::vector<std::pair<std::string, uint32_t>> keys;
  pro.keys(keys);
  std::map<std::string, std::string> out;
  for (const auto& kv : keys) out[kv.first] = Prop<std::string>(pro, kv.first, "<not a string>");
  return out;
}

std::map<std::string, std::string> Parsed(const std::string& text) {
  return Entries(ValueOf(tqioenviex::TqENVI_ParseHeaderText(text)));
}

const std::string kPlain =
    "ENVI\nsamples = 4\nlines   = 3\nbands   = 2\nheader offset = 0\nfile type = ENVI Standard\n"
    "data type = 1\ninterleave = bsq\nbyte order = 0\nmap info = {UTM, 1, 1, 440720, 3751320, 60, 60, 11, North}";

std::string Crlf(const std::string& text) {
  std::string out;
  for (char c : text) out += '\n' == c ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(EnviHeaderGrammar, LineEndsBlankAndCommentLinesReadAlike) {
  const auto plain = Parsed(kPlain);
  EXPECT_EQ("4", plain.at("samples"));
  EXPECT_EQ("3", plain.at("lines"));
  EXPECT_EQ("ENVI Standard", plain.at("file type"));
  EXPECT_EQ("", plain.at("ENVI"));
  EXPECT_EQ("{UTM, 1, 1, 440720, 3751320, 60, 60, 11, North}", plain.at("map info"));
  const std::string variants[] = {
      Crlf(kPlain),
      "\n\n" + kPlain + "\n\n",
      "# written by hand\n" + kPlain + "\n   # trailing note = 5\n",
      "  \t" + kPlain,
  };
  for (const std::string& text : variants) EXPECT_EQ(plain, Parsed(text)) << text;
}

TEST(EnviHeaderGrammar, BracedValuesSpanLinesAsOneValue) {
  const auto header = Parsed(
      "ENVI\ndescription = {\n  first line,\n\n  second line}\nband names = {\nBand 1,\nBand 2,\nBand 3}\n"
      "wavelength = { 0.4, 0.5,\n 0.6 }\nnested = {a {b} c\n d}\nlines = 7\n");
  const std::map<std::string, std::string> expected = {{"ENVI", ""},
                                                       {"description", "{ first line, second line}"},
                                                       {"band names", "{ Band 1, Band 2, Band 3}"},
                                                       {"wavelength", "{ 0.4, 0.5, 0.6 }"},
                                                       {"nested", "{a {b} c d}"},
                                                       {"lines", "7"}};
  EXPECT_EQ(expected, header);
}

TEST(EnviHeaderGrammar, OneLineFormsAndOddLines) {
  const struct {
    const char* text;
    const char* key;
    const char* value;
  } rows[] = {
      {"a = b = c", "a", "b = c"},                 // further "=" kept
      {"  spaced key   =   value  ", "spaced key", "value"},
      {"a:b = c", "a:b", "c"},                     // no typed descriptors
      {"just a word", "just a word", ""},          // no "=": an empty value
      {"key =", "key", ""},
      {"open = {never closed", "open", "{never closed"},
  };
  for (const auto& r : rows) {
    const auto header = Parsed(r.text);
    ASSERT_EQ(1u, header.count(r.key)) << r.text;
    EXPECT_EQ(r.value, header.at(r.key)) << r.text;
  }
  // A later line replaces an earlier one; a line with an empty key is left out; a NUL ends
  // the text.
  EXPECT_EQ("2", Parsed("n = 1\nn = 2").at("n"));
  EXPECT_EQ(0u, Parsed("= orphan").size());
  EXPECT_EQ(0u, Parsed(std::string("a = 1", 5).append(1, '\0').append("\nb = 2")).count("b"));
  // An unclosed brace swallows the rest of the text.
  const auto swallowed = Parsed("open = {1,\n2,\nlines = 3");
  EXPECT_EQ("{1, 2, lines = 3", swallowed.at("open"));
  EXPECT_EQ(0u, swallowed.count("lines"));
}

class EnviHeaderFile : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return tqtest::TempDir() + "/" + name; }
  // Writes the header beside a raster name and reads it.
  tqcore::CExpected<tqcore::CProperties> Read(const std::string& text, tqacc::CImage2D::Info& info,
                                              std::string& interleave, tqioenviex::SEnviRasterLayout& layout) {
    tqtest::WriteFile(Path("r.hdr"), text);
    return tqioenviex::TqENVI_LoadHeader(Path("r.bsq").c_str(), info, interleave, layout);
  }
  std::string ErrorFor(const std::string& text) {
    tqacc::CImage2D::Info info;
    std::string interleave;
    tqioenviex::SEnviRasterLayout layout;
    return ErrorOf(Read(text, info, interleave, layout));
  }
};

std::string Header(const std::string& lines, const std::string& samples, const std::string& bands,
                   const std::string& type, const std::string& interleave, const std::string& extra = "") {
  std::string text = "ENVI\n";
  if (!lines.empty()) text += "lines = " + lines + "\n";
  if (!samples.empty()) text += "samples = " + samples + "\n";
  if (!bands.empty()) text += "bands = " + bands + "\n";
  if (!type.empty()) text += "data type = " + type + "\n";
  if (!interleave.empty()) text += "interleave = " + interleave + "\n";
  return text + extra;
}

TEST_F(EnviHeaderFile, ErrorsOfTheRequiredKeys) {
  const struct {
    std::string text;
    std::string error;
  } rows[] = {
      {Header("", "4", "1", "1", "bsq"), "Required lines on header"},
      {Header("3", "", "1", "1", "bsq"), "Required samples on header"},
      {Header("3", "4", "", "1", "bsq"), "Required bands on header"},
      {Header("3", "4", "1", "", "bsq"), "Required data type on header"},
      {Header("3", "4", "1", "1", ""), "Required interleave on header"},
      {"ENVI\nLines = 3\nsamples = 4\nbands = 1\ndata type = 1\ninterleave = bsq", "Required lines on header"},
      {"ENVI\nlines = 3\nsamples = 4\nbands = 1\ndata  type = 1\ninterleave = bsq", "Required data type on header"},
      {Header("abc", "4", "1", "1", "bsq"), "abc"},
      {Header("3", "x4", "1", "1", "bsq"), "x4"},
      {Header("0", "4", "1", "1", "bsq"), "Invalid lines on header"},
      {Header("-2", "4", "1", "1", "bsq"), "Invalid lines on header"},
      {Header("3", "0", "1", "1", "bsq"), "Invalid samples on header"},
      {Header("3", "-4", "1", "1", "bsq"), "Invalid samples on header"},
      {Header("3", "4", "-1", "1", "bsq"), "Invalid bands on header"},
      {Header("3", "4", "1", "2", "bsq"), "Unsupported pixel depth"},
      {Header("3", "4", "2", "5", "bsq"), "Unsupported pixel depth"},
      {Header("3", "4", "1", "3", "bsq"), "Unsupported pixel depth"},
      {Header("3", "4", "1", "6", "bsq"), "Unsupported pixel depth"},
      {Header("3", "4", "16384", "4", "bsq"), "Unsupported pixel depth"},  // 65536 bytes a pixel
      {Header("2147483647", "2147483647", "16383", "4", "bsq"), "Image size too large"},
      {Header("3", "4", "3", "1", "BSQ"), "interleave unrecognized"},
      {Header("3", "4", "3", "1", "bsqx"), "interleave unrecognized"},
      {Header("3", "4", "1", "1", "bsq", "header offset = -1\n"), "Invalid header offset on header"},
      {Header("3", "4", "1", "1", "bsq", "header offset = many\n"), "many"},
      {Header("3", "4", "1", "1", "bsq", "byte order = 2\n"), "Invalid byte order on header"},
  };
  for (const auto& r : rows) EXPECT_EQ(r.error, ErrorFor(r.text)) << r.text;
  EXPECT_EQ("", ErrorFor(Header("3", "4", "16383", "4", "bsq")));  // 65532 bytes a pixel
}

TEST_F(EnviHeaderFile, DataTypeTableGivesTheDescription) {
  const struct {
    const char* type;
    const char* bands;
    tqacc::PixelType pixel;
    uint16_t depth, sampleBits;
  } rows[] = {
      {"1", "1", tqacc::GRAY8, 1, 8},     {"1", "0", tqacc::GRAY8, 1, 8},     {"1", "3", tqacc::LYNU08, 3, 8},
      {"2", "2", tqacc::LYNU16, 4, 16},   {"2", "3", tqacc::LYNU16, 6, 16},   {"4", "1", tqacc::REAL32, 4, 32},
      {"4", "5", tqacc::LYNF32, 20, 32},  {"5", "1", tqacc::REAL64, 8, 64},   {"12", "1", tqacc::GRAY16, 2, 16},
      {"12", "177", tqacc::LYNU16, 354, 16},
  };
  for (const auto& r : rows) {
    tqacc::CImage2D::Info info;
    info.szDataOffset = 99;  // every field is set afresh
    std::string interleave;
    tqioenviex::SEnviRasterLayout layout;
    ASSERT_EQ("", ErrorOf(Read(Header("3", "4", r.bands, r.type, "bil"), info, interleave, layout))) << r.type;
    EXPECT_EQ(4u, info.szWidthInPixel);
    EXPECT_EQ(3u, info.szHeightInPixel);
    EXPECT_EQ(r.pixel, info.type) << r.type << "/" << r.bands;
    EXPECT_EQ(r.depth, info.uDepthInBytes) << r.type << "/" << r.bands;
    EXPECT_EQ(8 * r.depth, info.uDepthInBits);
    EXPECT_EQ(r.sampleBits, info.uSampleSizeInBits);
    EXPECT_EQ(0u, info.szDataOffset);
    EXPECT_EQ("BIL", interleave);
    EXPECT_EQ(0u, layout.szHeaderOffset);
    EXPECT_EQ(0u, layout.uByteOrder);
  }
}

TEST_F(EnviHeaderFile, NumbersInterleaveOffsetAndByteOrder) {
  tqacc::CImage2D::Info info;
  std::string interleave;
  tqioenviex::SEnviRasterLayout layout;
  const auto header = ValueOf(Read(
      "lines = 12 rows\nsamples =  +7\nbands = 1\ndata type = 12\ninterleave = bip\nheader offset = 128\nbyte order = 1",
      info, interleave, layout));
  EXPECT_EQ(12u, info.szHeightInPixel);
  EXPECT_EQ(7u, info.szWidthInPixel);
  EXPECT_EQ("BIP", interleave);
  EXPECT_EQ(128u, layout.szHeaderOffset);
  EXPECT_EQ(1u, layout.uByteOrder);
  // The set keeps the text as written, without a first "ENVI" line.
  EXPECT_EQ("12 rows", Prop<std::string>(header, "lines"));
  EXPECT_FALSE(header.contains("ENVI"));
  for (const char* name : {"bsq", "bil", "bip"}) {
    ASSERT_EQ("", ErrorOf(Read(Header("1", "1", "1", "1", name), info, interleave, layout)));
    std::string upper = name;
    for (char& c : upper) c = char(c - 'a' + 'A');
    EXPECT_EQ(upper, interleave);
  }
}

TEST_F(EnviHeaderFile, HeaderNameFollowsTheRasterName) {
  const std::string folder = Path("dir.v2");
  fs::create_directories(folder);
  const std::string valid = Header("1", "1", "1", "1", "bsq");
  // ".hdr" wins over ".HDR"; without ".hdr" the ".HDR" one is read.
  tqtest::WriteFile(folder + "/a.hdr", valid);
  tqtest::WriteFile(folder + "/a.HDR", "ENVI\n");
  tqtest::WriteFile(folder + "/b.HDR", valid);
  tqacc::CImage2D::Info info;
  std::string interleave;
  for (const char* raster : {"/a.bsq", "/a.BSQ", "/b.bil", "/b.BIL"})
    EXPECT_EQ("", ErrorOf(tqioenviex::TqENVI_LoadHeader((folder + raster).c_str(), info, interleave))) << raster;
  // Backslashes are folder separators too.
  std::string windows = folder + "/a.bsq";
  windows[windows.rfind('/')] = '\\';
  EXPECT_EQ("", ErrorOf(tqioenviex::TqENVI_LoadHeader(windows.c_str(), info, interleave)));
  // The last dot counts, also in a folder name; no dot at all is refused.
  EXPECT_EQ(Path("dir.HDR"), ValueOf(tqioenviex::TqENVI_HeaderNameForReading(folder + "/noext")));
  tqtest::WriteFile(Path("dir.hdr"), valid);
  EXPECT_EQ(Path("dir.hdr"), ValueOf(tqioenviex::TqENVI_HeaderNameForReading(folder + "/noext")));
  EXPECT_EQ("Wrong file name", ErrorOf(tqioenviex::TqENVI_HeaderNameForReading("noext")));
  EXPECT_EQ("Wrong file name", ErrorOf(tqioenviex::TqENVI_LoadHeader("noext", info, interleave)));
  EXPECT_NE("", ErrorOf(tqioenviex::TqENVI_LoadHeader((folder + "/missing.bsq").c_str(), info, interleave)));
  tqtest::WriteFile(folder + "/empty.hdr", "");
  EXPECT_NE("", ErrorOf(tqioenviex::TqENVI_LoadHeader((folder + "/empty.bsq").c_str(), info, interleave)));
  EXPECT_REPORT_COND((void)ErrorOf(tqioenviex::TqENVI_LoadHeader(nullptr, info, interleave)), "Input filename is NULL",
                     "nullptr == pStrFN");
}

TEST(EnviHeaderShared, SpectralHeaderKeepsWavelengthsBandNamesAndMapInfo) {
  TQIOENVI_SHARED(path, "envi/enmap_berlin.hdr");
  const auto header = Parsed(tqtest::ReadFile(path));
  ASSERT_EQ(1u, header.count("wavelength"));
  const std::string wavelength = header.at("wavelength");
  ASSERT_FALSE(wavelength.empty());
  EXPECT_EQ('{', wavelength.front());
  EXPECT_EQ('}', wavelength.back());
  EXPECT_EQ(177u, tqtest::RegexSplit(wavelength.substr(1, wavelength.size() - 2), ",").size());
  EXPECT_NE(std::string::npos, wavelength.find("0.460000"));
  const std::string names = header.at("band names");
  EXPECT_EQ(177u, tqtest::RegexSplit(names.substr(1, names.size() - 2), ",").size());
  EXPECT_EQ("-99", header.at("data ignore value"));
  EXPECT_EQ(0u, header.at("map info").find("{UTM, 1.000, 1.000, 380952.370, 5820372.350"));
  EXPECT_EQ("177", header.at("bands"));
  EXPECT_EQ("2", header.at("data type"));
}

}  // namespace
