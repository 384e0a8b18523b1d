// The readers of optional VARIANT arguments live beside the argument
// conversions, where the canvas of the rendering layer reads its arguments
// too.
#pragma once

#include "foundation/arg_readers.h"
