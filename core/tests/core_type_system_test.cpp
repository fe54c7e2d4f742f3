#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core_crc.h"
#include "core_property_collection_types.h"
#include "core_type_system.h"
#include "tq_test.h"

using namespace tqcore;

namespace {

struct TestTypes : CTypes {
  using CTypes::ExistsInternal;
  using CTypes::RegisterType;
};

struct SBuiltin {
  uint32_t id;
  const char* name;
  uint32_t crc;
};
const SBuiltin kBuiltins[] = {
    {0, "NIL", 0xFA14712C},          {1, "bool", 0xFFD47CAB},           {2, "uint64", 0xFC2AE49F},
    {3, "int64", 0xFA81CE44},        {4, "uint32", 0xFE684B08},         {5, "int32", 0xF8C361D3},
    {6, "uint16", 0xFCE5BD48},       {7, "int16", 0xFA4E9793},          {8, "uint8", 0xFB533CDC},
    {9, "int8", 0xF868B0F3},         {10, "float32", 0xF8CEE2D6},       {11, "float64", 0xFA8C4D41},
    {12, "string", 0xFC185F13},      {13, "properties", 0xFA9E3EF3},    {14, "propertycollection", 0xFE120CC1},
    {15, "buffer", 0xFA2B4FB1},      {16, "vector<bool>", 0xFC2AA150},  {17, "vector<uint64>", 0xFE648885},
    {18, "vector<int64>", 0xFAD81C2F}, {19, "vector<uint32>", 0xFAE2447D}, {20, "vector<int32>", 0xFE5ED0D7},
    {21, "vector<uint16>", 0xFC415AE7}, {22, "vector<int16>", 0xF8FDCE4D}, {23, "vector<uint8>", 0xFBA5986B},
    {24, "vector<int8>", 0xFF31C5F1}, {25, "vector<float32>", 0xF829C3B8}, {26, "vector<float64>", 0xFCAF0F40},
    {27, "vector<string>", 0xFCBA1FBE}, {28, "vector<properties>", 0xF8E65A22},
};

// The system checksum computed independently by python3 for every public name.
std::vector<uint32_t> PythonTypeCRCs() {
  std::string names;
  for (const auto& b : kBuiltins) names += std::string(b.name) + "\n";
  const char* script =
      "import sys\n"
      "t=[]\n"
      "for i in range(256):\n"
      "  c=i\n"
      "  for _ in range(8): c=(c>>1)^0x04C11DB7 if c&1 else c>>1\n"
      "  t.append(c)\n"
      "for n in sys.stdin.read().split():\n"
      "  r=(~0xFEEDBEEF)&0xFFFFFFFF\n"
      "  for b in n.encode(): r=(r>>8)^t[(r^b)&0xFF]\n"
      "  print((~r)&0xFFFFFFFF)\n";
  auto res = tqtest::RunProcess({"/usr/bin/python3", "-c", script}, {}, names);
  EXPECT_EQ(0, res.exitCode) << res.err;
  std::vector<uint32_t> out;
  std::istringstream in(res.out);
  uint64_t v;
  while (in >> v) out.push_back(static_cast<uint32_t>(v));
  return out;
}

}  // namespace

TEST(TypeName, ExtractCutsNormalisesAndCaches) {
  const char* a = ExtractT("static const char* f() [with T = unsigned int]", "T");
  EXPECT_STREQ("unsignedint", a);
  EXPECT_EQ(a, ExtractT("static const char* f() [with T = unsigned int]", "T"));
  EXPECT_STREQ("std::vector<int>", ExtractT("void g() [with T = std::vector<int, std::allocator<int> >]", "T"));
  // The greedy group runs to the last allocator.
  EXPECT_STREQ("std::vector<std::vector<int,std::allocator<int>>,std::allocator<std::vector<int>",
               ExtractT("void h() [with T = std::vector<std::vector<int, std::allocator<int> >, "
                        "std::allocator<std::vector<int, std::allocator<int> > > >]",
                        "T"));
  EXPECT_STREQ("unsignedshort", VSExtractT("tqcore::GetTypeNameHelper<unsigned short>::GetTypeName", nullptr, nullptr));
  // A name seen first by one function is answered from the cache by the other.
  const char* v = VSExtractT("tqcore::GetTypeNameHelper<class tqcore::NIL >::GetTypeName", nullptr, nullptr);
  EXPECT_EQ(v, ExtractT("tqcore::GetTypeNameHelper<class tqcore::NIL >::GetTypeName", "T"));
  EXPECT_EQ(GetTypeNameHelper<int>::GetTypeName(), GetTypeNameHelper<int>::GetTypeName());
  EXPECT_STREQ("int", GetTypeNameHelper<int>::GetTypeName());
}

