// SPDX-License-Identifier: MIT
// The repaint's cost, measured side by side in one run: the subdivision, the
// refresh, the whole paint, the same paint as the real window on an X server
// goes through it, a straightforward QPainter paint of the same scene, a
// plain double subdivision, the floor of formatting and writing the points,
// and a hover that picks nothing; and the work of lumask-smooth for the same
// corners.
//
// Sizes (corners/passes): 4/3 is the start-up frame (32 points); 64/10 and
// 8192/3 both give the buffers' full 65,536 points, circles on. The drag
// repaint runs at those and at 64/3 and 65536/0 too, for how its cost grows
// with points and with corners; its yardstick is the save of the same
// bytes alone.
//
//   --smoke   run every benchmark for exactly one iteration (the CTest
//             smoke run). With --benchmark_min_time=0 Google Benchmark
//             1.7.1 happens to stop after one iteration too, but that is
//             its growth policy, not a setting (later versions take "1x").
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "alloc_count.h"
#include "canvas.h"
#include "checked.h"
#include "drawing_area.h"
#include "errorbox.h"
#include "files.h"
#include "incremental.h"
#include "flush_events.h"
#include "paint_spy.h"
#include "picking.h"
#include "polygon.h"
#include "refresh.h"
#include "records_support.h"
#include "resultlist.h"
#include "runtime_dir.h"
#include "safesave.h"
#include "scene.h"
#include "smooth.h"
#include "speedbutton.h"
#include "spinedit.h"
#include "subdivide.h"
#include "uMain.h"

using namespace lumask;

