#pragma once
// tqacc::CCSCoordConvFactoryRegistry: the process's list of coordinate-converter factories that
// plug-ins add (and remove and delete themselves). It picks a factory by provider name and
// conversion kind, has it create and build a converter, and gives converters back to the
// factory that made them. It owns neither factories nor converters.
#include <cstdint>
#include <functional>
#include <string>

#include "acc_coord_conv.h"
#include "acc_export.h"
#include "core_expected.h"
#include "core_service.h"

namespace tqcore {
class CProperties;
}

namespace tqacc {

class TQACC_API CCSCoordConvFactoryRegistry : public tqcore::CCoreService {
 public:
  CCSCoordConvFactoryRegistry();
  ~CCSCoordConvFactoryRegistry() override;
  CCSCoordConvFactoryRegistry(const CCSCoordConvFactoryRegistry&) = delete;
  CCSCoordConvFactoryRegistry& operator=(const CCSCoordConvFactoryRegistry&) = delete;

  static const char* Type() { return "tqacc::CCSCoordConvFactoryRegistry"; }
  const char* type() const override { return Type(); }

  // Gives the factory the next id (1, 2, ...; never reused) and stores it.
  tqcore::CExpected<bool> itemAdd(CCoordConvFactory& factory);
  // Forgets the factory; the object is untouched.
  tqcore::CExpected<bool> itemRemove(const uint32_t& id);
  bool contains(const uint32_t& id) const;
  uint64_t count() const;
  const CCoordConvFactory* item(const uint32_t& id) const;
  CCoordConvFactory* item(const uint32_t& id);
  // Calls callback per registered id until it returns false (then false); empty callback: true.
  bool enumerate(const std::function<bool(const uint32_t&)>& callback) const;

  // A converter from the first factory, in ascending id order, whose provider equals provider
  // exactly and that supports the kind ("Unsupported provider type" when none; "Could not
  // create" when it makes none). The kind form skips build when the boolean property
  // "NotBuild" is true; the text form always builds. A failed build hands the converter back
  // to its factory and returns the build's error.
  tqcore::CExpected<CCoordConv*> createFor(const std::string& type, const tqcore::CProperties& properties,
                                           const char* provider);
  tqcore::CExpected<CCoordConv*> createFor(const CCoordConv::Type& type, const tqcore::CProperties& properties,
                                           const char* provider);
  // Hands the converter to its own factory's destroy.
  void destroy(CCoordConv* pObject);

 private:
  struct Impl;
  Impl* m_pImpl;
};

}  // namespace tqacc
