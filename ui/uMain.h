// The main window: its controls, start-up, scene painting and the editing
// modes driven by the mouse. The geometry lives in core/; this window reads
// and writes the core's polygon state directly and shows it.
#pragma once

#include <QImage>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <string>

#include "paintcopy.h"
#include "canvas.h"
#include "resultlist.h"

class QCheckBox;
class QPushButton;
class QScrollBar;

namespace lumask {

class TLabel;
class TSpeedButton;
class TSpinEdit;
class TWindowPlacement;

enum TCursor : int { crDefault = 0, crCross = -3, crSizeAll = -22 };

// Held buttons and modifier keys of a mouse event, as a set of flags.
using TShiftState = unsigned;
inline constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16,
                             ssMiddle = 32, ssDouble = 64;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

class TfrmMain : public TDirectPainting<QWidget> {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Outer size and place at first show: 596 x 575 with the frame, centred
    // on the primary screen.
    static constexpr int OuterWidth = 596;
    static constexpr int OuterHeight = 575;

    // The controls, in their declaration order. memoPoints is the hidden
    // result list; it needs no widget.
    TLabel* lblInfo1 = nullptr;
    QWidget* imgDraw = nullptr;
    QPushButton* cmdReset = nullptr;
    TLabel* lblInfo2 = nullptr;
    TSpeedButton* btnEditMode = nullptr;
    TSpeedButton* btnNewMode = nullptr;
    QPushButton* cmdLumask = nullptr;
    TResultList memoPoints;
    TLabel* Label1 = nullptr;
    TSpinEdit* seNItera = nullptr;
    QCheckBox* chkVertices = nullptr;
    QCheckBox* chkPolyline = nullptr;

    // Event handlers, called by the window's event plumbing; public so that
    // tests can drive them with exact event data.
    void FormCreate();
    void FormMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void FormPaint();
    void FormMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void cmdResetClick();
    void btnNewModeClick();
    void cmdLumaskClick();
    void chkPolylineClick();
    void chkVerticesClick();

    // Invalidates the whole client area; one paint serves any number.
    void RequestRepaint();
    // What a paint does before it shows the picture: fills the off-screen
    // image, runs FormPaint (scene and refresh) into it and makes its part
    // in `shown`, the area the paint puts on screen, the picture there.
    // Public for the paint benchmark, which composes without the event
    // loop; a failed save is reported as a paint reports it.
    void ComposeScene();
    void ComposeScene(const QRegion& shown);

    // The window's own cursor, and the application-wide one that overrides
    // every window's cursor while it is not crDefault.
    TCursor WindowCursor() const { return m_windowCursor; }
    void SetWindowCursor(TCursor cursor);
    static TCursor ScreenCursor();
    static void SetScreenCursor(TCursor cursor);

    TCanvas& Canvas() { return m_canvas; }
    // The picture on screen, under the labels and toggles: each part of it
    // as the last paint that showed that part composed it, plus what the
    // compute button drew over it since.
    const QImage& Picture() const { return m_front; }
    // Number of paints that composed the scene (each ran the refresh).
    int ComposedPaints() const { return m_composed; }

    // Where the points file goes; the executable's directory by default.
    std::string PointsDirectory;
    bool DoubleBuffered = false;

    // Scrolling offset of the controls when the window is smaller than them.
    QPoint ScrollOffset() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    enum class LeftCapture { None, Window, Control };

    void BuildControls();
    template <class Handler>
    void Guard(Handler handler);
    void ReportError(const QString& message);
    void ShowPendingErrors();
    void DrawGridDots();
    void WindowEvent(QEvent* event);
    void RouteMouse(const QMouseEvent* event);
    bool OverFreeSurface(QPoint p) const;
    void UpdateScrollBars();
    void UpdateSceneRegion();
    std::array<QRect, 5> OverlayRects() const;
    void ScrollTo(QPoint offset);

    TCanvas m_canvas;
    QImage m_front;  // on screen
    QImage m_back;   // being composed
    // What each holds besides the window colour: the canvas's damage when it
    // was composed, and what the compute button drew since.
    TPixelBox m_frontDamage;
    TPixelBox m_backDamage;
    TPixelBox m_changed;  // where the last composition changed the picture
    TPartialPaint m_present;
    std::array<QRect, 5> m_overlaysPainted;  // the labels and toggles at the last paint
    QRegion m_sceneRegion;  // what a scene repaint covers
    bool m_showOnly = false;  // the next paint only shows m_front
    bool m_inPaint = false;
    int m_composed = 0;
    QString m_lastSaveError;  // a failing save is reported once
    // Reports wait until the window stands where it stays, so that the box
    // is centred over it.
    TWindowPlacement* m_placement = nullptr;
    QStringList m_pendingErrors;
    TCursor m_windowCursor = crDefault;
    LeftCapture m_leftCapture = LeftCapture::None;
    QScrollBar* m_hScroll = nullptr;
    QScrollBar* m_vScroll = nullptr;
    QPoint m_scroll;
};

}  // namespace lumask
