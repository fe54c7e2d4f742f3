#pragma once
// Test converters and factories: a factory of one provider for a list of kinds that counts
// its creations, builds and destructions and can be told to create nothing or to make
// converters whose build fails.
#include <memory>
#include <string>
#include <vector>

#include "acc_coord_conv.h"
#include "core_error.h"
#include "core_properties.h"
#include "tq_test.h"

namespace tqacctest {

using tqacc::CCoordConv;

struct SCounts {
  int creates = 0;
  int builds = 0;
  int destroys = 0;
};

// Converts type 4 to (row, column) = (latitude * 10, longitude * 10); other kinds keep the
// base behaviour.
class CTestConverter : public CCoordConv {
 public:
  CTestConverter(tqacc::CCoordConvFactory* pFactory, SCounts& counts, bool bFailBuild, std::string provider)
      : CCoordConv(pFactory), m_counts(counts), m_bFailBuild(bFailBuild), m_provider(std::move(provider)) {}
  std::string provider() override { return m_provider; }
  tqcore::CExpected<bool> build(const tqcore::CProperties&) override {
    ++m_counts.builds;
    if (m_bFailBuild) return tqcore::CError(__LINE__, "test", "build", "Build failed", tqcore::CError::kERROR, 0);
    return false;  // a held value, false included, is success
  }
  std::vector<Type> supportedConvTypes() override { return {kLatLonH2RowCol}; }

 protected:
  Point convert(const Point& p) override {
    Point out{};
    out.m_v[0] = p.m_v[0] * 10.0;
    out.m_v[1] = p.m_v[1] * 10.0;
    return out;
  }

 private:
  SCounts& m_counts;
  bool m_bFailBuild;
  std::string m_provider;
};

// Overrides nothing it need not: its conversions are the base's.
class CBareConverter : public CCoordConv {
 public:
  using CCoordConv::CCoordConv;
  std::string provider() override { return "BARE"; }
  tqcore::CExpected<bool> build(const tqcore::CProperties&) override { return true; }
  using CCoordConv::absoluteHorizontalAccuracy3Sigma;
  using CCoordConv::absoluteHorizontalAccuracyCE;
  using CCoordConv::convert;
  using CCoordConv::geolocationError;
  using CCoordConv::geolocationErrorV2;
};

class CTestFactory : public tqacc::CCoordConvFactory {
 public:
  enum Mode { kMAKES, kMAKES_NOTHING, kBUILD_FAILS, kBARE };
  CTestFactory(std::string provider, std::vector<CCoordConv::Type> kinds, Mode mode = kMAKES,
               std::vector<std::string> texts = {})
      : m_provider(std::move(provider)), m_kinds(std::move(kinds)), m_texts(std::move(texts)), m_mode(mode) {}

  std::string provider() override { return m_provider; }
  bool isCordConvTypeSupported(const CCoordConv::Type& type) const override {
    for (auto k : m_kinds)
      if (k == type) return true;
    return false;
  }
  bool isCordConvTypeSupported(const std::string& type) const override {
    for (const auto& t : m_texts)
      if (t == type) return true;
    return false;
  }
  CCoordConv* create(const CCoordConv::Type&, const tqcore::CProperties&) override { return make(); }
  CCoordConv* create(const std::string&, const tqcore::CProperties&) override { return make(); }
  void destroy(CCoordConv* pConverter) override {
    ++counts.destroys;
    delete pConverter;
  }

  SCounts counts;

 private:
  CCoordConv* make() {
    ++counts.creates;
    if (m_mode == kMAKES_NOTHING) return nullptr;
    if (m_mode == kBARE) return new CBareConverter(this);
    return new CTestConverter(this, counts, m_mode == kBUILD_FAILS, m_provider);
  }
  std::string m_provider;
  std::vector<CCoordConv::Type> m_kinds;
  std::vector<std::string> m_texts;
  Mode m_mode;
};

// The message of an error result (and marks it inspected); empty for a value.
template <typename T>
std::string ErrorOf(tqcore::CExpected<T>& exp) {
  return exp.isError() ? std::string(exp.error().messageOnly()) : std::string();
}

}  // namespace tqacctest
