// SPDX-License-Identifier: MIT
#include "uMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QExposeEvent>
#include <QFont>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "checked.h"
#include "errorbox.h"
#include "label.h"
#include "picking.h"
#include "placement.h"
#include "polygon.h"
#include "refresh.h"
#include "scroller.h"
#include "speedbutton.h"
#include "spinedit.h"

namespace lumask {

namespace {

// Outer size and place at first show: 596 x 575 with the frame, centred on
// the primary screen.
constexpr QSize OuterSize(596, 575);

TCursor g_screenCursor = crDefault;

Qt::CursorShape ToQt(TCursor c) {
    switch (c) {
        case crCross: return Qt::CrossCursor;
        case crSizeAll: return Qt::SizeAllCursor;
        case crDefault: break;
    }
    return Qt::ArrowCursor;
}

// A status text formed on the stack, as QString::asprintf forms it for
// these integer patterns: a pointer move that leaves a label's text as it
// is makes no string.
class TCaptionText {
public:
    template <class... Args>
    explicit TCaptionText(const char* format, Args... args)
        : m_length(std::snprintf(m_text, sizeof m_text, format, args...)) {}
    operator QLatin1StringView() const { return QLatin1StringView(m_text, m_length); }

private:
    char m_text[48];  // two 11-character integers and the longest pattern's text
    int m_length;
};

QRect ToRect(const TPixelBox& b) {
    return b.Empty() ? QRect() : QRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent)
    : TDirectPainting<QWidget>(parent),
      m_mouse(
          this, [this](TShiftState shift, int32_t x, int32_t y) { Guard([&] { FormMouseMove(shift, x, y); }); },
          [this](TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
              Guard([&] { FormMouseUp(button, shift, x, y); });
          }),
      m_keys([this](bool next) { focusNextPrevChild(next); }) {
    PointsFile.path = PointsFilePath(QCoreApplication::applicationDirPath().toStdString());
    // Every paint covers the whole area it repaints with the scene, so the
    // toolkit fills no background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    BuildControls();
    m_placement = new TWindowPlacement(this, OuterSize);
    connect(m_placement, &TWindowPlacement::WindowPlaced, this, &TfrmMain::ShowPendingErrors);
    // The window's pieces exist now; from here on the reset can request
    // repaints, which do nothing until the window is shown.
    SetRepaintHook([this] { RequestRepaint(); });
    Guard([this] { FormCreate(); });
}

TfrmMain::~TfrmMain() { SetRepaintHook(nullptr); }

void TfrmMain::BuildControls() {
    setObjectName("frmMain");
    setWindowTitle("Lumask2");
    setMouseTracking(true);
    setAcceptDrops(false);
    // The background of every paint is the button-face colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    // The fixed layout is measured in this font, and every control inherits
    // it from the window, whatever font the application or a platform theme
    // sets. DejaVu Sans stands in where the design's face is missing.
    QFont font(QStringList{"MS Sans Serif", "DejaVu Sans"});
    font.setPointSize(8);
    setFont(font);
    resize(OuterSize);

    // In this order, which stacks them from the bottom up.
    lblInfo1 = new TLabel("lblInfo1", this);
    imgDraw = new TDrawingArea(this);
    lblInfo2 = new TLabel("lblInfo2", this);
    btnEditMode = new TSpeedButton("e", this);
    btnNewMode = new TSpeedButton("n", this);
    Label1 = new TLabel("itera", this);
    cmdReset = new QPushButton("X", this);
    cmdLumask = new QPushButton("cmdLumask", this);
    seNItera = new TSpinEdit(this);
    chkVertices = new QCheckBox("chkVertices", this);
    chkPolyline = new QCheckBox("chkPolyline", this);
    // A label keeps the width of its caption.
    const struct {
        QWidget* control;
        const char* name;
        QRect rect;
    } layout[] = {
        {lblInfo1, "lblInfo1", {345, 20, lblInfo1->width(), 13}},
        {imgDraw, "imgDraw", {100, 150, 400, 300}},
        {lblInfo2, "lblInfo2", {345, 40, lblInfo2->width(), 13}},
        {btnEditMode, "btnEditMode", {125, 80, 23, 22}},
        {btnNewMode, "btnNewMode", {95, 80, 23, 22}},
        {Label1, "Label1", {223, 25, Label1->width(), 13}},
        {cmdReset, "cmdReset", {45, 20, 36, 36}},
        {cmdLumask, "cmdLumask", {95, 20, 111, 36}},
        {seNItera, "seNItera", {252, 20, 56, 22}},
        {chkVertices, "chkVertices", {225, 70, 86, 17}},
        {chkPolyline, "chkPolyline", {225, 50, 86, 17}},
    };
    for (const auto& row : layout) {
        row.control->setObjectName(row.name);
        row.control->setGeometry(row.rect);
        row.control->setMouseTracking(true);
    }

    imgDraw->hide();
    for (TSpeedButton* b : {btnEditMode, btnNewMode}) {
        b->SetGroupIndex(1);
        b->SetAllowAllUp(true);
    }
    seNItera->SetMinValue(1);
    seNItera->SetMaxValue(10);
    seNItera->SetIncrement(1);
    seNItera->SetMaxLength(2);
    seNItera->SetText("3");
    chkVertices->setChecked(true);
    chkPolyline->setChecked(true);
    // The field's caption names it to assistive tools.
    Label1->setBuddy(seNItera);
    InstallAccessibility();

    // Child windows: opaque, so their own repaints (caret, hover, focus)
    // never run the window's paint; they keep the system's own cursor.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{cmdReset, cmdLumask, chkVertices, chkPolyline}) {
        b->setAutoFillBackground(true);
        b->setCursor(Qt::ArrowCursor);
        b->setFocusPolicy(Qt::StrongFocus);
        m_keys.Watch(b);
    }
    seNItera->setAutoFillBackground(true);
    setTabOrder(cmdReset, cmdLumask);
    setTabOrder(cmdLumask, seNItera);
    setTabOrder(seNItera, chkVertices);
    setTabOrder(chkVertices, chkPolyline);