TEST(TypeRegistry, BuiltinIdsNamesAndAliases) {
  for (const auto& b : kBuiltins) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(b.id, CTypes::TypeIDForPublicType(b.name));
    EXPECT_STREQ(b.name, CTypes::PublicTypeForTypeID(b.id));
    EXPECT_EQ(b.crc, CTypes::TypeCRCForTypeID(b.id));
    EXPECT_EQ(b.id, CTypes::TypeIDForInternalType(CTypes::InternalTypeForTypeID(b.id)));
  }
  EXPECT_EQ(2u, CTypes::TypeIDForPublicType("size_t"));
  EXPECT_EQ(17u, CTypes::TypeIDForPublicType("vector<size_t>"));
  EXPECT_EQ(12u, CTypes::TypeIDForPublicType("enum"));
  EXPECT_EQ(12u, CTypes::TypeIDForPublicType("path"));
  EXPECT_EQ(12u, CTypes::TypeIDForInternalType("std::__cxx11::basic_string<char>"));
  EXPECT_STREQ("uint64", GetPublicTypeName<uint64_t>());
  EXPECT_STREQ("int32", CTypes::TypePublic(GetTypeNameHelper<int>::GetTypeName()));
  EXPECT_STREQ(CTypes::InternalTypeForTypeID(2), CTypes::TypeInternal("size_t"));
  EXPECT_STREQ("undefined", GetPublicTypeName<std::vector<CBuffer>>());
  EXPECT_EQ(29u, GetTypeIDHelper<std::vector<CBuffer>>::GetTypeID());
  EXPECT_STREQ("", CTypes::PublicTypeForTypeID(29));
  EXPECT_EQ(nullptr, CTypes::PublicTypeForTypeID(16384));
  EXPECT_EQ(0u, CTypes::TypeCRCForTypeID(16384));
  EXPECT_STREQ("undefined", CTypes::TypePublic("no-such-type"));
  EXPECT_STREQ("undefined", CTypes::TypeInternal("no-such-type"));
  EXPECT_EQ(0xFFFFFFFFu, CTypes::TypeIDForInternalType("no-such-type"));

  // Public names of ids 0 to 28: 29 first names and 4 aliases. With g++ the string type's own
  // internal name is "std::__cxx11::basic_string<char>", so the core's second internal name for
  // id 12 coincides with it and the internal names number 29, not 30.
  std::vector<std::string> names;
  CTypes::Enumerate(names);
  size_t nPublic = 0;
  for (const auto& n : names) nPublic += CTypes::TypeIDForPublicType(n) <= 28 ? 1 : 0;
  EXPECT_EQ(33u, nPublic);
  std::vector<std::string> internals;
  CTypes::EnumerateInternal(internals);
  size_t nInternal = 0;
  for (const auto& n : internals) nInternal += CTypes::TypeIDForInternalType(n) <= 28 ? 1 : 0;
  EXPECT_EQ(29u, nInternal);
}

TEST(TypeRegistry, TypeCRCsMatchPythonReference) {
  const auto crcs = PythonTypeCRCs();
  ASSERT_EQ(std::size(kBuiltins), crcs.size());
  for (size_t i = 0; i < crcs.size(); ++i) EXPECT_EQ(crcs[i], CTypes::TypeCRCForTypeID(kBuiltins[i].id)) << kBuiltins[i].name;
}

