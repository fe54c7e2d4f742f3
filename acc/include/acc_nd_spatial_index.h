#pragma once
// tqacc::CNDSpatialIndex: an index over points of N dimensions. Implementations register a
// prototype under a type name; Create has the prototype of the requested type build an
// instance and Destroy hands it back. When no index can be made, Create gives the process's
// one NIL index, which answers every query with the error "NIL".
#include <cstdint>
#include <string>
#include <vector>

#include "acc_export.h"
#include "core_expected.h"
#include "core_properties.h"

namespace tqacc {

class TQACC_API CNDSpatialIndex {
 public:
  CNDSpatialIndex() = default;
  virtual ~CNDSpatialIndex() = default;
  CNDSpatialIndex(const CNDSpatialIndex&) = delete;
  CNDSpatialIndex& operator=(const CNDSpatialIndex&) = delete;

  // Forgets every point.
  virtual void clear() = 0;
  // Builds the search structure over the points added so far.
  virtual void build() = 0;
  // Drops memory that the index keeps only for adding.
  virtual void shrink() = 0;
  // One point of the index's dimension count under an item id.
  virtual tqcore::CExpected<bool> add(const std::vector<float>& point, uint64_t item) = 0;
  virtual tqcore::CExpected<bool> add(const std::vector<double>& point, uint64_t item) = 0;
  virtual tqcore::CExpected<bool> add(const double* pPoint, uint64_t nDimensions, uint64_t item) = 0;
  // The k nearest items of a query point (ids and distances, nearest first); the count found.
  virtual tqcore::CExpected<unsigned long long> knnSearch(const std::vector<float>& query, uint64_t k,
                                                          std::vector<uint64_t>& items,
                                                          std::vector<float>& distances) = 0;
  virtual tqcore::CExpected<unsigned long long> knnSearch(const std::vector<double>& query, uint64_t k,
                                                          std::vector<uint64_t>& items,
                                                          std::vector<double>& distances) = 0;
  virtual tqcore::CExpected<unsigned long long> knnSearch(const double* pQuery, uint64_t nDimensions, uint64_t k,
                                                          std::vector<uint64_t>& items,
                                                          std::vector<double>& distances) = 0;
  // The type name the instance's prototype is registered under.
  virtual std::string typeName() const = 0;
  // On a prototype: a new instance for these properties, and its release.
  virtual CNDSpatialIndex* createInstance(const tqcore::CProperties& properties) = 0;
  virtual void destroyInstance(CNDSpatialIndex* pIndex) = 0;

  bool isNIL() const { return m_nil; }

  // Properties: "type" (text, default "KNN"), "ndimensions" (unsigned 64-bit, default 0: no
  // index wanted). Never fails: without an index the NIL index is returned.
  static CNDSpatialIndex& Create(const tqcore::CProperties& properties);
  // Hands an index from Create back to its prototype; the NIL index is left alone.
  static void Destroy(CNDSpatialIndex& index);
  static tqcore::CExpected<CNDSpatialIndex*> ImplementationForType(const std::string& type);
  // The table keeps the pointer only; the provider unregisters before the prototype goes.
  static tqcore::CExpected<bool> RegisterImplementationForType(const std::string& type, CNDSpatialIndex* pIndex);
  static void UnregisterImplementationForType(const std::string& type);

 protected:
  void setNIL(bool nil) { m_nil = nil; }

 private:
  bool m_nil = true;
};

}  // namespace tqacc