    // The controls left pixels of theirs behind, and the scene now shows
    // where they stood.
    m_scroller = std::make_unique<TScroller>(this, [this] {
        UpdateSceneRegion();
        m_present.Invalidate();
        RequestRepaint();
    });

    connect(cmdReset, &QPushButton::clicked, this, [this] { Guard([this] { cmdResetClick(); }); });
    connect(cmdLumask, &QPushButton::clicked, this, [this] { Guard([this] { cmdLumaskClick(); }); });
    connect(chkPolyline, &QCheckBox::clicked, this, [this] { Guard([this] { chkPolylineClick(); }); });
    connect(chkVertices, &QCheckBox::clicked, this, [this] { Guard([this] { chkVerticesClick(); }); });
    connect(btnNewMode, &TSpeedButton::Clicked, this, [this] { Guard([this] { btnNewModeClick(); }); });
    connect(seNItera, &TSpinEdit::ValueSet, this, &TfrmMain::RequestRepaint);
}

template <class Handler>
void TfrmMain::Guard(Handler handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ReportError(QString::fromStdString(e.what()));
    }
}

void TfrmMain::ReportError(const QString& message) {
    m_mouse.CancelCapture();  // the box takes the pointer
    if (m_inPaint) {
        // A modal box inside a paint would run paints within the paint.
        QTimer::singleShot(0, this, [this, message] { ReportError(message); });
        return;
    }
    if (!m_placement->Placed()) {
        m_pendingErrors.append(message);
        return;
    }
    // The box shows the system's own cursor, not the screen-wide one.
    const TCursor screen = ScreenCursor();
    SetScreenCursor(crDefault);
    ShowErrorBox(this, message);
    SetScreenCursor(screen);
}

void TfrmMain::ShowPendingErrors() {
    while (!m_pendingErrors.isEmpty()) ReportError(m_pendingErrors.takeFirst());
}

