#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class ProviderContainer;

// A global definition of one shared object: how to make it from the container and what to run when
// the container ends. Providers are compared by address; define each once, as a global constant.
template <class T>
struct Provider {
  std::function<std::unique_ptr<T>(ProviderContainer&)> make;
  std::function<void(T&)> dispose = {};
};

// Owns every shared object of the app. Each provider's value is made on first use, once, and lives
// until the container ends; then the disposal actions run and the values are destroyed, newest
// first, so nothing outlives what it was made from. The container decides nothing; it only owns.
class ProviderContainer {
 public:
  ProviderContainer() = default;
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  ~ProviderContainer() {
    while (!m_made.empty()) {
      Made last = std::move(m_made.back());
      m_made.pop_back();
      m_index.erase(last.key);
      if (last.dispose) last.dispose();
      last.value.reset();
    }
  }

  // The provider's value, made now if this is its first use. Watching and reading are the same here:
  // nothing a provider depends on is ever replaced, so no value is ever made twice.
  template <class T>
  T& read(const Provider<T>& provider) {
    if (auto it = m_index.find(&provider); it != m_index.end()) return *static_cast<T*>(it->second);
    std::unique_ptr<T> made = provider.make(*this);
    T* raw = made.get();
    std::function<void()> dispose;
    if (provider.dispose) dispose = [raw, d = provider.dispose] { d(*raw); };
    m_made.push_back({&provider, std::shared_ptr<void>(std::move(made)), std::move(dispose)});
    m_index.emplace(&provider, raw);
    return *raw;
  }

 private:
  struct Made {
    const void* key;
    std::shared_ptr<void> value;
    std::function<void()> dispose;
  };
  std::vector<Made> m_made;  // in order of making
  std::unordered_map<const void*, void*> m_index;
};
