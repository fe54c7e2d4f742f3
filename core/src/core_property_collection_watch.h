#pragma once
// The change callbacks of one property collection, by pattern: part of the
// "core_property_collection" module, kept in core_property_collection_watch.cpp with the
// module's regular expressions (compiled by core_regex_engine.cpp).
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core_property_collection.h"

namespace tqcore::detail {

class CPropertyWatches {
 public:
  CPropertyWatches();
  ~CPropertyWatches();
  CPropertyWatches(const CPropertyWatches&) = delete;
  CPropertyWatches& operator=(const CPropertyWatches&) = delete;

  // Compiles every pattern (ECMAScript) before registering any, so a bad one changes nothing:
  // the index of the first invalid pattern, or patterns.size() when cb was registered for all.
  std::size_t add(const std::vector<std::string>& patterns, const CPropertyCollection::ChangeCallback& cb);
  // Calls, in the order of the pattern texts, the callbacks of every pattern found in path.
  void notify(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;  // made by the first add
};

}  // namespace tqcore::detail
