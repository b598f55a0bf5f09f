// SPDX-License-Identifier: MIT
#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "smooth.h"

namespace lumask {
TDoubleRead ReadDouble(std::string_view text, double& value)
{
    // std::from_chars takes a "-" but no "+".
    std::string_view rest = text;
    if (!rest.empty() && rest.front() == '+') {
        rest.remove_prefix(1);
        if (rest.empty() || rest.front() == '-')
            return TDoubleRead::NotANumber;
    }
    const char* end = rest.data() + rest.size();
    double read = 0;
    const auto [stop, error] = std::from_chars(rest.data(), end, read, std::chars_format::general);
    if (stop != end)
        return TDoubleRead::NotANumber;
    if (error == std::errc::result_out_of_range) {
        // Beyond the largest double, or below the smallest subnormal: only
        // the first is out of range; the second rounds to a zero or the
        // smallest subnormal, which strtod gives (the C locale's "." is the
        // point here, as the program never sets another).
        const std::string copy(rest);
        read = std::strtod(copy.c_str(), nullptr);
        if (std::isinf(read))
            return TDoubleRead::OutOfRange;
    } else if (error != std::errc()) {
        return TDoubleRead::NotANumber;
    }
    // from_chars reads "inf", "infinity" and "nan" in any case too.
    if (!std::isfinite(read))
        return TDoubleRead::NotFinite;
    value = read;
    return TDoubleRead::Ok;
}

std::string DoubleReadText(TDoubleRead what, std::string_view text)
{
    switch (what) {
    case TDoubleRead::NotFinite: return "coordinate not a finite number: " + QuoteText(text);
    case TDoubleRead::OutOfRange: return "coordinate outside the double range: " + QuoteText(text);
    default: return "coordinate not a number: " + QuoteText(text);
    }
}

void AppendDouble(std::string& text, double value)
{
    char buffer[DoubleRoom];
    text.append(buffer, WriteDouble(buffer, value));
}

char* WritePoints(char* to, std::span<const double> c, size_t dims, const TPointForm& form)
{
    // The decimals of a few dozen numbers at a time, then their text.
    constexpr size_t Run = 64;
    TShortest decimals[Run];
    size_t place = 0;  // the coordinate's place in its point
    for (size_t from = 0; from < c.size(); from += Run) {
        const size_t count = std::min(Run, c.size() - from);
        ShortestDecimals(c.data() + from, count, decimals);
        for (size_t k = 0; k < count; ++k) {
            if (place > 0) {
                *to++ = form.inside;
            } else {
                if (from + k > 0)
                    *to++ = form.between;
                if (form.open)
                    *to++ = form.open;
            }
            to = WriteShortest(to, decimals[k]);
            if (++place == dims) {
                if (form.close)
                    *to++ = form.close;
                place = 0;
            }
        }
    }
    return to;
}

}  // namespace lumask
