#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core_properties.h"
#include "core_property_collection_maker.h"
#include "core_type_system.h"
#include "support/core_property_collection_image.h"
#include "support/core_python_crc.h"
#include "tq_test.h"

namespace {

using tqcore::CPropertyCollectionMaker;
using tqcore::CPropertyCollectionTypes;
using tqtest::collection::MakeImage;
using tqtest::collection::WrapInCollection;
using CFSH = CPropertyCollectionTypes::CFSH;
using CLoPDH = CPropertyCollectionTypes::CLoPDH;
using CPD = CPropertyCollectionTypes::CPD;

TEST(CollectionMakerSize, DescriptorsGiveTheirImageSizeOrTheirError) {
  const struct {
    std::string descriptor;
    uint64_t size;
    const char* error;
  } cases[] = {
      {"gain:float64", 264, nullptr},
      {"cam/gain:float64", 520, nullptr},
      {"# only a comment\n\n   \n  # another", 128, nullptr},
      {"name:string:maxlength:uint64=15", 112 + 8 + 16 + 16 + 120, nullptr},
      {"a:int32:", 112 + 12 + 16 + 120, nullptr},
      {"n:size_t\np:path:maxlength:uint64=3\ne:enum:maxlength:uint64=3\nv:vector<size_t>:maxvecsize:uint64=2",
       128 + 4 * 128 + 8 + 4 + 4 + 40, nullptr},
      {"name:string", 0, "Parameter maxlength is ZERO"},
      {"a : int32", 0, "Unsupported type"},
      {"flags:vector<bool>:maxvecsize:uint64=4", 0, "Unsupported type"},
      {"sub:propertycollection", 0, "Unsupported type"},
      {"", 0, "Descriptor is empty"},
      {"nocolon", 0, "Descriptor bad formed, required <FULLPATH>:<PUBLICTYPE>:<PARAMS>"},
      {"a//b:int8", 0, "Empty name in path [a//b]"},
      {"/b:int8", 0, "Empty name in path [/b]"},
      {"a/:int8", 0, "Empty name in path [a/]"},
      {std::string(64, 'p') + ":int8", 0, "Property name too long"},
      {std::string(64, 'c') + "/x:int8", 0, "Collection name too long"},
      // Sizes that do not fit 64 bits are errors, never a wrapped small size.
      {"s:string:maxlength:uint64=18446744073709551615", 0, "Parameter maxlength is too large"},
      {"v:vector<float64>:maxvecsize:uint64=4611686018427387904", 0, "Parameter maxvecsize is too large"},
      {"b:buffer:bytes:uint64=18446744073709551600", 0, "Parameter bytes is too large"},
      {"vs:vector<string>:maxvecsize:uint64=4294967296|maxlength:uint64=4294967296", 0,
       "Parameter maxvecsize is too large"},
      {"a:string:maxlength:uint64=9223372036854775807\nb:string:maxlength:uint64=9223372036854775807", 0,
       "Collection size does not fit 64 bits"},
  };
  for (const auto& c : cases) {
    auto exp = CPropertyCollectionMaker::ComputeSize(c.descriptor);
    if (c.error == nullptr) {
      ASSERT_FALSE(exp.isError()) << c.descriptor << ": " << exp.error().messageOnly();
      EXPECT_EQ(c.size, exp.get()) << c.descriptor;
    } else {
      ASSERT_TRUE(exp.isError()) << c.descriptor;
      EXPECT_STREQ(c.error, exp.error().messageOnly()) << c.descriptor;
    }
  }
}

TEST(CollectionMakerSize, NamesOf63CharactersFit) {
  auto exp = CPropertyCollectionMaker::ComputeSize(std::string(63, 'c') + "/" + std::string(63, 'p') + ":int8");
  ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
  // Root: header, the nested image behind its value header, one descriptor.
  EXPECT_EQ(128u + 8u + (128u + 8u + 1u + 120u) + 120u, exp.get());
}

TEST(CollectionMakerLayout, PropertiesComeFirstThenNestedCollectionsInOrderOfMention) {
  CPropertyCollectionTypes::CTreeInfo root;
  std::map<std::string, tqcore::CProperties> params;
  auto exp = CPropertyCollectionMaker::ParseDescriptor("b:int32\na/x:int8\nc:int16", root, params);
  ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
  ASSERT_EQ(3u, root.vPD.size());
  const char* names[] = {"b", "c", "a"};
  const uint64_t offsets[] = {0, 12, 22};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(names[i], root.vPD[i].cName);
    EXPECT_EQ(offsets[i], root.vPD[i].u64Offset) << names[i];
  }
  EXPECT_EQ(tqcore::CPropertyCollectionHelper::GetCodedForTypePublic("propertycollection"), root.vPD[2].u32TypeCode);
  EXPECT_EQ(3u, params.size());
}

