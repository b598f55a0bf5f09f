// SPDX-License-Identifier: MIT
// The line breaks in a piece of input, counted sixteen bytes at a time:
// the reader that cuts the input for the workers counts every byte of it on
// its own thread, which a byte-by-byte loop held to a byte a cycle.
//
// Plain C++; no toolkit.
#pragma once

#include <cstddef>
#include <string_view>

namespace lumask {

// The number of LF bytes in `text`, as std::count(text.begin(), text.end(), '\n').
size_t CountLineBreaks(std::string_view text);

}  // namespace lumask
