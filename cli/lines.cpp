// SPDX-License-Identifier: MIT
#include "lines.h"

#include <algorithm>
#include <cstdio>

namespace lumask {

void AppendHexEscape(std::string& text, unsigned char byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    text += hex;
}

std::string QuoteText(std::string_view text) {
    std::string q = "\"";
    for (const char c : text.substr(0, QuoteLength)) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u < 0x20 || u >= 0x7F) {
            AppendHexEscape(q, u);
        } else {
            q += c;
        }
    }
    q += '"';
    if (text.size() > QuoteLength) q += "...";
    return q;
}

// One pass over the digits: the value saturates just past the range, so
// that any number of digits reads without overflow and still tells.
TNumberRead ReadInt32(std::string_view text, int32_t& value) {
    constexpr uint64_t Past = uint64_t{1} << 31;  // -Past is the least value
    const bool negative = !text.empty() && text[0] == '-';
    const size_t sign = !text.empty() && (negative || text[0] == '+') ? 1 : 0;
    if (text.size() == sign) return TNumberRead::NotANumber;
    uint64_t v = 0;
    for (size_t i = sign; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned('0');
        if (digit > 9) return TNumberRead::NotANumber;
        v = std::min(v * 10 + digit, Past + 1);
    }
    if (v > (negative ? Past : Past - 1)) return TNumberRead::OutOfRange;
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    return TNumberRead::Ok;
}

}  // namespace lumask