TEST(CollectionMakerLayout, AliasesAreCodedByTheirCanonicalNameSoMakeSucceeds) {
  const std::string descriptor = "n:size_t\np:path:maxlength:uint64=3\nv:vector<size_t>:maxvecsize:uint64=2";
  std::vector<unsigned char> image = MakeImage(descriptor);
  CPropertyCollectionTypes::CMapInfo map;
  auto exp = CPropertyCollectionMaker::Attach(image.data(), image.size(), map);
  ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
  EXPECT_EQ("uint64", map.mapPD.at("n")->typePublic());
  EXPECT_EQ("string", map.mapPD.at("p")->typePublic());
  EXPECT_EQ("vector<uint64>", map.mapPD.at("v")->typePublic());
  auto valid = CPropertyCollectionMaker::Validate(image.data(), image.size(), descriptor);
  EXPECT_FALSE(valid.isError()) << valid.error().messageOnly();
}

// The image as an independent reader sees it: python3's struct over the bytes in a file.
TEST(CollectionMakerImage, GainImageReadsInPythonStructAsLaidOut) {
  std::vector<unsigned char> image(300, 0xAB);
  auto exp = CPropertyCollectionMaker::Make(image.data(), image.size(), "gain:float64");
  ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
  // Bytes beyond the image are left as they were.
  for (size_t i = 264; i < image.size(); ++i) ASSERT_EQ(0xAB, image[i]) << i;
  const std::string file = tqtest::TempDir() + "/gain.img";
  tqtest::WriteFile(file, std::string(image.begin(), image.begin() + 264));
  const std::string script = std::string(tqtest::kPythonCrcFunction) + R"PY(
import struct
b = open(sys.argv[1], 'rb').read()
assert len(b) == 264, len(b)
marker, flags, dsz, lodp, cts, uts = struct.unpack_from('<4sIQQQQ', b, 0)
assert marker == b'TQHP' and flags == 0 and dsz == 16 and lodp == 16 and cts == uts, (marker, dsz, lodp)
assert b[40:104] == bytes(64)
hcrc, hres = struct.unpack_from('<II', b, 104)
head = bytearray(b[0:112]); head[104:108] = bytes(4)
assert hcrc == crc(bytes(head), 0x5F3A7B4E) and hres == 0
pv, pvcrc = struct.unpack_from('<4sI', b, 112)
assert pv == b'TQPV'
assert b[120:128] == bytes(8)
lo, nopd, locrc, lores = struct.unpack_from('<4sIII', b, 128)
assert lo == b'LoPD' and nopd == 1 and locrc == hcrc and lores == 0
pd, code, size, maxsize, off, mn, mx = struct.unpack_from('<4sIQQQQQ', b, 144)
name = b[192:256].rstrip(b'\0')
pflags, pres = struct.unpack_from('<II', b, 256)
assert pd == b'TQPD' and code == 0xfba52e8c and code == crc(b'float64', 0x3569BCEF)
assert size == 8 and maxsize == 8 and off == 0 and mn == 0 and mx == 0 and pflags == 0 and pres == 0
assert name == b'gain'
assert pvcrc == crc(b'%08x%016x%s' % (code, off, name), 0x960584FA)
print('ok')
)PY";
  auto r = tqtest::RunProcess({"/usr/bin/python3", "-c", script, file});
  EXPECT_EQ(0, r.exitCode) << r.err;
  EXPECT_EQ("ok\n", r.out);
}

TEST(CollectionMakerImage, TooSmallTargetIsRefusedUntouched) {
  std::vector<unsigned char> image(263, 0x5A);
  auto exp = CPropertyCollectionMaker::Make(image.data(), image.size(), "gain:float64");
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("Invalid target size", exp.error().messageOnly());
  for (unsigned char c : image) ASSERT_EQ(0x5A, c);
}

TEST(CollectionMakerImage, NullTargetAndZeroSizeAreBugReports) {
  unsigned char byte = 0;
  tqcore::CPropertyCollectionTypes::CMapInfo map;
  EXPECT_REPORT_COND((void)CPropertyCollectionMaker::Make(nullptr, 10, "a:int8"), "Pointer to memory cannot be NULL",
                     "nullptr == pTarget");
  EXPECT_REPORT_COND((void)CPropertyCollectionMaker::Attach(&byte, 0, map), "Size of memory cannot be 0",
                     "0 == szTargetSize");
  EXPECT_REPORT((void)CPropertyCollectionMaker::Validate(nullptr, 1, "a:int8"), "Pointer to memory cannot be NULL");
}

