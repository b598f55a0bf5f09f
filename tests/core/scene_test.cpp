// SPDX-License-Identifier: MIT
// The scene as the core draws it: a part drawn alone, clipped to a box, is
// the whole scene's pixels there and nothing elsewhere; and the grid's dots
// where the area lies, whatever its sign.
#include "scene.h"

#include <vector>

#include <gtest/gtest.h>

#include "canvas.h"
#include "drawing_area.h"
#include "files.h"
#include "pointsplace.h"
#include "polygon.h"
#include "polygon_state.h"
#include "resultlist.h"
#include "table.h"

using namespace lumask;

namespace {

constexpr int W = 596, H = 575;
constexpr TColor Window = Rgb(212, 208, 200);

struct TPicture {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(W) * H, Window);
    TCanvas canvas{pixels.data(), W, H, W};
    TColor At(int x, int y) const { return pixels[size_t(y) * W + size_t(x)]; }
};

class Scene : public PolygonStateTest {
protected:
    // The window's scene at start, with a guide line and a polygon of five.
    TScene Default() const {
        TScene s;
        s.frame = {FramePolygon[0], FramePolygon[1], FramePolygon[2], FramePolygon[3]};
        s.left = AreaLeft;
        s.top = AreaTop;
        s.width = AreaWidth;
        s.height = AreaHeight;
        s.guideFrom = {300, 200};
        s.guideTo = {350, 420};
        s.polyline = true;
        s.vertices = true;
        s.passes = 3;
        return s;
    }
    void Draw(TPicture& p, const TScene& scene) {
        DrawScene(p.canvas, scene, m_list, TPointsFile{m_dir.file().string()}, nullptr);
    }

    TTempDir m_dir;
    TResultList m_list;
};

TEST_F(Scene, APartDrawnAloneIsTheWholeScenesThere) {
    SetCorners({{100, 150}, {300, 200}, {500, 150}, {420, 450}, {100, 450}});
    const TTable<TPixelBox, const char*> rows = {
        {{0, 0, W, H}, "the whole window"},
        {{205, 205, 236, 227}, "a box inside the area, across a few dots"},
        {{110, 160, 111, 161}, "a dot's silver pixel alone"},
        {{111, 161, 112, 162}, "a dot's black pixel alone, its silver one outside"},
        {{495, 445, 510, 460}, "the last row and column, whose black pixels lie outside the frame"},
        {{90, 140, 104, 155}, "the first row and column and the frame's corner"},
        {{0, 0, 100, 150}, "beside the area: no dot"},
        {{300, 300, 300, 320}, "an empty box"},
    };
    TPicture whole;
    Draw(whole, Default());
    for (const auto& [box, guards] : rows) {
        TPicture part;
        part.canvas.SetClip(box);
        Draw(part, Default());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
                ASSERT_EQ(part.At(x, y), inside ? whole.At(x, y) : Window)
                    << guards << ": pixel (" << x << ", " << y << ")";
            }
    }
}

// Multiples of the grid step from the area's start on, for either sign:
// the area scrolled to negative coordinates keeps its dots on the grid.
TEST_F(Scene, GridDotsLieOnTheMultiplesInsideTheArea) {
    SetCorners({});
    TScene scene = Default();
    scene.frame = {};
    scene.guideFrom = scene.guideTo = {};
    scene.left = -35;
    scene.top = -17;
    scene.width = 60;
    scene.height = 50;
    TPicture p;
    p.canvas.SetClip({0, 0, 60, 60});
    Draw(p, scene);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool silver = x % 10 == 0 && y % 10 == 0 && x <= 25 && y <= 33;
            const bool black = (x - 1) % 10 == 0 && (y - 1) % 10 == 0 && x - 1 <= 25 && y - 1 <= 33;
            ASSERT_EQ(p.At(x, y), silver ? clSilver : black ? clBlack : Window) << "pixel (" << x << ", " << y << ")";
        }
}

}  // namespace
