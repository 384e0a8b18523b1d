// BindingScope: the namespace bindings in scope during a walk of an element
// tree, for the DOM's checks and serializer and for the element readers.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cf::xml {

// Per prefix the URIs bound to it, innermost last, so that a lookup costs the
// same however many bindings are in scope (a file may declare a prefix on
// every element of a deep tree, or thousands on one). A walk takes a Mark()
// when it enters an element and unwinds to it when it leaves. The prefixes
// and URIs are views: what they point at must stay until it is unwound.
template <class Char>
class BindingScope {
 public:
  using View = std::basic_string_view<Char>;

  size_t Mark() const { return m_log.size(); }

  void Bind(View prefix, View uri) {
    auto& slot = *m_byPrefix.try_emplace(prefix).first;
    slot.second.push_back({uri, m_log.size()});
    m_log.push_back(&slot);
  }

  void Unwind(size_t mark) {
    while (m_log.size() > mark) {
      auto* slot = m_log.back();
      m_log.pop_back();
      slot->second.pop_back();
      // No key is kept once its binding is gone: it may view freed text.
      if (slot->second.empty()) {
        const View key = slot->first;  // not a reference into the node erased
        m_byPrefix.erase(key);
      }
    }
  }

  // The URI `prefix` is bound to, or null when it is not bound.
  const View* Find(View prefix) const {
    auto it = m_byPrefix.find(prefix);
    return it == m_byPrefix.end() ? nullptr : &it->second.back().uri;
  }

  // Was `prefix` bound since `mark` (by the element being entered)?
  bool BoundSince(View prefix, size_t mark) const {
    auto it = m_byPrefix.find(prefix);
    return it != m_byPrefix.end() && it->second.back().order >= mark;
  }

 private:
  struct Entry {
    View uri;
    size_t order;  // its place in m_log
  };
  using Map = std::unordered_map<View, std::vector<Entry>>;
  Map m_byPrefix;                                // the nodes stay where they are
  std::vector<typename Map::value_type*> m_log;  // in binding order
};

}  // namespace cf::xml
