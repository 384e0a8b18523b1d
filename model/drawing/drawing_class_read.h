// The reader and the view reset CDrawingClass gives a drawing element class:
// included by the .cpp files that define the classes' read tables, where
// their sizes are known.
#pragma once

#include "model/drawing/drawing_base.h"

template <class Derived, class Base>
int CDrawingClass<Derived, Base>::GetElementData(const cf::xml::Node& node) {
  if constexpr (requires { Derived::kFields; }) {
    return this->ReadElement(node, Derived::kFields);
  } else {
    return this->ReadElement(node, {});
  }
}

template <class Derived, class Base>
void CDrawingClass<Derived, Base>::ClearChildViews() {
  if constexpr (requires { Derived::kFields; }) {
    // A field with `get` views a member; its store with null clears the view.
    for (const CXlsxField& f : Derived::kFields) {
      if (f.get && f.store) f.store(this, nullptr);
    }
  }
}