void TfrmMain::RequestRepaint() {
    m_showOnly = false;
    if (!IncrementalRefreshInUse()) {
        update(m_sceneRegion);
        return;
    }
    // What the scene changes is marked once it is composed, just before the
    // paint (event()): nothing is marked now, so that a label or toggle
    // that stays as it was is neither repainted nor sent to the screen.
    if (m_composePending) return;
    m_composePending = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void TfrmMain::SetWindowCursor(TCursor cursor) {
    m_windowCursor = cursor;
    if (cursor == crDefault)
        unsetCursor();
    else
        setCursor(ToQt(cursor));
}

TCursor TfrmMain::ScreenCursor() { return g_screenCursor; }

// The override cursor is kept at most one deep.
void TfrmMain::SetScreenCursor(TCursor cursor) {
    g_screenCursor = cursor;
    if (cursor == crDefault) {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    } else if (QApplication::overrideCursor()) {
        QApplication::changeOverrideCursor(ToQt(cursor));
    } else {
        QApplication::setOverrideCursor(ToQt(cursor));
    }
}

// Every paint composes into an off-screen image (Compose), so double
// buffering needs no switching on.
void TfrmMain::FormCreate() {
    TSpinEdit::SetDecimalSeparator('.');
    cmdResetClick();
}

void TfrmMain::cmdResetClick() {
    ResetToFrame(imgDraw->x(), imgDraw->y(), imgDraw->width(), imgDraw->height());
}

void TfrmMain::cmdLumaskClick() {
    // Straight onto the picture on screen: an earlier curve stays beside the
    // new one until the next paint composes the scene again.
    if (m_front.isNull()) return;
    m_canvas.Attach(reinterpret_cast<uint32_t*>(m_front.bits()), m_front.width(), m_front.height(),
                    static_cast<int>(m_front.bytesPerLine() / 4));
    m_canvas.ResetDamage();
    struct ShowAnyway {
        TfrmMain* self;
        ~ShowAnyway() {
            self->m_frontDamage = self->m_frontDamage.United(self->m_canvas.Damage());
            self->m_showOnly = true;
            self->update(self->m_sceneRegion);
        }
    } show{this};
    // The list is the rule's own now, and the picture differs from the
    // composition where the curve was drawn.
    m_refresh.Invalidate();
    struct Diverged {
        TfrmMain* self;
        ~Diverged() { self->m_diverged = self->m_diverged.United(self->m_canvas.Damage()); }
    } diverged{this};
    QString saveError;
    try {
        RefreshResult(m_canvas, memoPoints, seNItera->Value(), chkVertices->isChecked(), PointsFile);
    } catch (const FileError& e) {
        saveError = e.what();
    }
    imgDraw->Describe(CornerCount, memoPoints.Count());
    ReportSaveOutcome(saveError);
}

void TfrmMain::chkPolylineClick() { RequestRepaint(); }
void TfrmMain::chkVerticesClick() { RequestRepaint(); }

// The system window exists from the first show on: its events are watched
// there, before the toolkit hands them to the widgets.
void TfrmMain::showEvent(QShowEvent*) {
    windowHandle()->installEventFilter(this);
    m_mouse.Watch(windowHandle());
    m_present.Invalidate();
    m_placement->Begin();
}

// A requested repaint composes the scene before the toolkit paints, so that
// what it changed is marked for this very paint: the paint then covers the
// changed box and the labels and toggles, not the whole scene.
bool TfrmMain::event(QEvent* event) {
    if (event->type() == QEvent::UpdateRequest && m_composePending && !m_showOnly && isVisible() &&
        windowHandle() && windowHandle()->isExposed()) {
        m_composePending = false;
        m_inPaint = true;
        try {
            Compose(m_sceneRegion);
        } catch (const std::exception& e) {
            ReportError(QString::fromStdString(e.what()));
        }
        m_inPaint = false;
        m_composedAhead = true;
        UpdateSceneBox(m_changed);
    }
    // The toolkit paints what is marked now, in one paint or several (the
    // window's own part apart from the labels' when it is opaque there): the
    // composition serves them all.
    if (event->type() != QEvent::UpdateRequest) return TDirectPainting<QWidget>::event(event);
    m_syncing = true;
    const bool handled = TDirectPainting<QWidget>::event(event);
    m_syncing = false;
    m_composedAhead = false;
    Painted();
    return handled;
}

void TfrmMain::UpdateSceneBox(const TPixelBox& box) {
    const QRect b = ToRect(box);
    if (b.isEmpty()) return;
    for (const QRect& r : m_sceneRegion)
        if (r.intersects(b)) update(r & b);
}

// The window's QWindow gets an Expose where part of the window is uncovered,
// before Qt's widgets would show their stored picture there again; the whole
// paint runs instead, the points file included, and what it shows is the
// uncovered part.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle() || event->type() != QEvent::Expose) return false;
    m_present.Invalidate();  // what the screen lost, the backing store may have lost too
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QRegion uncovered = static_cast<QExposeEvent*>(event)->region();
    QT_WARNING_POP
    if (windowHandle()->isExposed() && !uncovered.isEmpty()) {
        m_showOnly = false;
        update(uncovered);
    }
    return false;
}

