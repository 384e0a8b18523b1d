// BindingScope: the namespace bindings in scope during a walk of an element
// tree, for the DOM's checks and serializer and for the element readers.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cf::xml {

// The bindings in binding order, innermost last; a lookup finds the
// innermost binding of a prefix. While few bindings are in scope (as in
// nearly every document) a lookup scans them; beyond that an index by prefix
// answers, so that a lookup costs the same however many there are (a file
// may declare a prefix on every element of a deep tree, or thousands on one).
// A walk takes a Mark() when it enters an element and unwinds to it when it
// leaves. Prefixes and URIs are views: what they point at must stay until it
// is unwound.
template <class Char>
class BindingScope {
 public:
  using View = std::basic_string_view<Char>;

  size_t Mark() const { return m_entries.size(); }

  void Bind(View prefix, View uri) {
    const size_t at = m_entries.size();
    size_t hidden = kNone;
    if (m_indexed) {
      auto [it, fresh] = m_latest.try_emplace(prefix, at);
      if (!fresh) {
        hidden = it->second;
        it->second = at;
      }
    }
    m_entries.push_back({prefix, uri, hidden});
    if (!m_indexed && m_entries.size() > kIndexFrom) BuildIndex();
  }

  void Unwind(size_t mark) {
    while (m_entries.size() > mark) {
      const Entry& e = m_entries.back();
      if (m_indexed) {
        if (e.hidden == kNone) {
          m_latest.erase(e.prefix);
        } else {
          m_latest[e.prefix] = e.hidden;
        }
      }
      m_entries.pop_back();
    }
    if (m_indexed && m_entries.size() <= kIndexFrom / 2) {
      m_latest.clear();
      m_indexed = false;
    }
  }

  // The URI `prefix` is bound to, or null when it is not bound.
  const View* Find(View prefix) const {
    const size_t at = Innermost(prefix);
    return at == kNone ? nullptr : &m_entries[at].uri;
  }

  // Was `prefix` bound since `mark` (by the element being entered)?
  bool BoundSince(View prefix, size_t mark) const {
    const size_t at = Innermost(prefix);
    return at != kNone && at >= mark;
  }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  static constexpr size_t kIndexFrom = 16;  // bindings in scope before the index is kept

  struct Entry {
    View prefix;
    View uri;
    size_t hidden;  // (indexed) the binding of the same prefix this one hides, or kNone
  };

  size_t Innermost(View prefix) const {
    if (m_indexed) {
      auto it = m_latest.find(prefix);
      return it == m_latest.end() ? kNone : it->second;
    }
    for (size_t i = m_entries.size(); i-- > 0;) {
      if (m_entries[i].prefix == prefix) return i;
    }
    return kNone;
  }

  void BuildIndex() {
    m_latest.clear();
    m_latest.reserve(m_entries.size() * 2);
    for (size_t i = 0; i < m_entries.size(); ++i) {
      auto [it, fresh] = m_latest.try_emplace(m_entries[i].prefix, i);
      m_entries[i].hidden = fresh ? kNone : it->second;
      it->second = i;
    }
    m_indexed = true;
  }

  std::vector<Entry> m_entries;
  std::unordered_map<View, size_t> m_latest;  // prefix -> its innermost binding, while indexed
  bool m_indexed = false;
};

}  // namespace cf::xml
