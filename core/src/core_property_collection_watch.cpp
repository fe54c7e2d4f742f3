// Part of the "core_property_collection" module (see core_property_collection_watch.h); it has
// no scopes of its own.
#include "core_property_collection_watch.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "core_console.h"
#include "core_regex_engine.h"

namespace tqcore::detail {

struct CPropertyWatches::Impl {
  struct Watch {
    CRegex pattern;
    std::vector<CPropertyCollection::ChangeCallback> callbacks;
  };
  std::map<std::string, Watch> changeCallbacks;
};

CPropertyWatches::CPropertyWatches() = default;
CPropertyWatches::~CPropertyWatches() = default;

std::size_t CPropertyWatches::add(const std::vector<std::string>& patterns,
                                  const CPropertyCollection::ChangeCallback& cb) {
  std::vector<CRegex> compiled;
  for (const std::string& pattern : patterns) {
    try {
      compiled.emplace_back(pattern);
    } catch (const std::runtime_error&) {  // the engine's std::regex_error: not a valid expression
      return compiled.size();
    }
  }
  if (m_pImpl == nullptr) m_pImpl = std::make_unique<Impl>();
  for (size_t i = 0; i < patterns.size(); ++i) {
    auto [it, fresh] = m_pImpl->changeCallbacks.try_emplace(patterns[i]);
    if (fresh) it->second.pattern = std::move(compiled[i]);
    it->second.callbacks.push_back(cb);
  }
  return patterns.size();
}

void CPropertyWatches::notify(const std::string& path) const {
  if (m_pImpl == nullptr) return;
  for (auto& [pattern, watch] : m_pImpl->changeCallbacks) {
    bool matched = false;
    try {
      matched = watch.pattern.search(path);
    } catch (const std::runtime_error& e) {  // the engine's std::regex_error
      // Only a search too complex for the engine gets here; the value is set, so tell and go on.
      CConsole::GetInstance().perr("[PROPERTIES]: Pattern [%s] not searched in [%s]: %s\n", pattern.c_str(),
                                   path.c_str(), e.what());
    }
    if (!matched) continue;
    for (const CPropertyCollection::ChangeCallback& cb : watch.callbacks) cb(path);
  }
}

}  // namespace tqcore::detail