void TfrmMain::resizeEvent(QResizeEvent*) {
    m_present.Invalidate();
    m_scroller->Update();
    UpdateSceneRegion();
}

// The child windows show over the scene and repaint on their own changes
// only: a scene repaint leaves them out.
void TfrmMain::UpdateSceneRegion() {
    QRegion scene = QRegion(rect()) - m_scroller->Covered();
    for (QWidget* w : std::initializer_list<QWidget*>{cmdReset, cmdLumask, seNItera, chkVertices, chkPolyline})
        if (w->isVisibleTo(this)) scene -= w->geometry();
    m_sceneRegion = scene;
}

void TfrmMain::paintEvent(QPaintEvent* event) {
    // A requested repaint that no composition ahead served: it shows the
    // whole change, what this paint does not cover in a paint that follows.
    const bool requested = m_composePending && !m_showOnly && !m_composedAhead;
    m_composePending = false;
    if (m_showOnly) {
        m_present.Invalidate();  // the compute button drew over the picture
    } else if (!m_composedAhead) {
        m_inPaint = true;
        try {
            Compose(requested ? m_sceneRegion : event->region());
        } catch (const std::exception& e) {
            // The previous picture stays on screen.
            ReportError(QString::fromStdString(e.what()));
        }
        m_inPaint = false;
    }
    m_showOnly = false;
    if (requested && !m_changed.Empty() && !event->region().contains(ToRect(m_changed))) {
        UpdateSceneBox(m_changed);
        m_showOnly = true;
    }
    // The picture goes on screen where it changed, and where the labels and
    // toggles, which paint over it next, stand now or stood at the last paint.
    const std::array<QRect, 5> overlays = OverlayRects();
    std::array<QRect, 11> changed{ToRect(m_changed)};
    std::copy(overlays.begin(), overlays.end(), changed.begin() + 1);
    for (size_t i = 0; i < overlays.size(); ++i)
        if (m_overlaysPainted[i] != overlays[i]) changed[6 + i] = m_overlaysPainted[i];
    m_present.Paint(this, PaintTarget(), m_front, event->region(), changed);
    if (!m_syncing) Painted();
}

// Every paint of one update shows the same change: where the scene changed
// and where the labels and toggles stood, each paint its part.
void TfrmMain::Painted() {
    m_overlaysPainted = OverlayRects();
    m_changed = {};
}

std::array<QRect, 5> TfrmMain::OverlayRects() const {
    std::array<QRect, 5> rects;
    const QWidget* overlays[] = {lblInfo1, lblInfo2, Label1, btnEditMode, btnNewMode};
    for (size_t i = 0; i < rects.size(); ++i)
        if (overlays[i]->isVisibleTo(this)) rects[i] = overlays[i]->geometry();
    return rects;
}

void TfrmMain::ComposeScene() { Compose(m_sceneRegion); }

void TfrmMain::Compose(const QRegion& shown) {
    if (IncrementalRefreshInUse())
        ComposeChanged(shown);
    else
        ComposeWhole(shown);
    imgDraw->Describe(CornerCount, memoPoints.Count());
}

void TfrmMain::ComposeWhole(const QRegion& shown) {
    // The kept result and composition no longer match the list and images.
    m_refresh.Invalidate();
    m_paintFromKept = false;
    ReportSaveOutcome(ComposeAll(shown, PrepareImages(), false));
}