TEST(CollectionMakerAttach, NestedImageMapsCollectionsDescriptorsAndValues) {
  std::vector<unsigned char> image = MakeImage("cam/gain:float64");
  CPropertyCollectionTypes::CMapInfo map;
  auto exp = CPropertyCollectionMaker::Attach(image.data(), image.size(), map);
  ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
  ASSERT_EQ(2u, map.mapFSH.size());
  EXPECT_EQ(reinterpret_cast<CFSH*>(image.data()), map.mapFSH.at(""));
  EXPECT_EQ(reinterpret_cast<CFSH*>(image.data() + 120), map.mapFSH.at("cam"));
  ASSERT_EQ(2u, map.mapPD.size());
  EXPECT_TRUE(map.mapPD.count("cam") && map.mapPD.count("cam/gain"));
  ASSERT_EQ(1u, map.mapPVH.size());
  EXPECT_EQ(static_cast<void*>(image.data() + 120 + 112), static_cast<void*>(map.mapPVH.at("cam/gain")));
}

// Each damage of a made image and the error it gives; the image is never read outside its size.
TEST(CollectionMakerAttach, DamagedImagesFailWithTheirError) {
  using Edit = void (*)(std::vector<unsigned char>&);
  const struct {
    const char* what;
    Edit edit;
    const char* error;
  } cases[] = {
      {"zeroed header", [](std::vector<unsigned char>& b) { std::memset(b.data(), 0, 112); }, "FSH corrupted"},
      {"112 zero bytes", [](std::vector<unsigned char>& b) { b.assign(112, 0); }, "FSH corrupted"},
      {"too short", [](std::vector<unsigned char>& b) { b.resize(100); }, "Insufficient space to read FSH"},
      {"unterminated name", [](std::vector<unsigned char>& b) { b[103] = 'x'; },
       "Collection name must be null terminated"},
      {"list header copy of the checksum", [](std::vector<unsigned char>& b) { b[128 + 8] ^= 1; },
       "FSH/LoPD crc mismatch"},
      {"list header marker", [](std::vector<unsigned char>& b) { b[128] = 'X'; }, "LoPD corrupted"},
      {"list offset near 2^64",
       [](std::vector<unsigned char>& b) {
         const uint64_t v = std::numeric_limits<uint64_t>::max() - 7;
         std::memcpy(b.data() + 16, &v, 8);
       },
       "Insufficient space to read LoPDH"},
      {"list offset past the end",
       [](std::vector<unsigned char>& b) {
         const uint64_t v = 264 - 112 - 15;
         std::memcpy(b.data() + 16, &v, 8);
       },
       "Insufficient space to read LoPDH"},
      {"descriptor count", [](std::vector<unsigned char>& b) { b[128 + 4] = 2; }, "Insufficient space to read PD"},
      {"descriptor marker", [](std::vector<unsigned char>& b) { b[144] = 'X'; }, "PD corrupted"},
      {"unterminated property name", [](std::vector<unsigned char>& b) { b[144 + 111] = 'x'; },
       "Property name must be null terminated"},
      {"descriptor name", [](std::vector<unsigned char>& b) { b[144 + 48] = 'G'; }, "PD/PV crc mismatch"},
      {"descriptor type code", [](std::vector<unsigned char>& b) { b[144 + 4] ^= 1; }, "PD/PV crc mismatch"},
      {"value offset past the end", [](std::vector<unsigned char>& b) { b[144 + 24] = 200; },
       "Insufficient space to read PV"},
      {"value offset near 2^64",
       [](std::vector<unsigned char>& b) {
         const uint64_t v = std::numeric_limits<uint64_t>::max() - 3;
         std::memcpy(b.data() + 144 + 24, &v, 8);
       },
       "Insufficient space to read PV"},
      {"value size near 2^64",
       [](std::vector<unsigned char>& b) {
         const uint64_t v = std::numeric_limits<uint64_t>::max() - 100;
         std::memcpy(b.data() + 144 + 16, &v, 8);
       },
       "Insufficient space to read PV"},
      {"value header marker", [](std::vector<unsigned char>& b) { b[112] = 'X'; }, "PV corrupted"},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> image = MakeImage("gain:float64");
    c.edit(image);
    // An exactly sized copy, so that a read past the end is caught by the sanitizers.
    std::vector<unsigned char> exact(image);
    CPropertyCollectionTypes::CMapInfo map;
    auto exp = CPropertyCollectionMaker::Attach(exact.data(), exact.size(), map);
    ASSERT_TRUE(exp.isError()) << c.what;
    EXPECT_STREQ(c.error, exp.error().messageOnly()) << c.what;
  }
  // Size, minimum, maximum and flags do not enter the descriptor check.
  std::vector<unsigned char> image = MakeImage("gain:float64");
  image[144 + 8] = 4;
  image[144 + 32] = 1;
  image[144 + 112] = 1;
  CPropertyCollectionTypes::CMapInfo map;
  auto exp = CPropertyCollectionMaker::Attach(image.data(), image.size(), map);
  EXPECT_FALSE(exp.isError()) << exp.error().messageOnly();
}

