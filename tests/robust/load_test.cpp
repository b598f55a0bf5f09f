// SPDX-License-Identifier: MIT
// The window at full capacity: a polygon of PointCapacity corners built
// through the window's own handlers, then hovered, dragged and reset, and
// the corner beyond capacity refused.
#include <QPushButton>

#include "points_file.h"
#include "speedbutton.h"
#include "window_fixture.h"

using namespace lumask;

namespace {

// Corners 30 pixels apart, farther than the pick distance, so a hover
// finds exactly the corner under it.
constexpr int32_t Columns = 256;
constexpr int32_t Spacing = 30;
TPoint CornerAt(int32_t i) { return {i % Columns * Spacing, i / Columns * Spacing}; }

class Load : public WindowTest {
public:
    // One paint, which must compose the scene and save without failing.
    void PaintCompletes(const char* step) {
        SCOPED_TRACE(step);
        const int paints = form->ComposedPaints();
        const size_t reported = errors.size();
        form->RequestRepaint();
        FlushEvents();
        EXPECT_GT(form->ComposedPaints(), paints);
        EXPECT_EQ(errors.size(), reported);
        EXPECT_EQ(PointsFile(), form->memoPoints.Text());
        EXPECT_EQ(WholeLines(PointsFile()), WorkCount);
    }
};

}  // namespace

TEST_F(Load, CapacityPolygonIsBuiltEditedAndResetThroughTheWindow) {
    QTest::mouseClick(form->btnNewMode, Qt::LeftButton);
    for (int32_t i = 0; i < PointCapacity; ++i) {
        const TPoint p = CornerAt(i);
        form->FormMouseUp(TMouseButton::mbLeft, 0, p.X, p.Y);
        if ((i + 1) % 16384 == 0) PaintCompletes("building");
    }
    ASSERT_EQ(CornerCount, PointCapacity);
    EXPECT_EQ(WorkCount, PointCapacity) << "3 passes do not fit: the corners themselves";

    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, QPoint(150, 200));
    FlushEvents();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, "Range check error.");
    EXPECT_EQ(CornerCount, PointCapacity);
    EXPECT_TRUE(form->btnNewMode->Down()) << "new-polygon mode goes on";

    QTest::mouseClick(form->btnEditMode, Qt::LeftButton);
    form->FormMouseMove(0, -100, -100);  // beyond every corner: the whole list is searched
    EXPECT_EQ(ActiveCorner, PointCapacity);
    const TPoint last = CornerAt(PointCapacity - 1);
    form->FormMouseMove(0, last.X + 3, last.Y + 4);
    EXPECT_EQ(ActiveCorner, PointCapacity - 1);
    EXPECT_EQ(form->WindowCursor(), crSizeAll);

    form->FormMouseMove(ssLeft, 250, 300);
    EXPECT_EQ(Corners[PointCapacity - 1], (TPoint{250, 300}));
    PaintCompletes("dragged");
    EXPECT_EQ(form->memoPoints.Line(PointCapacity - 1), "250, 300");

    QTest::mouseClick(form->cmdReset, Qt::LeftButton);
    EXPECT_EQ(CornerCount, 4);
    PaintCompletes("reset");
    EXPECT_EQ(WorkCount, 32);
    EXPECT_TRUE(form->btnEditMode->Down()) << "a reset keeps the mode";
}
