// SPDX-License-Identifier: MIT
#include "polygon.h"

#include "checked.h"

namespace lumask {

// Holds the one polygon state shared by the program and two ways to start it over: a reset to the
// frame's rectangle, which ends by calling the installed hook, and a full clear, which drops the
// hook too.
std::array<TPoint, 4> FrameCorners{};
TZeroedVector<TPoint> Corners;
int32_t CornerCount = 0;
TPointArrayF WorkPts;
TPointArrayF NextPts;
int32_t WorkCount = 0;
int32_t ActiveCorner = 0;
TPoint GuideFrom;
TPoint GuideTo;
bool Changed = false;

namespace {
// Constructed at the first call, so a hook can be installed even during another file's static
// initialisation.
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void SetRepaintHook(std::function<void()> hook) { Hook() = std::move(hook); }

void RequestRepaint() {
    if (Hook()) Hook()();
}

void ResetToFrame(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    FrameCorners[0] = {Left, Top};
    // Left 10 and Width 300 give 310; a failing sum leaves Corners and CornerCount as they were.
    FrameCorners[1] = {CheckedAdd(Left, Width), Top};
    FrameCorners[2] = {CheckedAdd(Left, Width), CheckedAdd(Top, Height)};
    FrameCorners[3] = {Left, CheckedAdd(Top, Height)};

    // resize() to the length an array already has keeps every entry and
    // allocates nothing, so only the first reset allocates.
    Corners.resize(PointCapacity);
    WorkPts.resize(PointCapacity);
    NextPts.resize(PointCapacity);

    CornerCount = 4;
    for (int i = 0; i < 4; ++i) Corners[i] = FrameCorners[i];
    Changed = false;
    RequestRepaint();
}

void ClearPolygonState() {
    FrameCorners = {};
    // Swapping with an empty temporary releases the storage, which clear() would keep.
    decltype(Corners)().swap(Corners);
    TPointArrayF().swap(WorkPts);
    TPointArrayF().swap(NextPts);
    CornerCount = 0;
    WorkCount = 0;
    ActiveCorner = 0;
    GuideFrom = {};
    GuideTo = {};
    Changed = false;
    SetRepaintHook(nullptr);
}

}  // namespace lumask
