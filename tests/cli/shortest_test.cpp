// SPDX-License-Identifier: MIT
// The fast shortest-double writer against std::to_chars, which it replaces:
// the same bytes for every kind of double, one at a time and in runs of a
// path's points, and nothing written past its room.
#include "shortest.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numbers.h"

using namespace lumask;

namespace {

// The first difference from std::to_chars for `value`, or "" where there is none.
std::string Differs(double value) {
    constexpr char Guard = 0x5a;
    char mine[ShortestRoom + 16];
    std::memset(mine, Guard, sizeof mine);
    const char* const end = ShortestDouble(mine, value);
    char theirs[64];
    const char* const theirsEnd = std::to_chars(theirs, theirs + sizeof theirs, value).ptr;
    const std::string a(mine, size_t(end - mine)), b(theirs, size_t(theirsEnd - theirs));
    char bits[32];
    std::snprintf(bits, sizeof bits, "%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
    if (a != b) return std::string(bits) + ": \"" + a + "\" where std::to_chars writes \"" + b + "\"";
    for (size_t i = ShortestRoom; i < sizeof mine; ++i)
        if (mine[i] != Guard) return std::string(bits) + ": written past the room at " + std::to_string(i);
    return {};
}

// Checks every value, reporting the first few that differ.
void ExpectSame(const std::vector<double>& values, const char* what) {
    int failures = 0;
    for (const double v : values)
        if (const std::string d = Differs(v); !d.empty()) {
            ADD_FAILURE() << what << ": " << d;
            if (++failures == 10) return;
        }
}

}  // namespace

TEST(ShortestDouble, EdgesOfEveryForm) {
    const double max = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double least = std::numeric_limits<double>::min();
    std::vector<double> values = {0.0, -0.0, tiny, -tiny, least, std::nextafter(least, 0.0), max, -max,
                                  // the integers' exact end, and either side of it
                                  9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 4503599627370495.5,
                                  // fixed against scientific where they tie or nearly
                                  1e-4, 1.5e-4, 1e-5, 1.25e-5, 123e-7, 0.001234, 1e15, 1.5e15, 1e16, 1.2e16,
                                  123456789012345.6, 1234567890123456.7, 0.1, 0.3, 2.0 / 3, 1.0 / 3e5,
                                  // coordinates
                                  13.40375, 52.526250000000005, -179.99999999999997, 5.5e-7, 1e22, 1e23};
    // Every power of ten a double reaches, its neighbours and its halves.
    for (int p = -325; p <= 308; ++p) {
        const double v = std::pow(10.0, p);
        for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, max), 5 * v, 9.5 * v})
            values.insert(values.end(), {w, -w});
    }
    // Every power of two, and one below it.
    for (int p = -1074; p <= 1023; ++p) {
        const double v = std::ldexp(1.0, p);
        values.insert(values.end(), {v, std::nextafter(v, 0.0)});
    }
    ExpectSame(values, "edge");
}

TEST(ShortestDouble, RandomDoublesOfEveryKind) {
    std::mt19937_64 random(20270104);
    std::vector<double> values;
    // Any bits but NaN's and the infinities: most of them far out of the
    // fast range, and every exponent.
    for (int i = 0; i < 1'000'000; ++i)
        if (const double v = std::bit_cast<double>(random()); std::isfinite(v)) values.push_back(v);
    // Every magnitude a double of the fast range has, with a full significand.
    std::uniform_real_distribution<double> unit(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-1074, 53);
    for (int i = 0; i < 1'000'000; ++i) values.push_back(std::ldexp(unit(random), exponent(random)));
    // Coordinates as GIS data holds them, read from a few decimals, and
    // their smoothings' sums of quarters.
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    std::uniform_int_distribution<int> decimals(0, 16);
    for (int i = 0; i < 1'000'000; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals(random), degrees(random));
        double v = 0;
        std::from_chars(text, text + std::strlen(text), v);
        values.insert(values.end(), {v, 0.75 * v + 0.25 * degrees(random)});
    }
    // Short significands at every scale: integers, trailing zeros, the
    // zeros after the point.
    std::uniform_int_distribution<int64_t> significand(1, 99999999);
    std::uniform_int_distribution<int> scale(-30, 30);
    for (int i = 0; i < 1'000'000; ++i) {
        const double v = double(significand(random)) * std::pow(10.0, scale(random));
        values.insert(values.end(), {v, -v, std::round(v)});
    }
    ExpectSame(values, "random");
}

TEST(ShortestDouble, PathsAsTheirNumbersOneByOne) {
    // Runs of decimals are found 64 at a time: paths shorter and longer,
    // of every dimension, in both forms, with the numbers of every kind.
    std::mt19937_64 random(4);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    for (const size_t dims : {2, 3, 4})
        for (const size_t points : {0, 1, 21, 32, 33, 200}) {
            std::vector<double> c(points * dims);
            for (double& v : c) {
                const int k = kind(random);
                v = k == 0 ? 0.0 : k == 1 ? std::bit_cast<double>(random() >> 1) : k == 2 ? std::round(degrees(random)) : degrees(random);
            }
            for (const TPointForm& form : {WktPoints, JsonPoints}) {
                std::string expected;
                for (size_t i = 0; i < c.size(); ++i) {
                    if (i % dims == 0 && i > 0) expected += form.between;
                    if (i % dims == 0 && form.open) expected += form.open;
                    if (i % dims != 0) expected += form.inside;
                    char text[64];
                    expected.append(text, std::to_chars(text, text + sizeof text, c[i]).ptr);
                    if (i % dims == dims - 1 && form.close) expected += form.close;
                }
                std::string written(PointsRoom(c.size()), '\0');
                written.resize(size_t(WritePoints(written.data(), c, dims, form) - written.data()));
                EXPECT_EQ(written, expected) << dims << " dimensions, " << points << " points";
            }
        }
}
