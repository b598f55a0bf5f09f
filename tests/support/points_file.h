// SPDX-License-Identifier: MIT
// Reading a points file (files.h), and the shape of a whole one: lines
// "-?[0-9]+, -?[0-9]+", each ended by CR LF, and nothing else. A file cut
// short anywhere fails this or has fewer lines than the refresh wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "files.h"

namespace lumask {

// The number of lines when every byte belongs to a whole line, else nothing.
inline std::optional<int64_t> WholeLines(std::string_view text) {
    size_t i = 0;
    const auto number = [&] {
        if (i < text.size() && text[i] == '-') ++i;
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > start;
    };
    const auto literal = [&](std::string_view s) {
        if (text.substr(i, s.size()) != s) return false;
        i += s.size();
        return true;
    };
    int64_t lines = 0;
    while (i < text.size()) {
        if (!number() || !literal(", ") || !number() || !literal("\r\n")) return std::nullopt;
        ++lines;
    }
    return lines;
}

}  // namespace lumask
