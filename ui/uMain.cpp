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

#include <cstdio>

#include "checked.h"
#include "errorbox.h"
#include "label.h"
#include "picking.h"
#include "placement.h"
#include "polygon.h"
#include "refresh.h"
#include "safesave.h"
#include "scene.h"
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

// What a refresh's save reports: the message of a failed save (the scene
// is complete then), or empty; any other failure passes on.
template <class Refresh>
QString SaveErrorOf(Refresh refresh) {
    try {
        refresh();
    } catch (const FileError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

}  // namespace

QFont WindowFont() {
    QFont font(QStringList{"MS Sans Serif", "DejaVu Sans"});
    font.setPointSize(8);
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

TfrmMain::TfrmMain(QWidget* parent)
    : TDirectPainting<QWidget>(parent),
      m_composition({
          .window = this,
          .list = &memoPoints,
          .paint = [this](TCanvas& canvas, const TScene& scene, const TIncrementalRefresh* incremental) {
              FormPaint(canvas, scene, incremental);
          },
          .failed = [this](const QString& message) { ReportError(message); },
      }),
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
    // Every control inherits it from the window.
    setFont(WindowFont());
    resize(OuterSize);

    // Before the controls, whose first changes already ask for their
    // accessible interfaces.
    InstallAccessibility();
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
        m_composition.Invalidate();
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
    if (m_composition.Composing()) {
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

void TfrmMain::RequestRepaint() { m_composition.Request(); }

void TfrmMain::ComposeScene() { m_composition.Compose(View().scene); }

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
    if (!m_composition.HasPicture()) return;
    QString saveError;
    m_composition.ShowOnly([&](TCanvas& c) {
        saveError = SaveErrorOf([&] {
            RefreshResult(c, memoPoints, seNItera->Value(), chkVertices->isChecked(), PointsFile);
        });
    });
    SceneComposed(saveError);
}

void TfrmMain::chkPolylineClick() { RequestRepaint(); }
void TfrmMain::chkVerticesClick() { RequestRepaint(); }

// The system window exists from the first show on: its events are watched
// there, before the toolkit hands them to the widgets.
void TfrmMain::showEvent(QShowEvent*) {
    windowHandle()->installEventFilter(this);
    m_mouse.Watch(windowHandle());
    m_composition.Invalidate();
    m_placement->Begin();
}

// A requested repaint is composed before the toolkit paints what it marked.
bool TfrmMain::event(QEvent* event) {
    if (event->type() != QEvent::UpdateRequest) return TDirectPainting<QWidget>::event(event);
    return m_composition.Sync(View(), [&] { return TDirectPainting<QWidget>::event(event); });
}

// The window's QWindow gets an Expose where part of the window is uncovered,
// before Qt's widgets would show their stored picture there again; the whole
// paint runs instead, the points file included, and what it shows is the
// uncovered part.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle() || event->type() != QEvent::Expose) return false;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QRegion uncovered = static_cast<QExposeEvent*>(event)->region();
    QT_WARNING_POP
    m_composition.Invalidate(windowHandle()->isExposed() ? uncovered : QRegion());
    return false;
}

void TfrmMain::resizeEvent(QResizeEvent*) {
    m_composition.Invalidate();
    m_scroller->Update();
    UpdateSceneRegion();
}

// The child windows show over the scene and repaint on their own changes
// only: a scene repaint leaves them out.
void TfrmMain::UpdateSceneRegion() {
    QRegion scene = QRegion(rect()) - m_scroller->Covered();
    for (QWidget* w : std::initializer_list<QWidget*>{cmdReset, cmdLumask, seNItera, chkVertices, chkPolyline})
        if (w->isVisibleTo(this)) scene -= w->geometry();
    m_composition.SetSceneRegion(scene);
}

void TfrmMain::paintEvent(QPaintEvent* event) { m_composition.Present(PaintTarget(), event->region(), View()); }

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

TView TfrmMain::View() const {
    TView view{{FrameCorners, imgDraw->x(), imgDraw->y(), imgDraw->width(), imgDraw->height(), GuideFrom, GuideTo,
                chkPolyline->isChecked(), chkVertices->isChecked(), seNItera->Value()},
               {}};
    const QWidget* overlays[] = {lblInfo1, lblInfo2, Label1, btnEditMode, btnNewMode};
    for (size_t i = 0; i < view.overlays.size(); ++i)
        if (overlays[i]->isVisibleTo(this)) view.overlays[i] = overlays[i]->geometry();
    return view;
}

void TfrmMain::SceneComposed(const QString& saveError) {
    ReportSaveOutcome(saveError);
    imgDraw->Describe(CornerCount, memoPoints.Count());
}

// The scene's drawing is the core's; a failed save leaves it complete and
// is reported once (ReportSaveOutcome), any other failure ends the paint.
void TfrmMain::FormPaint(TCanvas& canvas, const TScene& scene, const TIncrementalRefresh* incremental) {
    SceneComposed(SaveErrorOf([&] { DrawScene(canvas, scene, memoPoints, PointsFile, incremental); }));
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