namespace {

// A temporary directory for the points files, removed at exit.
const std::filesystem::path& Dir() {
    static TTempDir dir;
    return dir.path();
}

// The polygon of a benchmark size, snapped to the grid like every corner the
// mouse makes, set through the core state. 4 corners: the start-up frame.
// 64: a regular 64-gon of radius 140 around the area's centre (edges about
// 14 pixels). 8192: a closed Lissajous figure (x: 37 turns, y: 41 turns)
// filling the area, its corners a few pixels apart, many on the same grid
// point as their neighbour, as a traced-out polygon would be.
void SetPolygon(int corners) {
    ResetToDrawingArea();
    if (corners == 4) return;
    const double cx = AreaLeft + AreaWidth / 2.0, cy = AreaTop + AreaHeight / 2.0;
    for (int i = 0; i < corners; ++i) {
        const double t = 2.0 * M_PI * i / corners;
        double x, y;
        if (corners <= 64) {
            x = cx + 140.0 * std::cos(t);
            y = cy + 140.0 * std::sin(t);
        } else {
            x = cx + 190.0 * std::sin(37.0 * t);
            y = cy + 140.0 * std::sin(41.0 * t + 0.5);
        }
        Corners[i] = {SnapToGrid(static_cast<int32_t>(std::lround(x))),
                      SnapToGrid(static_cast<int32_t>(std::lround(y)))};
    }
    CornerCount = corners;
}

int CornersOf(const benchmark::State& s) { return static_cast<int>(s.range(0)); }
int PassesOf(const benchmark::State& s) { return static_cast<int>(s.range(1)); }

// Counts the heap allocations of the timed work only (not of the library's
// loop around it): Measure runs `work` and adds what it allocated.
struct TAllocations {
    uint64_t total = 0;
    template <class Work>
    void Measure(Work&& work) {
        const uint64_t before = bench::ThreadAllocations();
        work();
        total += bench::ThreadAllocations() - before;
    }
};

// Time per result point, and allocations per iteration.
void Report(benchmark::State& state, int64_t points, const TAllocations& allocations) {
    using benchmark::Counter;
    state.counters["points"] = static_cast<double>(points);
    state.counters["per_point"] = Counter(static_cast<double>(points), Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["allocs"] = Counter(static_cast<double>(allocations.total), Counter::kAvgIterations);
}

// A canvas over a client-sized buffer, as the paint gives the refresh, with
// the black brush the scene leaves.
struct Surface {
    std::vector<uint32_t> pixels;
    TCanvas canvas;
    Surface(int width, int height) : pixels(size_t(width) * height, clWhite) {
        canvas.Attach(pixels.data(), width, height, width);
        canvas.SetBrushColor(clBlack);
    }
};
constexpr int ClientWidth = 596, ClientHeight = 575;

void BM_Subdivide(benchmark::State& state) {
    SetPolygon(CornersOf(state));
    TAllocations allocations;
    for (auto _ : state) {
        allocations.Measure([&] {
            WorkCount = CornerCount;
            Subdivide(PassesOf(state));
        });
        benchmark::DoNotOptimize(NextPts.data());
        benchmark::ClobberMemory();
    }
    Report(state, WorkCount, allocations);
}

// Plain exact quarter-point cutting in double over the same buffers, in the
// same shape as Subdivide (pass into NextPts, copy back): what a simple
// native build of the smoothing costs.
void SubdivideDouble(int32_t passes) {
    int32_t n = WorkCount;
    for (int32_t i = 0; i < n; ++i) WorkPts[i] = {double(Corners[i].X), double(Corners[i].Y)};
    const int32_t run = PassesThatFit(n, passes);
    TPointF* work = WorkPts.data();
    TPointF* next = NextPts.data();
    for (int32_t p = 0; p < run; ++p) {
        for (int32_t k = 0; k < n; ++k) {
            const TPointF h = work[k];
            const TPointF o = work[k + 1 == n ? 0 : k + 1];
            next[2 * k] = {0.75 * h.X + 0.25 * o.X, 0.75 * h.Y + 0.25 * o.Y};
            next[2 * k + 1] = {0.25 * h.X + 0.75 * o.X, 0.25 * h.Y + 0.75 * o.Y};
        }
        n *= 2;
        std::memcpy(work, next, sizeof(TPointF) * size_t(n));
    }
    WorkCount = n;
}

void BM_SubdivideDouble(benchmark::State& state) {
    SetPolygon(CornersOf(state));
    TAllocations allocations;
    for (auto _ : state) {
        allocations.Measure([&] {
            WorkCount = CornerCount;
            SubdivideDouble(PassesOf(state));
        });
        benchmark::DoNotOptimize(NextPts.data());
        benchmark::ClobberMemory();
    }
    Report(state, WorkCount, allocations);
}

void BM_Refresh(benchmark::State& state) {
    SetPolygon(CornersOf(state));
    Surface surface(ClientWidth, ClientHeight);
    TResultList list;
    const TPointsFile file{PointsFilePath(Dir().string())};
    // The first refresh sizes the list's storage and the path buffers.
    TAllocations first;
    first.Measure([&] { RefreshResult(surface.canvas, list, PassesOf(state), true, file); });
    TAllocations allocations;
    for (auto _ : state)
        allocations.Measure([&] { RefreshResult(surface.canvas, list, PassesOf(state), true, file); });
    Report(state, WorkCount, allocations);
    state.counters["first_allocs"] = static_cast<double>(first.total);
}

// The floor under the refresh's list and file: the points of a finished
// subdivision rounded, formatted into one preallocated buffer with
// to_chars, and written with one call. Added to BM_Subdivide it is what
// the refresh cannot go below without drawing.
void BM_FloorFormatWrite(benchmark::State& state) {
    SetPolygon(CornersOf(state));
    WorkCount = CornerCount;
    Subdivide(PassesOf(state));
    std::vector<char> buffer(size_t(PointCapacity) * 26);
    const std::string path = (Dir() / "floor.txt").string();
    TAllocations allocations;
    for (auto _ : state) {
        bool written = false;
        allocations.Measure([&] {
            char* p = buffer.data();
            for (int32_t i = 0; i < WorkCount; ++i) {
                p = std::to_chars(p, p + 11, RoundCoord(NextPts[i].X)).ptr;
                *p++ = ',';
                *p++ = ' ';
                p = std::to_chars(p, p + 11, RoundCoord(NextPts[i].Y)).ptr;
                *p++ = '\r';
                *p++ = '\n';
            }
            const ssize_t size = p - buffer.data();
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            written = fd >= 0 && ::write(fd, buffer.data(), size_t(size)) == size;
            if (fd >= 0) ::close(fd);
        });
        if (!written) {
            state.SkipWithError("cannot write the floor file");
            break;
        }
    }
    Report(state, WorkCount, allocations);
}

// lumask-smooth's work in process for the benchmark's polygon given as
// "x, y" lines: read the corners from the text, smooth and format them,
// and replace the output file as --output does.
void BM_SmoothCommand(benchmark::State& state) {
    SetPolygon(CornersOf(state));
    TResultList input;
    for (int32_t i = 0; i < CornerCount; ++i) input.AppendPoint(Corners[i].X, Corners[i].Y);
    const std::string text(input.Text());
    const std::string path = (Dir() / "smooth.txt").string();
    const std::unique_ptr<TRecordFormat> format = TextFormat(false);
    TGridSmoother smoother(PassesOf(state));
    TGeometry smoothed;
    TBytes out;
    TSafeSave save;
    TAllocations allocations;
    for (auto _ : state)
        allocations.Measure([&] {
            const std::vector<TRecord> records = ReadRecords(*format, text);
            smoother.Smooth(records[0].Geometry, smoothed);
            out.Truncate(0);
            format->Write(records[0], smoothed, out);
            save.Save(path, out.View());
        });
    Report(state, int32_t(smoothed.Points.size()), allocations);
}

// One main window for the paint benchmarks, shown offscreen, its points
// file in the temporary directory and any error box recorded instead. It is
// destroyed in main, before the application object.
std::unique_ptr<TfrmMain> g_form;

TfrmMain& Form() {
    if (!g_form) {
        SetErrorBoxHandler([](const QString&, const QString& text) {
            std::fprintf(stderr, "error box: %s\n", qPrintable(text));
        });
        g_form = std::make_unique<TfrmMain>();
        g_form->PointsFile = {PointsFilePath(Dir().string())};
        g_form->show();
        // On an X server the window is mapped and exposed some time later.
        QElapsedTimer waited;
        waited.start();
        while (!g_form->windowHandle()->isExposed() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        FlushEvents();
    }
    return *g_form;
}

void PrepareForm(benchmark::State& state) {
    TfrmMain& form = Form();
    SetPolygon(CornersOf(state));
    form.seNItera->SetText(QString::number(PassesOf(state)));
    form.chkVertices->setChecked(true);
    form.chkPolyline->setChecked(true);
    // Deliver the repaint requests that the reset and the field posted.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The full composition: the incremental refresh is off, so that every
// iteration composes the scene afresh.
void BM_Paint(benchmark::State& state) {
    TfrmMain& form = Form();
    SetIncrementalRefresh(false);
    // Setting the polygon and the pass count runs the paint that the
    // requests ask for: the first of this size, which grows the list's
    // storage (the images were made by the window's first paint).
    TAllocations first;
    first.Measure([&] { PrepareForm(state); });
    TAllocations allocations;
    for (auto _ : state) {
        allocations.Measure([&] { form.ComposeScene(); });
        benchmark::DoNotOptimize(form.Picture().constBits());
    }
    SetIncrementalRefresh(true);
    Report(state, WorkCount, allocations);
    state.counters["first_allocs"] = static_cast<double>(first.total);
}

// A corner dragged, as the window repaints for it: corner 0 moved one grid
// cell per iteration round a square four cells a side (back where it began
// every 16 moves), and the window's composition of the scene, which runs
// the refresh (subdivision, text, the file through the real save). With
// `incremental`, through the incremental refresh; without, the full
// refresh each time.
// Corner 0 one grid cell on round the square, at the given step.
void DragCornerZero(uint32_t step) {
    const TPoint moves[4] = {{GridStep, 0}, {0, GridStep}, {-GridStep, 0}, {0, -GridStep}};
    const TPoint d = moves[step / 4 % 4];
    Corners[0] = {Corners[0].X + d.X, Corners[0].Y + d.Y};
}

void DragRepaint(benchmark::State& state, bool incremental) {
    TfrmMain& form = Form();
    SetIncrementalRefresh(incremental);
    PrepareForm(state);
    form.ComposeScene();  // the first of this size keeps its result
    const TPoint start = Corners[0];
    TAllocations allocations;
    uint32_t step = 0;
    for (auto _ : state) {
        allocations.Measure([&] {
            DragCornerZero(step++);
            form.ComposeScene();
        });
        benchmark::DoNotOptimize(form.Picture().constBits());
    }
    Corners[0] = start;
    SetIncrementalRefresh(true);
    Report(state, WorkCount, allocations);
}

void BM_DragRepaint(benchmark::State& state) { DragRepaint(state, true); }
void BM_DragRepaintFull(benchmark::State& state) { DragRepaint(state, false); }

// The yardstick of the drag: the bytes of a 65,536-point file (655,360)
// saved through the same protocol as the points file, a fresh temporary
// beside it, one write and a rename over it, and nothing else.
// With `pause`, the saves come that far apart, outside the timing, as a
// drag's repaints space them: the kernel's part of a save then costs about
// twice what it costs back to back.
void SaveFloor(benchmark::State& state, std::chrono::microseconds pause) {
    TResultList list;
    for (int32_t i = 0; i < PointCapacity; ++i) list.AppendPoint(100 + i % 400, 150 + i / 400 % 300);
    const std::string path = (Dir() / "floor_save.txt").string();
    list.SaveToFile(path);
    TAllocations allocations;
    for (auto _ : state) {
        allocations.Measure([&] { list.SaveToFile(path); });
        if (pause.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(pause);
            state.ResumeTiming();
        }
    }
    Report(state, PointCapacity, allocations);
    state.counters["bytes"] = static_cast<double>(list.Text().size());
}

void BM_SaveFloor(benchmark::State& state) { SaveFloor(state, {}); }
// At 60 repaints a second.
void BM_SaveFloorPaced(benchmark::State& state) { SaveFloor(state, std::chrono::microseconds(16667)); }

// One repaint of the real window on an X server, as a pointer move causes
// it: the repaint request, the toolkit's paint of everything it covers (the
// scene, and the labels and toggles over it) into its backing store, the
// flush to the server, and a round trip, after which the server has the
// picture.
void Repaint(TfrmMain& form, xcb_connection_t* x) {
    form.RequestRepaint();
    QCoreApplication::sendPostedEvents(&form, QEvent::UpdateRequest);
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
}

void BM_WindowRepaint(benchmark::State& state) {
    // The offscreen platform answers for the X11 interface too where DISPLAY
    // is set, with no connection behind it.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* x = x11 && QGuiApplication::platformName() == u"xcb" ? x11->connection() : nullptr;
    if (!x) {
        state.SkipWithError("needs an X server and QT_QPA_PLATFORM=xcb: scripts/bench.sh runs it under Xvfb");
        return;
    }
    TfrmMain& form = Form();
    TAllocations first;
    first.Measure([&] {
        PrepareForm(state);
        Repaint(form, x);
    });
    const int paints = form.ComposedPaints();
    TAllocations allocations;
    for (auto _ : state) allocations.Measure([&] { Repaint(form, x); });
    if (form.ComposedPaints() - paints != state.iterations()) state.SkipWithError("a repaint did not paint");
    Report(state, WorkCount, allocations);
    state.counters["first_allocs"] = static_cast<double>(first.total);
}

// The pixels the toolkit hands the X server per repaint of a drag as a user
// drags, and the rectangles they come in (an image put each): edit mode,
// corner 0 held and the pointer moved a grid cell on and back, the labels'
// texts following it; outside the timing.
struct TSent {
    double pixels;
    double rects;
};
TSent SentPerDragRepaint(TfrmMain& form, xcb_connection_t* x) {
    const TPoint start = Corners[0];
    form.btnEditMode->SetDown(true);
    form.FormMouseMove(0, start.X, start.Y);
    form.FormMouseMove(ssLeft, start.X, start.Y);
    QCoreApplication::sendPostedEvents(&form, QEvent::UpdateRequest);
    constexpr int Moves = 32;
    int64_t sent = 0, rects = 0;
    for (int i = 0; i < Moves; ++i) {
        TPaintSpy spy(&form);
        form.FormMouseMove(ssLeft, start.X + GridStep * (i % 2 + 1), start.Y);
        QCoreApplication::sendPostedEvents(&form, QEvent::UpdateRequest);
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        sent += TPaintSpy::Area(spy.Painted());
        rects += spy.Painted().rectCount();
    }
    form.FormMouseMove(ssLeft, start.X, start.Y);
    form.btnEditMode->SetDown(false);
    QCoreApplication::sendPostedEvents(&form, QEvent::UpdateRequest);
    Corners[0] = start;
    return {double(sent) / Moves, double(rects) / Moves};
}

// The drag of BM_DragRepaint through the real window on an X server: each
// move's repaint request, the toolkit's paint of what it covers into its
// backing store, the flush, and a round trip.
void BM_WindowDrag(benchmark::State& state) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        state.SkipWithError("needs an X server and QT_QPA_PLATFORM=xcb: scripts/bench.sh runs it under Xvfb");
        return;
    }
    TfrmMain& form = Form();
    PrepareForm(state);
    Repaint(form, x11->connection());
    const TPoint start = Corners[0];
    const int paints = form.ComposedPaints();
    TAllocations allocations;
    uint32_t step = 0;
    for (auto _ : state)
        allocations.Measure([&] {
            DragCornerZero(step++);
            Repaint(form, x11->connection());
        });
    if (form.ComposedPaints() - paints != state.iterations()) state.SkipWithError("a repaint did not paint");
    Corners[0] = start;
    Report(state, WorkCount, allocations);
    const TSent sent = SentPerDragRepaint(form, x11->connection());
    state.counters["sent_px"] = sent.pixels;
    state.counters["sent_rects"] = sent.rects;
}

// The same scene drawn the way a straightforward Qt build would: QPainter's
// own line, rectangle, ellipse and point calls on a QImage, antialiasing off,
// pens made once; the same subdivision, list and points file.
void PaintWithQPainter(QImage& image, TResultList& list, int32_t passes, const std::string& dir,
                       const QColor& window) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(image.rect(), window);
    const QPen gray(QColor(128, 128, 128), 1), blue(QColor(0, 0, 255), 1), green(QColor(0, 128, 0), 1);
    const QPen silver(QColor(192, 192, 192), 1), black(QColor(0, 0, 0), 1);
    const QPen red1(QColor(255, 0, 0), 1), red2(QColor(255, 0, 0), 2);

    p.setPen(gray);
    for (int i = 0; i < 4; ++i)
        p.drawLine(FrameCorners[i].X, FrameCorners[i].Y, FrameCorners[(i + 1) % 4].X, FrameCorners[(i + 1) % 4].Y);
    for (int y = AreaTop; y <= AreaTop + AreaHeight; y += GridStep)
        for (int x = AreaLeft; x <= AreaLeft + AreaWidth; x += GridStep) {
            p.setPen(silver);
            p.drawPoint(x, y);
            p.setPen(black);
            p.drawPoint(x + 1, y + 1);
        }
    p.setBrush(QColor(0, 0, 0));
    for (int32_t i = 0; i < CornerCount; ++i) {
        const TPoint a = Corners[i];
        if (CornerCount > 1) {
            const TPoint b = Corners[(i + 1) % CornerCount];
            p.setPen(blue);
            p.drawLine(a.X, a.Y, b.X, b.Y);
        }
        p.setPen(black);
        p.drawRect(a.X - 3, a.Y - 3, 5, 5);
    }
    p.setPen(green);
    p.drawLine(GuideFrom.X, GuideFrom.Y, GuideTo.X, GuideTo.Y);

    list.Clear();
    WorkCount = CornerCount;
    Subdivide(passes);
    QPoint last;
    for (int32_t i = 0; i < WorkCount; ++i) {
        const QPoint q(RoundCoord(NextPts[i].X), RoundCoord(NextPts[i].Y));
        list.AppendPoint(q.x(), q.y());
        p.setPen(red1);
        p.drawEllipse(q.x() - 2, q.y() - 2, 4, 4);
        p.setPen(red2);
        if (i > 0) p.drawLine(last, q);
        last = q;
    }
    p.drawLine(last, QPoint(RoundCoord(NextPts[0].X), RoundCoord(NextPts[0].Y)));
    list.SaveToFile(PointsFilePath(dir));
}

void BM_PaintQPainter(benchmark::State& state) {
    PrepareForm(state);
    TfrmMain& form = Form();
    QImage image(form.size(), QImage::Format_RGB32);
    const QColor window = form.palette().color(QPalette::Window);
    TResultList list;
    const std::string dir = Dir().string();
    PaintWithQPainter(image, list, PassesOf(state), dir, window);
    TAllocations allocations;
    for (auto _ : state) {
        allocations.Measure([&] { PaintWithQPainter(image, list, PassesOf(state), dir, window); });
        benchmark::DoNotOptimize(image.constBits());
    }
    Report(state, WorkCount, allocations);
}

// The grid's dots for a repaint's clip box: the scene's own drawing, which
// visits only the dots one of whose pixels lies in the box, against every
// dot of the area visited and the canvas dropping the pixels outside it
// (how the window drew them before). The box of a drag's repaint (about a
// corner and the curve beside it: 60 x 60) or the whole window.
void BM_GridDots(benchmark::State& state) {
    const bool whole = state.range(0) != 0, every = state.range(1) != 0;
    constexpr int W = 596, H = 575;
    std::vector<uint32_t> pixels(size_t(W) * H, clSilver);
    TCanvas canvas(pixels.data(), W, H, W);
    canvas.SetClip(whole ? TPixelBox{0, 0, W, H} : TPixelBox{270, 270, 330, 330});
    TScene scene;
    scene.left = AreaLeft;
    scene.top = AreaTop;
    scene.width = AreaWidth;
    scene.height = AreaHeight;
    // No corners, frame or guide: the scene is its grid (the refresh of no
    // corners draws and saves nothing).
    const int32_t corners = std::exchange(CornerCount, 0);
    TResultList list;
    const TPointsFile file{(Dir() / "grid_dots.txt").string()};
    for (auto _ : state) {
        if (every) {
            for (int32_t y = AreaTop; y <= AreaTop + AreaHeight; y += GridStep)
                for (int32_t x = AreaLeft; x <= AreaLeft + AreaWidth; x += GridStep) {
                    canvas.SetPixel(x, y, clSilver);
                    canvas.SetPixel(x + 1, y + 1, clBlack);
                }
        } else {
            DrawScene(canvas, scene, list, file, nullptr);
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    CornerCount = corners;
}

// A hover over a polygon of 65,536 corners, none of them near the pointer:
// the whole list is searched.
void BM_FindCorner(benchmark::State& state) {
    ResetToDrawingArea();
    const int32_t n = static_cast<int32_t>(state.range(0));
    for (int32_t i = 0; i < n; ++i) Corners[i] = {AreaLeft + (i % 41) * GridStep, AreaTop + (i / 41 % 31) * GridStep};
    CornerCount = n;
    const TPoint pointer{20, 20};
    TAllocations allocations;
    for (auto _ : state) {
        int32_t found = 0;
        allocations.Measure([&] { found = FindCorner(pointer); });
        benchmark::DoNotOptimize(found);
        if (found != n) state.SkipWithError("a corner was found");
    }
    Report(state, n, allocations);
    ResetToDrawingArea();
}

void RegisterAll(bool smoke) {
    using Fn = void (*)(benchmark::State&);
    const struct {
        const char* name;
        Fn fn;
    } sized[] = {
        {"BM_Subdivide", BM_Subdivide},
        {"BM_SubdivideDouble", BM_SubdivideDouble},
        {"BM_FloorFormatWrite", BM_FloorFormatWrite},
        {"BM_Refresh", BM_Refresh},
        {"BM_Paint", BM_Paint},
        {"BM_WindowRepaint", BM_WindowRepaint},
        {"BM_PaintQPainter", BM_PaintQPainter},
        {"BM_SmoothCommand", BM_SmoothCommand},
    };
    for (const auto& b : sized) {
        auto* r = benchmark::RegisterBenchmark(b.name, b.fn)
                      ->ArgNames({"corners", "passes"})
                      ->Args({4, 3})
                      ->Args({64, 10})
                      ->Args({8192, 3})
                      ->Unit(benchmark::kMicrosecond);
        if (smoke) r->Iterations(1);
    }
    for (const auto& b : {std::pair<const char*, Fn>{"BM_DragRepaint", BM_DragRepaint},
                          std::pair<const char*, Fn>{"BM_DragRepaintFull", BM_DragRepaintFull},
                          std::pair<const char*, Fn>{"BM_WindowDrag", BM_WindowDrag}}) {
        auto* r = benchmark::RegisterBenchmark(b.first, b.second)
                      ->ArgNames({"corners", "passes"})
                      ->Args({4, 3})
                      ->Args({64, 3})
                      ->Args({64, 10})
                      ->Args({8192, 3})
                      ->Args({65536, 0})
                      ->Unit(benchmark::kMicrosecond);
        if (smoke) r->Iterations(1);
    }
    if (auto* r = benchmark::RegisterBenchmark("BM_SaveFloor", BM_SaveFloor)->Unit(benchmark::kMicrosecond); smoke)
        r->Iterations(1);
    // Read its CPU time: the pauses are not timed, but the wall clock would
    // count what stopping the timer costs. A fixed count, as the pauses
    // make each iteration last 1/60 s.
    benchmark::RegisterBenchmark("BM_SaveFloorPaced", BM_SaveFloorPaced)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(smoke ? 1 : 120);
    if (auto* r = benchmark::RegisterBenchmark("BM_GridDots", BM_GridDots)
                      ->ArgNames({"whole", "every"})
                      ->ArgsProduct({{0, 1}, {0, 1}})
                      ->Unit(benchmark::kMicrosecond);
        smoke)
        r->Iterations(1);
    auto* r = benchmark::RegisterBenchmark("BM_FindCorner", BM_FindCorner)
                  ->ArgName("corners")
                  ->Arg(PointCapacity)
                  ->Unit(benchmark::kMicrosecond);
    if (smoke) r->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bool smoke = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;

    // Outside a session (the smoke tests) the toolkit would make
    // /tmp/runtime-<user> and leave it behind.
    lumask::UseTestRuntimeDir();
    QApplication app(argc, argv);
    RegisterAll(smoke);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_form.reset();
    SetErrorBoxHandler({});
    return 0;
}