TEST(TypeRegistry, RegistrationRules) {
  // Spaces are stripped from the stored name, the CRC is of the name as passed.
  TestTypes::RegisterType(" my type ", "internal::mytype", 16000);
  EXPECT_TRUE(CTypes::Exists("mytype"));
  EXPECT_FALSE(CTypes::Exists(" my type "));
  EXPECT_EQ(CRC32OfData(" my type ", 9, 0xFEEDBEEF), CTypes::TypeCRCForTypeID(16000));
  EXPECT_TRUE(TestTypes::ExistsInternal("internal::mytype"));

  // A new public name for a known internal name is an alias; the entry keeps its first name.
  const uint64_t nPub = CTypes::CountPublic(), nInt = CTypes::CountInternal();
  TestTypes::RegisterType("myalias", "internal::mytype", 16000);
  EXPECT_EQ(nPub + 1, CTypes::CountPublic());
  EXPECT_EQ(nInt, CTypes::CountInternal());
  EXPECT_STREQ("mytype", CTypes::PublicTypeForTypeID(16000));
  EXPECT_EQ(16000u, CTypes::TypeIDForPublicType("myalias"));
  TestTypes::RegisterType("myalias", "internal::mytype", 16000);
  EXPECT_EQ(nPub + 1, CTypes::CountPublic());

  // Two new names on a used id replace the entry and clear its converters.
  struct CGetter : CAbstractBufferGetter {
    const void* get(const CBuffer&) const override { return nullptr; }
  };
  static CGetter g1, g2;
  CTypes::RegisterBufferGetter("internal::mytype", &g1);
  CTypes::RegisterBufferGetter("internal::mytype", &g2);
  EXPECT_EQ(&g2, CTypes::BufferGetter(16000));
  TestTypes::RegisterType("othertype", "internal::othertype", 16000);
  EXPECT_STREQ("othertype", CTypes::PublicTypeForTypeID(16000));
  EXPECT_EQ(nullptr, CTypes::BufferGetter(16000));
  EXPECT_EQ(16000u, CTypes::TypeIDForPublicType("mytype"));

  TestTypes::RegisterType("lasttype", "internal::lasttype", 16383);
  EXPECT_STREQ("lasttype", CTypes::PublicTypeForTypeID(16383));
  EXPECT_REPORT_COND(TestTypes::RegisterType("toofar", "internal::toofar", 16384),
                     "TypeID overflow or invalid/undefined value for TypeID", "tid >= TypeMapBasedOnArray::kMAXTYPES");
  EXPECT_FALSE(CTypes::Exists("toofar"));

  struct CText : CAbstractPropertyStringIO {
    CExpected<uint64_t> fromstring(CProperties&, const std::string&, const std::string&,
                                   const std::string&) const override {
      return uint64_t(0);
    }
    CExpected<uint64_t> tostring(const CProperties&, const std::string&, const std::string&,
                                 std::string&) const override {
      return uint64_t(0);
    }
  };
  static CText text;
  EXPECT_REPORT_COND(CTypes::RegisterPropertyStringIO("internal::unknown", &text),
                     "Public type not found [internal type: internal::unknown]!", "0 == mapIP.count(strType)");
  EXPECT_REPORT_COND(CTypes::RegisterPropertyStringIO("internal::lasttype", nullptr), "Handler cannot be NULL",
                     "nullptr == pValue");

  std::vector<std::string> names{"already"};
  CTypes::Enumerate(names);
  EXPECT_EQ(CTypes::CountPublic() + 1, names.size());
}

TEST(TypeRegistry, UnregisteredIdAndPrint) {
  EXPECT_STREQ("", CTypes::InternalTypeForTypeID(15000));
  EXPECT_EQ(0u, CTypes::TypeCRCForTypeID(15000));
  EXPECT_EQ(nullptr, CTypes::PropertyMemoryIO(15000));
  EXPECT_EQ(nullptr, CTypes::BufferStringIO(1));
  for (uint32_t id : {0u, 14u, 16u}) {
    EXPECT_EQ(nullptr, CTypes::BufferGetter(id));
    EXPECT_EQ(nullptr, CTypes::BufferSetter(id));
    EXPECT_EQ(nullptr, CTypes::PropertyMemoryIO(id));
    EXPECT_EQ(nullptr, CTypes::PropertyStringIO(id));
    EXPECT_EQ(nullptr, CTypes::BufferStringIO(id));
  }
  const std::string path = tqtest::TempDir() + "/types.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(nullptr, f);
  CTypes::Print(f);
  std::fclose(f);
  const std::string text = tqtest::ReadFile(path);
  EXPECT_EQ(0u, text.find("TQORVANTIS CORE TYPES REPORT, OS=Linux\n"));
  char line[256];
  std::snprintf(line, sizeof(line), "%03u %30s %s %s %s %s %s (%s)\n", 16u, "vector<bool>", " -- ", " -- ", " -- ",
                " -- ", " -- ", CTypes::InternalTypeForTypeID(16));
  EXPECT_NE(std::string::npos, text.find(line));
  EXPECT_EQ(std::string::npos, text.find("size_t"));
  EXPECT_EQ(std::string::npos, text.find("\n029 "));
}

