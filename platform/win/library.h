// A shared library loaded when first needed, as LoadLibrary and
// GetProcAddress load one: the functions a layer needs are bound by name,
// and the library stays loaded for the life of the process.
#pragma once

#include <dlfcn.h>

namespace cf {

class LoadedLibrary {
 public:
  // Loads the library by its run-time name (e.g. "libgsf-1.so.114");
  // false when it cannot be loaded.
  bool Open(const char* soname) {
    m_handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    m_bound = m_handle != nullptr;
    return m_bound;
  }
  // Binds one function (found in the library or the libraries it needs);
  // once a bind fails, Bound() stays false.
  template <class F>
  LoadedLibrary& Bind(F& function, const char* name) {
    function = m_handle ? reinterpret_cast<F>(dlsym(m_handle, name)) : nullptr;
    m_bound = m_bound && function != nullptr;
    return *this;
  }
  // True when the library was loaded and every Bind found its function;
  // otherwise the library is let go.
  bool Bound() {
    if (!m_bound && m_handle) {
      dlclose(m_handle);
      m_handle = nullptr;
    }
    return m_bound;
  }

 private:
  void* m_handle = nullptr;
  bool m_bound = false;
};

}  // namespace cf
