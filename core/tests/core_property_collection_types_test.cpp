#include <cstddef>
#include <string>
#include <vector>

#include "core_properties.h"
#include "core_property_collection_types.h"
#include "core_property_io.h"
#include "core_type_system.h"
#include "tq_test.h"

namespace {

using tqcore::CProperties;
using tqcore::CPropertyCollectionHelper;
using tqcore::CPropertyCollectionTypes;
using tqcore::PGet;

// Every field sits at the byte the image format fixes; a packing slip here would move every
// record after it.
TEST(CollectionImageRecords, FieldsSitAtTheirImageOffsets) {
  using H = CPropertyCollectionTypes::CFSH;
  using L = CPropertyCollectionTypes::CLoPDH;
  using D = CPropertyCollectionTypes::CPD;
#define TQ_FIELD(R, f, at) {#R "::" #f, offsetof(R, f), at}
  const struct {
    const char* field;
    size_t offset;
    size_t expected;
  } fields[] = {
      TQ_FIELD(H, u32Flags, 4),       TQ_FIELD(H, u64DataAreaSize, 8), TQ_FIELD(H, u64LoDPOffset, 16),
      TQ_FIELD(H, u64CreationTS, 24), TQ_FIELD(H, u64UpdateTS, 32),    TQ_FIELD(H, cName, 40),
      TQ_FIELD(H, u32CRC, 104),       TQ_FIELD(L, u32NoPD, 4),         TQ_FIELD(L, u32CRC, 8),
      TQ_FIELD(D, u32TypeCode, 4),    TQ_FIELD(D, u64Size, 8),         TQ_FIELD(D, u64MaxSize, 16),
      TQ_FIELD(D, u64Offset, 24),     TQ_FIELD(D, u64MinValue, 32),    TQ_FIELD(D, u64MaxValue, 40),
      TQ_FIELD(D, cName, 48),         TQ_FIELD(D, u32Flags, 112),
      TQ_FIELD(CPropertyCollectionTypes::CPVH, u32CRC, 4),
  };
#undef TQ_FIELD
  for (const auto& f : fields) EXPECT_EQ(f.expected, f.offset) << f.field;

  // The markers are the four ASCII bytes in memory order.
  const uint32_t markers[] = {H::kMARKER, L::kMARKER, D::kMARKER, CPropertyCollectionTypes::CPVH::kMARKER};
  const char* texts[] = {"TQHP", "LoPD", "TQPD", "TQPV"};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(std::string(texts[i]), std::string(reinterpret_cast<const char*>(&markers[i]), 4));

  // Only bit 31 is the array flag; setting it keeps the other bits.
  D d{};
  d.u32Flags = 0x5;
  EXPECT_FALSE(d.isArray());
  d.setIsArray();
  EXPECT_TRUE(d.isArray());
  EXPECT_EQ(0x80000005u, d.u32Flags);
}

TEST(CollectionTypeCodes, AliasesShareTheFirstPublicName) {
  // "string" has the aliases "enum" and "path": one code, listed under the name registered first.
  const uint32_t code = CPropertyCollectionHelper::GetCodedForTypePublic("string");
  EXPECT_EQ(code, CPropertyCollectionHelper::GetCodedForTypeInternal(tqcore::CTypes::InternalTypeForTypeID(12)));
  EXPECT_EQ("string", CPropertyCollectionHelper::GetTypePublicForCoded(code));
  EXPECT_EQ(tqcore::CTypes::InternalTypeForTypeID(12), CPropertyCollectionHelper::GetTypeInternalForCoded(code));
  // An internal name the registry does not know takes the code of "undefined".
  EXPECT_EQ(CPropertyCollectionHelper::GetCodedForTypePublic("undefined"),
            CPropertyCollectionHelper::GetCodedForTypeInternal("no such internal type"));
}

struct DescriptorCase {
  const char* line;
  const char* error;  // nullptr: success
  const char* fullPath;
  std::vector<std::string> parentPath;
  const char* name;
  const char* publicType;
  std::vector<std::string> paramKeys;
};

TEST(CollectionDescriptor, CutsLinesIntoPathTypeAndParameters) {
  const char* kBadFormed = "Descriptor bad formed, required <FULLPATH>:<PUBLICTYPE>:<PARAMS>";
  const std::vector<DescriptorCase> cases = {
      {"a/b/c:uint32:x:uint32=1|y:uint32=2", nullptr, "a/b/c", {"a", "b"}, "c", "uint32", {"x", "y"}},
      {"top:properties", nullptr, "top", {}, "top", "properties", {}},
      {"s:string: x:int32=3 |  | y:string=a b ", nullptr, "s", {}, "s", "string", {"x", "y"}},
      {"v:float64:w:vector<int32>=[1,2,3]", nullptr, "v", {}, "v", "float64", {"w"}},
      {"no colon at all", kBadFormed, "", {}, "", "", {}},
      {"trailing:", kBadFormed, "", {}, "", "", {}},
      {"", kBadFormed, "", {}, "", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string fullPath, name, publicType;
    std::vector<std::string> parentPath;
    CProperties params;
    auto exp = CPropertyCollectionHelper::GetInfoForDescriptor(c.line, fullPath, parentPath, name, publicType, params);
    if (c.error != nullptr) {
      ASSERT_TRUE(exp.isError());
      EXPECT_STREQ(c.error, exp.error().messageOnly());
      EXPECT_TRUE(params.isEmpty());
      continue;
    }
    ASSERT_FALSE(exp.isError()) << exp.error().message();
    EXPECT_TRUE(exp.get());
    EXPECT_EQ(c.fullPath, fullPath);
    EXPECT_EQ(c.parentPath, parentPath);
    EXPECT_EQ(c.name, name);
    EXPECT_EQ(c.publicType, publicType);
    std::vector<std::pair<std::string, uint32_t>> keys;
    params.keys(keys);
    std::vector<std::string> names;
    for (const auto& k : keys) names.push_back(k.first);
    EXPECT_EQ(c.paramKeys, names);
  }
}

TEST(CollectionDescriptor, ParameterValuesAreTypedAndKeepTheirColons) {
  std::string fullPath, name, publicType;
  std::vector<std::string> parentPath;
  CProperties params;
  auto exp = CPropertyCollectionHelper::GetInfoForDescriptor(
      "a/b/c:uint32:x:uint32=1|y:uint32=2|u:string=http://h:80|w:vector<int32>=[4, 5]", fullPath, parentPath, name,
      publicType, params);
  ASSERT_FALSE(exp.isError()) << exp.error().message();
  EXPECT_EQ(1u, PGet<uint32_t>(params, "x", 0u, nullptr));
  EXPECT_EQ(2u, PGet<uint32_t>(params, "y", 0u, nullptr));
  EXPECT_EQ("http://h:80", PGet<std::string>(params, "u", std::string(), nullptr));
  EXPECT_EQ((std::vector<int32_t>{4, 5}), PGet<std::vector<int32_t>>(params, "w", {}, nullptr));
}

TEST(CollectionDescriptor, FirstFailingParameterEndsTheCallKeepingEarlierOnes) {
  std::string fullPath, name, publicType;
  std::vector<std::string> parentPath;
  CProperties params;
  auto exp = CPropertyCollectionHelper::GetInfoForDescriptor("p/q:uint32:x:uint32=1|y:nosuchtype=2|z:uint32=3",
                                                             fullPath, parentPath, name, publicType, params);
  ASSERT_TRUE(exp.isError());
  EXPECT_STREQ("property-string-io [k=y;t=nosuchtype] not found", exp.error().messageOnly());
  // Outputs filled before the failure keep their values; items before it stay set.
  EXPECT_EQ("p/q", fullPath);
  EXPECT_EQ(std::vector<std::string>{"p"}, parentPath);
  EXPECT_EQ("q", name);
  EXPECT_EQ("uint32", publicType);
  EXPECT_TRUE(params.contains("x"));
  EXPECT_FALSE(params.contains("y"));
  EXPECT_FALSE(params.contains("z"));

  // An item without a type is refused by the property text form.
  CProperties other;
  auto bad = CPropertyCollectionHelper::GetInfoForDescriptor("p:uint32:justtext", fullPath, parentPath, name,
                                                             publicType, other);
  ASSERT_TRUE(bad.isError());
  EXPECT_STREQ("Bad-formed key:type [justtext]", bad.error().messageOnly());
}

}  // namespace
