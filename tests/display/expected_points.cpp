// SPDX-License-Identifier: MIT
// Prints the points file that the program writes for a given polygon:
//   expected_points PASSES X0 Y0 X1 Y1 ...
// The corners are taken as given (the caller snaps them); the bytes come
// from the core's own subdivision, rounding and line format.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checked.h"
#include "drawing_area.h"
#include "polygon.h"
#include "resultlist.h"
#include "subdivide.h"

int main(int argc, char** argv) {
    if (argc < 6 || (argc - 2) % 2 != 0) {
        std::fprintf(stderr, "usage: %s PASSES X0 Y0 X1 Y1 [X Y ...]\n", argv[0]);
        return 2;
    }
    const int32_t passes = std::stoi(argv[1]);
    // The same drawing area as the window, so the buffers are allocated.
    lumask::ResetToDrawingArea();
    lumask::CornerCount = 0;
    for (int i = 2; i + 1 < argc; i += 2)
        lumask::Corners.at(lumask::CornerCount++) = {std::stoi(argv[i]), std::stoi(argv[i + 1])};

    lumask::WorkCount = lumask::CornerCount;
    lumask::Subdivide(passes);
    lumask::TResultList list;
    for (int32_t i = 0; i < lumask::WorkCount; ++i)
        list.AppendPoint(lumask::RoundCoord(lumask::NextPts[i].X), lumask::RoundCoord(lumask::NextPts[i].Y));
    const std::string_view text = list.Text();
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