TEST(TypeCodes, CodesFollowFirstPublicName) {
  const uint32_t code = CPropertyCollectionHelper::GetCodedForTypePublic("uint64");
  EXPECT_EQ(CRC32OfData("uint64", 6, 0x3569BCEF), code);
  EXPECT_EQ(code, CPropertyCollectionHelper::GetCodedForTypeInternal(CTypes::InternalTypeForTypeID(2)));
  EXPECT_EQ("uint64", CPropertyCollectionHelper::GetTypePublicForCoded(code));
  EXPECT_EQ(CTypes::InternalTypeForTypeID(2), CPropertyCollectionHelper::GetTypeInternalForCoded(code));
  EXPECT_EQ("undefined", CPropertyCollectionHelper::GetTypeInternalForCoded(12345));
  EXPECT_EQ("undefined", CPropertyCollectionHelper::GetTypePublicForCoded(12345));

  CPropertyCollectionTypes::CPD a{}, b{};
  a.u32TypeCode = b.u32TypeCode = code;
  a.u64Offset = 0x10;
  b.u64Offset = 0x100000010ull;
  std::snprintf(a.cName, sizeof(a.cName), "x");
  std::snprintf(b.cName, sizeof(b.cName), "x");
  EXPECT_EQ(a.crc32Compute(), b.crc32Compute());
  char head[9];
  std::snprintf(head, sizeof(head), "%08x", code);
  const std::string t = std::string(head) + "0000000000000010" + "x";
  EXPECT_EQ(CRC32OfData(t.data(), t.size(), 0x960584FA), a.crc32Compute());
  a.setIsArray();
  EXPECT_TRUE(a.isArray());
  EXPECT_EQ("uint64", a.typePublic());

  CPropertyCollectionTypes::CFSH h{};
  h.u32Marker = CPropertyCollectionTypes::CFSH::kMARKER;
  EXPECT_TRUE(h.isValid());
  h.crc32Update();
  const uint32_t first = h.u32CRC;
  h.crc32Update();
  EXPECT_NE(first, h.u32CRC);  // the new check depends on the old one
}

TEST(TypeName, CacheHitsCompareTheWholeName) {
  // Two compiler names of equal length with the same cache checksum: the checksum is linear
  // in the message bits, so a combination of bit flips that leaves it unchanged is found by
  // elimination over the low five bits of sixteen letters (they stay within '`'..DEL).
  const std::string head = "static const char* f() [with T = ";
  const std::string base = head + std::string(16, 'a') + "]";
  auto crcOf = [](const std::string& s) { return CRC32OfData(s.data(), s.size(), 0xFAF1F99A); };
  const uint32_t crcBase = crcOf(base);
  // Rows indexed by their leading bit; a flip set that reduces to 0 leaves the checksum as it is.
  struct SRow {
    uint32_t value = 0;
    std::vector<bool> flips;
  };
  std::vector<SRow> pivots(32);
  std::vector<bool> kernel;
  for (size_t bit = 0; bit < 80 && kernel.empty(); ++bit) {
    std::string flipped = base;
    flipped[head.size() + bit / 5] ^= static_cast<char>(1u << (bit % 5));
    SRow row{crcOf(flipped) ^ crcBase, std::vector<bool>(80, false)};
    row.flips[bit] = true;
    while (row.value != 0) {
      SRow& pivot = pivots[31 - __builtin_clz(row.value)];
      if (pivot.value == 0) {
        pivot = row;
        break;
      }
      row.value ^= pivot.value;
      for (size_t k = 0; k < 80; ++k) row.flips[k] = row.flips[k] != pivot.flips[k];
    }
    if (row.value == 0) kernel = row.flips;
  }
  ASSERT_FALSE(kernel.empty());
  std::string twin = base;
  for (size_t bit = 0; bit < 80; ++bit)
    if (kernel[bit]) twin[head.size() + bit / 5] ^= static_cast<char>(1u << (bit % 5));
  ASSERT_NE(base, twin);
  ASSERT_EQ(crcBase, crcOf(twin));

  EXPECT_EQ(std::string(16, 'a'), ExtractT(base.c_str(), "T"));
  EXPECT_EQ(twin.substr(head.size(), 16), ExtractT(twin.c_str(), "T"));
}
