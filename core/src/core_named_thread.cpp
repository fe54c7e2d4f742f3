#include "core_named_thread.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "core_trace.h"

TQ_TRACE_MODULE("core_named_thread");

namespace tqcore {

namespace {

using Info = CCoreNamedThread::Info;

struct SNameEntry {
  std::map<uint32_t, Info> byOrdinal;
  std::map<uint64_t, Info> byHash;
};

struct SRegistry {
  std::mutex lock;
  std::unordered_map<std::string, SNameEntry> byName;
  std::unordered_map<uint32_t, std::string> ordinalToName;  // active threads only
  std::unordered_map<uint64_t, std::string> hashToName;     // active threads only
  std::vector<const Info*> cache;
  bool changed = true;
};

// Never destroyed: threads that end during the process's exit (the flow-tracking thread
// among them) still unregister, and handed-out records stay valid to the end.
SRegistry& Registry() {
  static SRegistry* registry = new SRegistry();
  return *registry;
}

// Records of one name in ascending (ordinal, hash) order, the first record per key kept.
void Gather(const SNameEntry& entry, std::map<std::pair<uint32_t, uint64_t>, const Info*>& out) {
  for (const auto& [ordinal, info] : entry.byOrdinal) out.emplace(std::make_pair(info.threadOrdinal, info.tidHash), &info);
  for (const auto& [hash, info] : entry.byHash) out.emplace(std::make_pair(info.threadOrdinal, info.tidHash), &info);
}

}  // namespace

uint64_t CCoreNamedThread::ThreadIdHash(uint32_t osThreadId) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (int i = 0; i < 4; ++i) {
    hash ^= (osThreadId >> (8 * i)) & 0xFFu;
    hash *= 0x100000001B3ull;
  }
  return hash;
}

uint64_t CCoreNamedThread::CallingThreadIdHash() { return ThreadIdHash(static_cast<uint32_t>(::gettid())); }

CCoreNamedThread::CCoreNamedThread() : m_info{nullptr, nullptr, 0, 0, kTYPE_UNDEFINED, 0}, m_registered(false) {}

CCoreNamedThread::CCoreNamedThread(const CCoreTrace* ct, const char* name, Type type)
    : m_info{nullptr, nullptr, 0, 0, kTYPE_UNDEFINED, 0}, m_registered(false) {
  if (ct == nullptr || name == nullptr) return;
  // The ordinal is taken before the registry lock, so the two locks are never held together.
  const uint32_t ordinal = CFlowTrackingHandler::Instance().ordinalOfCallingThread();
  m_info = Info{name, ct, CallingThreadIdHash(), ordinal, type, 1};
  m_registered = true;
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  SNameEntry& entry = r.byName[name];
  entry.byOrdinal[m_info.threadOrdinal] = m_info;
  entry.byHash[m_info.tidHash] = m_info;
  r.ordinalToName[m_info.threadOrdinal] = name;
  r.hashToName[m_info.tidHash] = name;
  r.changed = true;
}

CCoreNamedThread::~CCoreNamedThread() {
  if (!m_registered) return;
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto entry = r.byName.find(m_info.name);
  if (entry != r.byName.end()) {
    auto byOrdinal = entry->second.byOrdinal.find(m_info.threadOrdinal);
    if (byOrdinal != entry->second.byOrdinal.end()) byOrdinal->second.active = 0;
    auto byHash = entry->second.byHash.find(m_info.tidHash);
    if (byHash != entry->second.byHash.end()) byHash->second.active = 0;
  }
  r.ordinalToName.erase(m_info.threadOrdinal);
  r.hashToName.erase(m_info.tidHash);
  r.changed = true;
}

const Info* CCoreNamedThread::GetThreadByHash(uint64_t tidHash) {
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto name = r.hashToName.find(tidHash);
  if (name == r.hashToName.end()) return nullptr;
  auto entry = r.byName.find(name->second);
  if (entry == r.byName.end()) return nullptr;
  auto info = entry->second.byHash.find(tidHash);
  return info == entry->second.byHash.end() ? nullptr : &info->second;
}

const Info* CCoreNamedThread::GetThreadByOrdinal(uint32_t threadOrdinal) {
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto name = r.ordinalToName.find(threadOrdinal);
  if (name == r.ordinalToName.end()) return nullptr;
  auto entry = r.byName.find(name->second);
  if (entry == r.byName.end()) return nullptr;
  auto info = entry->second.byOrdinal.find(threadOrdinal);
  return info == entry->second.byOrdinal.end() ? nullptr : &info->second;
}

std::vector<const Info*> CCoreNamedThread::GetThreadByName(const char* name) {
  std::vector<const Info*> out;
  if (name == nullptr) return out;
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto entry = r.byName.find(name);
  if (entry == r.byName.end()) return out;
  std::map<std::pair<uint32_t, uint64_t>, const Info*> sorted;
  Gather(entry->second, sorted);
  for (const auto& [key, info] : sorted) out.push_back(info);
  return out;
}

uint64_t CCoreNamedThread::EnumerateThreads(std::vector<const Info*>& threads) {
  SRegistry& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (r.changed) {
    std::map<std::pair<uint32_t, uint64_t>, const Info*> all;
    for (const auto& [name, entry] : r.byName) Gather(entry, all);
    r.cache.clear();
    for (const auto& [key, info] : all) r.cache.push_back(info);  // already by ascending ordinal
    r.changed = false;
  }
  threads = r.cache;
  return threads.size();
}

}  // namespace tqcore