QString TfrmMain::ComposeAll(const QRegion& shown, TColor window, bool keepBack) {
    const TPixelBox before = m_backDamage;
    // Only what the image held besides the window colour needs clearing.
    m_canvas.FillBox(m_backDamage, window);
    m_canvas.ResetDamage();
    const QString saveError = PaintBack();
    m_backDamage = m_canvas.Damage();
    ++m_composed;
    // A failed save is the refresh's last step: the scene is complete. The
    // picture takes only the part that goes on screen, so that it stays
    // what the window shows; what lies under the child windows never shows.
    if (!keepBack && (shown == m_sceneRegion || m_sceneRegion.subtracted(shown).isEmpty())) {
        std::swap(m_front, m_back);
        std::swap(m_frontDamage, m_backDamage);
        // Until a paint has shown it: ComposeScene may compose twice.
        m_changed = m_changed.United(m_frontDamage.United(m_backDamage));
        m_diverged = {};
        m_backComplete = false;  // it holds the picture before
        return saveError;
    }
    // Where either picture holds anything but the window colour.
    m_diverged = m_diverged.United(m_frontDamage.United(before).United(m_backDamage));
    TakeComposition(shown);
    m_backComplete = true;
    return saveError;
}

QString TfrmMain::PaintBack() {
    try {
        FormPaint();
    } catch (const FileError& e) {
        m_canvas.ClearClip();
        return e.what();
    } catch (...) {
        // m_back holds part of a scene now.
        m_canvas.ClearClip();
        m_backDamage = m_backDamage.United(m_canvas.Damage());
        m_refresh.Invalidate();
        throw;
    }
    m_canvas.ClearClip();
    return {};
}

TColor TfrmMain::PrepareImages() {
    const TColor window = palette().color(QPalette::Window).rgb();
    if (m_back.size() != size()) {
        m_back = QImage(size(), QImage::Format_RGB32);
        m_backDamage = {0, 0, width(), height()};
        m_backComplete = false;
    }
    if (m_front.size() != size()) {
        m_front = QImage(size(), QImage::Format_RGB32);
        m_front.fill(window);
        m_frontDamage = {};
        m_present.Invalidate();
    }
    m_canvas.Attach(reinterpret_cast<uint32_t*>(m_back.bits()), m_back.width(), m_back.height(),
                    static_cast<int>(m_back.bytesPerLine() / 4));
    return window;
}

TfrmMain::TSceneInputs TfrmMain::SceneInputs(TColor window) const {
    return {FrameCorners, imgDraw->geometry(), chkPolyline->isChecked(), chkVertices->isChecked(), window, size()};
}

namespace {

int64_t Area(const TPixelBox& b) { return b.Empty() ? 0 : int64_t(b.right - b.left) * (b.bottom - b.top); }

// The pixels of a line of pen width 1 lie in the box of its ends.
TPixelBox LineBox(TPoint a, TPoint b) {
    if (a == b) return {};
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1};
}

}  // namespace

// m_back keeps the last composition. What changed since, and only that, is
// cleared and drawn again: every shape that crosses it, in the order of a
// whole composition, clipped to it, which gives the same pixels there. The
// kept result tells where the polygon and the curve changed; a change of
// anything else the scene shows draws it whole.
void TfrmMain::ComposeChanged(const QRegion& shown) {
    const TColor window = PrepareImages();
    const TIncrementalRefresh::TChange change = m_refresh.Update(memoPoints, seNItera->Value());
    m_paintFromKept = change.outcome != TIncrementalRefresh::TOutcome::Declined;
    const TSceneInputs inputs = SceneInputs(window);
    const bool redraw = change.outcome != TIncrementalRefresh::TOutcome::Updated || !(inputs == m_backInputs);
    bool large = false;
    TPixelBox box;
    if (!redraw) {
        box = change.corners.United(change.curve);
        if (m_backGuide[0] != GuideFrom || m_backGuide[1] != GuideTo)
            box = box.United(LineBox(m_backGuide[0], m_backGuide[1])).United(LineBox(GuideFrom, GuideTo));
        // A change over most of the scene (every change of a small polygon)
        // costs less drawn whole, the two images then swapped rather than
        // the box copied.
        const TPixelBox image{0, 0, width(), height()};
        const TPixelBox scene = m_backComplete ? m_backDamage : m_frontDamage;  // the last composition's
        large = 2 * Area(box.Intersected(image)) > Area(box.United(scene).Intersected(image));
    }
    QString saveError;
    if (redraw || large || !m_backComplete) {
        // Drawn whole and kept where the next change is likely small again.
        saveError = ComposeAll(shown, window, !large);
    } else {
        m_backComplete = false;
        m_canvas.SetClip(box);
        m_canvas.FillBox(box, window);
        saveError = PaintBack();
        m_backDamage = m_backDamage.United(m_canvas.Damage());
        m_backComplete = true;
        m_diverged = m_diverged.United(box);
        TakeComposition(shown);
        ++m_composed;
    }
    m_backInputs = inputs;
    m_backGuide[0] = GuideFrom;
    m_backGuide[1] = GuideTo;
    ReportSaveOutcome(saveError);
}

