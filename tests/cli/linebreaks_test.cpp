// SPDX-License-Identifier: MIT
// The line-break count that cuts the input against std::count, which it
// replaces: every length round its blocks and its lanes' limit, every
// density of breaks, every alignment.
#include "linebreaks.h"

#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

using namespace lumask;

TEST(CountLineBreaks, AsStdCount) {
    std::mt19937 random(37);
    // 255 blocks of 16 bytes fill a lane's byte: texts of all breaks and
    // none either side of it, and random ones of every density.
    for (const size_t length : {0, 1, 15, 16, 17, 4079, 4080, 4081, 8161, 10000})
        for (const char fill : {'\n', 'x'}) {
            const std::string text(length, fill);
            EXPECT_EQ(CountLineBreaks(text), size_t(std::count(text.begin(), text.end(), '\n'))) << length;
        }
    std::uniform_int_distribution<int> length(0, 9000), density(1, 300);
    for (int i = 0; i < 300; ++i) {
        std::string text(size_t(length(random)), 'a');
        const int every = density(random);
        for (char& c : text)
            if (int(random() % unsigned(every)) == 0) c = random() % 2 ? '\n' : char(0x8a);  // and a byte whose low bits match
        const size_t skip = std::min<size_t>(text.size(), random() % 16);
        const std::string_view view = std::string_view(text).substr(skip);
        EXPECT_EQ(CountLineBreaks(view), size_t(std::count(view.begin(), view.end(), '\n')));
    }
}
