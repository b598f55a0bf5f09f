// SPDX-License-Identifier: MIT
// The iterations field's reading rule on any text: never crashes, and gives
// what a plain, independent reading of the rule gives.
//
// Input: 4 bytes of the minimum value, 1 byte choosing how the rest becomes
// text (UTF-16 code units, UTF-8, or Latin-1), then the text.
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "spinedit.h"

namespace {

bool IsDigit(char16_t c, bool hex) {
    if (c >= u'0' && c <= u'9') return true;
    return hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
}

int Digit(char16_t c) {
    if (c <= u'9') return c - u'0';
    return (c | 0x20) - u'a' + 10;
}

// Leading blanks, an optional sign, decimal digits or hex digits after "$",
// "x" or "X", nothing after; the value must fit 32 bits signed.
std::optional<int32_t> Reference(const std::u16string& s) {
    size_t i = s.find_first_not_of(u' ');
    if (i == std::u16string::npos) return std::nullopt;
    bool negative = false;
    if (s[i] == u'+' || s[i] == u'-') negative = s[i++] == u'-';
    bool hex = false;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        ++i;
    }
    std::u16string digits = s.substr(i);
    if (digits.empty()) return std::nullopt;
    for (char16_t c : digits)
        if (!IsDigit(c, hex)) return std::nullopt;
    // Leading zeros carry nothing; then more digits than 2^31 needs means
    // out of range.
    digits.erase(0, std::min(digits.find_first_not_of(u'0'), digits.size()));
    if (digits.size() > (hex ? 8u : 10u)) return std::nullopt;
    int64_t magnitude = 0;
    for (char16_t c : digits) magnitude = magnitude * (hex ? 16 : 10) + Digit(c);
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    int32_t minValue;
    std::memcpy(&minValue, data, 4);
    const uint8_t how = data[4] % 3;
    const char* bytes = reinterpret_cast<const char*>(data + 5);
    const size_t n = size - 5;

    QString text;
    if (how == 0) {
        std::u16string units(n / 2, u'\0');
        std::memcpy(units.data(), bytes, units.size() * 2);
        text = QString::fromStdU16String(units);
    } else if (how == 1) {
        text = QString::fromUtf8(bytes, static_cast<qsizetype>(n));
    } else {
        text = QString::fromLatin1(bytes, static_cast<qsizetype>(n));
    }

    const int32_t got = lumask::TSpinEdit::ReadNumber(text, minValue);
    const int32_t want = Reference(text.toStdU16String()).value_or(minValue);
    if (got != want) {
        std::fprintf(stderr, "ReadNumber(\"%s\", %d) = %d, the rule gives %d\n", text.toUtf8().constData(),
                     minValue, got, want);
        std::abort();
    }
    return 0;
}