void TfrmMain::TakeComposition(const QRegion& shown) {
    const QRect d = ToRect(m_diverged);
    if (d.isEmpty()) return;
    if (shown == m_sceneRegion || m_sceneRegion.subtracted(shown).isEmpty()) {
        CopyPixelsWithin(m_back, m_front, m_back.rect(), d, QPoint());
        m_frontDamage = m_backDamage;  // the two are the same picture now
        m_changed = m_changed.United(m_diverged);
        m_diverged = {};
        return;
    }
    CopyPixelsWithin(m_back, m_front, shown, d, QPoint());
    const QRect b = shown.boundingRect() & d;
    m_frontDamage = m_frontDamage.United({b.left(), b.top(), b.right() + 1, b.bottom() + 1});
    m_present.Invalidate();
}

// A failing save is reported once, not at every refresh: again only after a
// save has succeeded or with another message. A refresh with fewer than two
// corners saves nothing and leaves the memory as it is.
void TfrmMain::ReportSaveOutcome(const QString& saveError) {
    if (!saveError.isEmpty()) {
        if (saveError != m_lastSaveError) {
            m_lastSaveError = saveError;
            ReportError(saveError);
        }
    } else if (memoPoints.Count() > 0) {
        m_lastSaveError.clear();
    }
}

void TfrmMain::FormPaint() {
    TCanvas& c = m_canvas;
    c.SetPenWidth(1);
    c.SetPenColor(clGray);
    for (int i = 0; i < 4; ++i) {
        c.MoveTo(FrameCorners[i].X, FrameCorners[i].Y);
        c.LineTo(FrameCorners[(i + 1) % 4].X, FrameCorners[(i + 1) % 4].Y);
    }

    DrawGridDots();

    // Edges and markers alternate corner by corner, so each edge's start
    // lies under its corner's marker and the closing edge shows inside
    // corner 0's marker.
    const bool edges = chkPolyline->isChecked() && CornerCount > 1;
    const auto corner = [&](int32_t i) {
        const TPoint p = At(Corners, i);
        if (edges) {
            const TPoint q = At(Corners, CheckedAdd(i, 1) % CornerCount);
            c.SetPenWidth(1);
            c.SetPenColor(clBlue);
            c.MoveTo(p.X, p.Y);
            c.LineTo(q.X, q.Y);
        }
        c.SetPenColor(clBlack);
        c.SetBrushColor(clBlack);
        c.Rectangle(CheckedSub(p.X, 3), CheckedSub(p.Y, 3), CheckedAdd(p.X, 3), CheckedAdd(p.Y, 3));
    };
    // From the kept result, only the corners whose shapes may cross the
    // clip; they draw nothing elsewhere.
    if (m_paintFromKept && CornerCount > 1) {
        m_refresh.EachCornerCrossing(c.Clip(), [&](int32_t first, int32_t last) {
            for (int32_t i = first; i < last; ++i) corner(i);
        });
        c.SetBrushColor(clBlack);
    } else {
        for (int32_t i = 0; i < CornerCount; ++i) corner(i);
    }

    c.SetPenWidth(1);
    c.SetPenColor(clGreen);
    c.MoveTo(GuideFrom.X, GuideFrom.Y);
    c.LineTo(GuideTo.X, GuideTo.Y);

    // The refresh, or its kept form, which has computed and listed the
    // result already (it cannot fail, so that shows nowhere) and draws the
    // curve where the clip lets it.
    if (!m_paintFromKept) {
        RefreshResult(c, memoPoints, seNItera->Value(), chkVertices->isChecked(), PointsFile);
        return;
    }
    m_refresh.DrawCurve(c, chkVertices->isChecked());
    if (CornerCount >= 2) SavePointsFile(memoPoints, PointsFile);
}

