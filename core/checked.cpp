// SPDX-License-Identifier: MIT
#include "checked.h"

namespace lumask {

// Out of line, so that the checks inlined everywhere stay small.
void ThrowIntOverflow() { throw IntOverflowError(); }
void ThrowRangeError() { throw RangeError(); }

}  // namespace lumask
