// SPDX-License-Identifier: MIT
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
#include <memory>
#include <string>

#include "accessibility.h"
#include "buttonkeys.h"
#include "canvas.h"
#include "incremental.h"
#include "mouserouter.h"
#include "paintcopy.h"
#include "pointsplace.h"
#include "resultlist.h"

class QCheckBox;
class QPushButton;

namespace lumask {

class TLabel;
class TScroller;
class TSpeedButton;
class TSpinEdit;
class TWindowPlacement;

enum TCursor : int { crDefault = 0, crCross = -3, crSizeAll = -22 };

class TfrmMain : public TDirectPainting<QWidget> {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The controls, in their declaration order. memoPoints is the hidden
    // result list; it needs no widget.
    TLabel* lblInfo1 = nullptr;
    TDrawingArea* imgDraw = nullptr;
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
    void FormMouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void FormMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void cmdResetClick();

    // Has the whole scene repainted; one paint serves any number. The
    // toolkit is handed the labels and toggles now and, once the scene is
    // composed just before the paint, the box in which it changed (with the
    // kept result switched off, the whole scene at once).
    void RequestRepaint();
    // What a scene repaint does before it shows the picture: composes the
    // scene (FormPaint, scene and refresh) into the off-screen image, only
    // what changed where the kept result allows, and makes it the picture.
    // For the paint benchmarks, which compose without the event loop; a
    // failed save is reported as a paint reports it.
    void ComposeScene();

    // The window's own cursor, and the application-wide one that overrides
    // every window's cursor while it is not crDefault.
    TCursor WindowCursor() const { return m_windowCursor; }
    void SetWindowCursor(TCursor cursor);
    static TCursor ScreenCursor();
    static void SetScreenCursor(TCursor cursor);

    // The picture on screen, under the labels and toggles: each part of it
    // as the last paint that showed that part composed it, plus what the
    // compute button drew over it since.
    const QImage& Picture() const { return m_front; }
    // Number of paints that composed the scene (each ran the refresh).
    int ComposedPaints() const { return m_composed; }

    // Where the points file goes; beside the executable by default.
    TPointsFile PointsFile;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // What the composed scene depends on besides the corners, the guide
    // and the result: a change of any redraws it whole.
    struct TSceneInputs {
        std::array<TPoint, 4> frame{};
        QRect area;
        bool polyline = false;
        bool vertices = false;
        TColor window = 0;
        QSize size;
        friend bool operator==(const TSceneInputs&, const TSceneInputs&) = default;
    };

    // The handlers that only the window's own plumbing calls.
    void FormCreate();
    void FormPaint();
    void btnNewModeClick();
    void cmdLumaskClick();
    void chkPolylineClick();
    void chkVerticesClick();

    void BuildControls();
    template <class Handler>
    void Guard(Handler handler);
    void ReportError(const QString& message);
    // The once-only rule for the refresh's save, empty `saveError` for one
    // that did not fail.
    void ReportSaveOutcome(const QString& saveError);
    void ShowPendingErrors();
    // Composes the scene and makes its part in `shown`, the area the paint
    // puts on screen, the picture there.
    void Compose(const QRegion& shown);
    // Sizes the two images to the window and points the canvas at m_back;
    // returns the window colour.
    TColor PrepareImages();
    // Runs FormPaint into m_back. Returns the message of a failed save,
    // after which the scene is complete; throws any other failure.
    QString PaintBack();
    // The composition as the rule reads: the whole scene drawn afresh.
    void ComposeWhole(const QRegion& shown);
    // Draws the whole scene into m_back afresh and makes it the picture:
    // the images swapped where all of it goes on screen, unless `keepBack`,
    // else copied where the two may differ. Returns what PaintBack does.
    QString ComposeAll(const QRegion& shown, TColor window, bool keepBack);
    // The composition from the kept result: only what changed drawn again.
    void ComposeChanged(const QRegion& shown);
    // Makes the picture take the composition where they may differ, the
    // part in `shown` or, where that covers the scene, all of it.
    void TakeComposition(const QRegion& shown);
    // Marks the part of `box` in the scene for the coming paint.
    void UpdateSceneBox(const TPixelBox& box);
    TSceneInputs SceneInputs(TColor window) const;
    void DrawGridDots();
    std::array<QRect, 5> OverlayRects() const;
    void UpdateSceneRegion();
    void Painted();

    TCanvas m_canvas;
    QImage m_front;  // on screen
    QImage m_back;   // being composed
    // What each holds besides the window colour: the canvas's damage when it
    // was composed, and what the compute button drew since.
    TPixelBox m_frontDamage;
    TPixelBox m_backDamage;
    TPixelBox m_changed;  // where the last composition changed the picture
    // The composition from the kept result: m_back holds the last
    // composition whole (m_backComplete), drawn from these inputs and this
    // guide; the picture may differ from it only inside m_diverged.
    TIncrementalRefresh m_refresh;
    bool m_backComplete = false;
    TSceneInputs m_backInputs;
    TPoint m_backGuide[2];
    TPixelBox m_diverged;
    bool m_paintFromKept = false;  // FormPaint draws from m_refresh, clipped
    // A repaint was requested, and its composition runs just before the
    // paint (in event()), so that the paint covers what changed.
    bool m_composePending = false;
    bool m_composedAhead = false;
    bool m_syncing = false;  // the toolkit paints what an update marked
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
    TMouseRouter m_mouse;
    TButtonKeys m_keys;
    std::unique_ptr<TScroller> m_scroller;
};

}  // namespace lumask
