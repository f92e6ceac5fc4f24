#include "models/pooled_text.h"

#include <mutex>
#include <unordered_map>

#include "models/recent_texts.h"

namespace models {

namespace {

/// Texts up to this many are pooled; beyond it new texts get their own copy,
/// so that no input can make the pool grow without bound.
constexpr std::size_t kPoolCapacity = 1 << 16;

/// The texts pooled so far. Never destroyed: pooled texts outlive every
/// holder, including records still alive while the program exits.
struct Pool {
  std::mutex mutex;
  std::unordered_map<std::string_view, const std::string*> texts;  // keys view the pooled texts
};

Pool& pool() {
  static Pool* const instance = new Pool();
  return *instance;
}

const std::string* intern(std::string_view text) {
  // Each thread remembers the texts it met last, so a repeated text takes no lock.
  thread_local RecentTexts recent;
  if (const std::string* kept = recent.find(text)) return kept;
  Pool& shared = pool();
  const std::string* pooled = nullptr;
  {
    std::lock_guard lock(shared.mutex);
    if (const auto found = shared.texts.find(text); found != shared.texts.end()) {
      pooled = found->second;
    } else if (shared.texts.size() < kPoolCapacity) {
      pooled = new std::string(text);
      shared.texts.emplace(*pooled, pooled);
    }
  }
  if (pooled) recent.keep(*pooled);
  return pooled;
}

}  // namespace

const std::string& PooledText::empty() noexcept {
  static const std::string* const text = new std::string();
  return *text;
}

PooledText PooledText::pooled(std::string_view text) {
  if (const std::string* shared = intern(text)) return PooledText(reinterpret_cast<std::uintptr_t>(shared));
  return PooledText(std::string(text));
}

}  // namespace models
