// What the print document asks of its owner, the control: the options that
// change pagination and display texts. Without an owner the defaults hold.
#pragma once

#include <cstdint>

class IViewOwner {
 public:
  virtual ~IViewOwner() = default;
  // The OverFit option: pages are cut only at manual breaks and each page is
  // shrunk to fit.
  virtual bool GetOverFit() = 0;
  // The double mode: numbers show 15 significant digits when not 0, else 12.
  virtual int32_t GetDoubleMode() = 0;
};