void TfrmMain::DrawGridDots() {
    const int32_t left = imgDraw->x(), top = imgDraw->y();
    const int32_t right = CheckedAdd(left, imgDraw->width());
    const int32_t bottom = CheckedAdd(top, imgDraw->height());
    // First multiples of GridStep at or after the start, for either sign.
    const int64_t x0 = left + int64_t((GridStep - left % GridStep) % GridStep);
    const int64_t y0 = top + int64_t((GridStep - top % GridStep) % GridStep);
    for (int64_t y = y0; y <= bottom; y += GridStep)
        for (int64_t x = x0; x <= right; x += GridStep) {
            m_canvas.SetPixel(int32_t(x), int32_t(y), clSilver);
            m_canvas.SetPixel(int32_t(x) + 1, int32_t(y) + 1, clBlack);
        }
}

// The mouse router hands the window's mouse events to the handlers; the
// widget's own mouse events are only accepted.
void TfrmMain::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TfrmMain::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void TfrmMain::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void TfrmMain::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void TfrmMain::FormMouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    const int32_t sx = SnapToGrid(X), sy = SnapToGrid(Y);
    lblInfo1->SetCaption(TCaptionText("x: %d, y: %d", sx, sy));

    if (Shift == 0 && btnEditMode->Down()) {  // hover picks
        ActiveCorner = FindCorner({sx, sy});
        lblInfo2->SetCaption(TCaptionText("aCorner: %d", ActiveCorner));
        SetWindowCursor(ActiveCorner < CornerCount ? crSizeAll : crDefault);
    }
    if (Shift == ssLeft && btnEditMode->Down()) {  // drag the picked corner
        lblInfo2->SetCaption(TCaptionText("bCorner: %d", ActiveCorner));
        if (ActiveCorner < CornerCount) {
            At(Corners, ActiveCorner) = {sx, sy};
            Changed = true;
        }
    }
    if (CornerCount > 0 && Shift == 0 && btnNewMode->Down()) {  // guide follows
        GuideFrom = At(Corners, CornerCount - 1);
        GuideTo = {sx, sy};
        lblInfo2->SetCaption(
            TCaptionText("dX: %d, dY: %d", CheckedSub(GuideTo.X, GuideFrom.X), CheckedSub(GuideTo.Y, GuideFrom.Y)));
        Changed = true;
    }
    if (Changed) RequestRepaint();
}

void TfrmMain::FormMouseUp(TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
    const int32_t sx = SnapToGrid(X), sy = SnapToGrid(Y);
    lblInfo1->SetCaption(TCaptionText("x: %d, y: %d", sx, sy));

    if (Button == TMouseButton::mbLeft && btnNewMode->Down()) {  // append a corner
        At(Corners, CornerCount) = {sx, sy};
        CornerCount = CheckedAdd(CornerCount, 1);
        Changed = true;
    }
    if (Button == TMouseButton::mbRight && btnNewMode->Down()) {  // end new-polygon mode
        GuideFrom = {0, 0};
        GuideTo = {0, 0};
        btnNewMode->SetDown(false);
        SetScreenCursor(crDefault);
        Changed = true;
    }
    if (Button == TMouseButton::mbRight && btnEditMode->Down()) {  // end edit mode
        btnEditMode->SetDown(false);
        SetWindowCursor(crDefault);
        Changed = true;
    }
    if (Changed) RequestRepaint();
}

void TfrmMain::btnNewModeClick() {
    if (btnNewMode->Down()) {
        CornerCount = 0;
        SetScreenCursor(crCross);
    } else {
        GuideFrom = {0, 0};
        GuideTo = {0, 0};
        SetScreenCursor(crDefault);
    }
    Changed = true;
    RequestRepaint();
}

}  // namespace lumask
