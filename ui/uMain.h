// SPDX-License-Identifier: MIT
// The main window: its controls, start-up, scene painting and the editing
// modes driven by the mouse. The geometry lives in core/; this window reads
// and writes the core's polygon state directly and shows it through its
// composition (composition.h), which runs FormPaint, the core's scene
// (scene.h), when the scene is composed.
#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "accessibility.h"
#include "buttonkeys.h"
#include "composition.h"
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

// The fixed layout is measured in this font, so the window keeps it,
// whatever font the application or a platform theme (qt6ct sets the
// application's once the event loop runs) would give it: every property is
// set, so that nothing of another font shows through. DejaVu Sans stands in
// where the design's face is missing.
QFont WindowFont();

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

    // Has the scene repainted; one paint serves any number. The toolkit is
    // handed, once the scene is composed just before the paint, only the box
    // in which it changed (with the incremental refresh switched off, the
    // whole scene at once).
    void RequestRepaint();
    // What a scene repaint does before it shows the picture: composes the
    // scene (FormPaint, scene and refresh) into the off-screen image, only
    // what changed where the incremental refresh allows, and makes it the
    // picture. For the paint benchmarks, which compose without the event
    // loop; a failed save is reported as a paint reports it.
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
    const QImage& Picture() const { return m_composition.Picture(); }
    // Number of paints that composed the scene (each ran the refresh).
    int ComposedPaints() const { return m_composition.Composed(); }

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
    // The handlers that only the window's own plumbing calls.
    void FormCreate();
    void FormPaint(TCanvas& canvas, const TScene& scene, const TIncrementalRefresh* incremental);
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
    // Where the save of each composition failed, the error box; and the
    // drawing area's description for assistive tools.
    void SceneComposed(const QString& saveError);
    // What the composition is handed of the window: the scene's inputs and
    // where the labels and toggles stand.
    TView View() const;
    void UpdateSceneRegion();

    TComposition m_composition;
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