// Records inside an image lie at any address: an image placed at an odd address is read and
// named through copies, never through misaligned references (checked by the sanitizer builds).
TEST(CollectionMakerAttach, ImageAtAnOddAddressAttaches) {
  std::vector<unsigned char> block(1 + 264);
  ASSERT_FALSE(CPropertyCollectionMaker::Make(block.data() + 1, 264, "gain:float64").isError());
  CPropertyCollectionTypes::CMapInfo map;
  auto exp = CPropertyCollectionMaker::Attach(block.data() + 1, 264, map);
  ASSERT_FALSE(exp.isError()) << exp.error().messageOnly();
  EXPECT_EQ("float64", map.mapPD.at("gain")->typePublic());
  EXPECT_EQ(tqcore::CTypes::InternalTypeForTypeID(11), map.mapPD.at("gain")->typeInternal());
}

TEST(CollectionMakerAttach, NestingDeeperThan100LevelsIsRefused) {
  std::string path;
  for (int i = 0; i < 100; ++i) path += "c/";
  std::vector<unsigned char> deepest = MakeImage(path + "x:int8");
  CPropertyCollectionTypes::CMapInfo map;
  auto ok = CPropertyCollectionMaker::Attach(deepest.data(), deepest.size(), map);
  ASSERT_FALSE(ok.isError()) << ok.error().messageOnly();
  EXPECT_EQ(101u, map.mapFSH.size());

  auto parse = CPropertyCollectionMaker::ComputeSize("c/" + path + "x:int8");
  ASSERT_TRUE(parse.isError());
  EXPECT_STREQ("Collection nesting deeper than 100 levels", parse.error().messageOnly());

  const std::vector<unsigned char> crafted = WrapInCollection(deepest, "c");
  CPropertyCollectionTypes::CMapInfo map2;
  auto exp = CPropertyCollectionMaker::Attach(const_cast<unsigned char*>(crafted.data()), crafted.size(), map2);
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("Collection nesting deeper than 100 levels", exp.error().messageOnly());
}

TEST(CollectionMakerValidate, MatchingDescriptorSucceedsAndTheFirstDifferenceIsReported) {
  const std::string made = "name:string:maxlength:uint64=16";
  std::vector<unsigned char> image = MakeImage(made);
  auto same = CPropertyCollectionMaker::Validate(image.data(), image.size(), made);
  ASSERT_FALSE(same.isError()) << same.error().messageOnly();
  EXPECT_TRUE(same.get());

  const struct {
    std::string descriptor;
    const char* message;
  } cases[] = {
      {"name:string:maxlength:uint64=8", "FSH[].u64DataAreaSize 17!=25\n"},
      {"other:string:maxlength:uint64=16", "PD[].cName other!=name\n"},
      {"name:string:maxlength:uint64=99999", "Invalid target size"},
  };
  for (const auto& c : cases) {
    auto exp = CPropertyCollectionMaker::Validate(image.data(), image.size(), c.descriptor);
    ASSERT_TRUE(exp.isError()) << c.descriptor;
    const tqcore::CError& e = exp.error();
    EXPECT_STREQ(c.message, e.messageOnly()) << c.descriptor;
    EXPECT_STREQ("core_property_collection_maker", e.module());
  }

  // Codes are printed as unsigned decimals, expected (descriptor) first.
  std::vector<unsigned char> u32 = MakeImage("n:uint32");
  auto exp = CPropertyCollectionMaker::Validate(u32.data(), u32.size(), "n:int32");
  ASSERT_TRUE(exp.isError());
  const std::string expected =
      "PD[n].u32TypeCode " + std::to_string(tqcore::CPropertyCollectionHelper::GetCodedForTypePublic("int32")) + "!=" +
      std::to_string(tqcore::CPropertyCollectionHelper::GetCodedForTypePublic("uint32")) + "\n";
  EXPECT_EQ(expected, exp.error().messageOnly());
}

TEST(CollectionMakerValidate, NestedDifferencesNameTheirPath) {
  std::vector<unsigned char> image = MakeImage("cam/lens/focus:float64");
  auto exp = CPropertyCollectionMaker::Validate(image.data(), image.size(), "cam/lens/focus:float32");
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("FSH[].u64DataAreaSize 524!=528\n", exp.error().messageOnly());
  auto exp2 = CPropertyCollectionMaker::Validate(image.data(), image.size(), "cam/lens/zoom:float64");
  ASSERT_TRUE(exp2.isError());
  EXPECT_STREQ("PD[cam/lens].cName zoom!=focus\n", exp2.error().messageOnly());
}

}  // namespace
