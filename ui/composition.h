// SPDX-License-Identifier: MIT
// The window's picture: the scene composed off-screen and shown in one copy
// per paint, after a change only what changed drawn again (the incremental
// refresh) or, with that switched off, the whole scene (the full refresh);
// and the toolkit handed only what changed on screen.
//
// It knows the window only through what it is handed (THost): the widget it
// paints, the labels and toggles the toolkit paints over the picture, the
// result list, the scene's paint (FormPaint) and where outcomes go.
//
// The operations:
//   Request()     a change requested: the scene is composed once, just
//                 before the toolkit's next update (Sync), however many
//                 requests come before it.
//   Compose()     composes the scene now, for the whole scene region.
//   Present()     a paint: composes unless this update composed already or
//                 only shows, then puts the picture where it changed.
//   ShowOnly()    the compute button's picture: drawn straight onto the
//                 picture on screen, shown by the next paint as it is.
//   Invalidate()  the backing store may have lost the picture; with a
//                 region, the screen lost it there and it is composed and
//                 shown afresh.
// Sync() wraps the toolkit's handling of an update request: the requested
// change is composed first, so that its paints cover the box in which the
// scene changed and nothing else.
//
// The repaint state:
//   state           | holds while                           | set by                   | cleared by
//   ----------------+---------------------------------------+--------------------------+---------------------------
//   m_pending       | a requested change awaits its update  | Request                  | Sync as it composes it;
//                   |                                       |                          | every Present
//   m_showOnly      | the next paint composes nothing: it   | ShowOnly; a Present that | Request; Invalidate(lost);
//                   | shows m_front as it is                | left part of the change  | every Present
//   m_composedAhead | this update's paints only show        | Sync, before the paints  | Sync, after them
//   m_syncing       | the update's paints run: Painted      | Sync, before the paints  | Sync, after them
//                   | waits for the last of them            |                          |
//   m_composing     | a composition runs in a paint: a      | Sync and Present, round  | the same
//                   | failure's box must wait               | their composition        |
//   m_incremental   | FormPaint draws from m_refresh,       | ComposeIncremental       | ComposeFull; an update the
//                   | clipped                               |                          | incremental refresh declined
//   m_backComplete  | m_back holds the last composition     | RedrawWhole keeping      | a swap; a new m_back; a box
//                   | whole                                 | m_back; a box redrawn    | redraw while it draws
//   m_diverged      | m_front may differ from m_back there  | RedrawWhole keeping      | TakeComposition over the
//                   |                                       | m_back; a box redrawn    | whole scene; a swap
//   m_changed       | the picture changed there since the   | a composition taken over | Painted, after an update's
//                   | last update showed it                 | the whole scene          | or a lone paint
//   m_present       | the backing store holds m_front as    | a Present that paints    | Invalidate; the paint after
//                   | the last paint put it (TPartialPaint) | all of its region        | ShowOnly; a composition
//                   |                                       |                          | taken in part
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>

#include "canvas.h"
#include "incremental.h"
#include "paintcopy.h"

class QWidget;

namespace lumask {

class TResultList;

// What the scene shows besides the polygon state, the guide and the result,
// and the refresh's pass count: read from the window's controls at each
// composition.
struct TSceneSettings {
    QRect area;  // the drawing area, where the grid lies
    bool polyline = false;
    bool vertices = false;
    int32_t passes = 0;
};

class TComposition {
public:
    struct THost {
        QWidget* window = nullptr;  // painted, sized and coloured
        TResultList* list = nullptr;  // the list the refresh fills
        std::function<void()> paint;  // draws the scene on Canvas(): FormPaint
        std::function<TSceneSettings()> settings;
        // Where the controls stand that the toolkit paints over the picture
        // (the labels and toggles), an empty rectangle for a hidden one.
        std::function<std::array<QRect, 5>()> overlays;
        // After each composition, with the message of its failed save, or
        // empty.
        std::function<void(const QString& saveError)> composed;
        // Any other failure of a composition, whose picture stays.
        std::function<void(const QString& message)> failed;
    };

    explicit TComposition(THost host);

    void Request();
    void Compose();
    void Present(const TPaintTarget& target, const QRegion& region);
    // Draws with draw(canvas) onto the picture on screen and has it shown
    // as it is. Returns the message of a failed save (a FileError); throws
    // any other failure, after which the picture is shown all the same.
    // Does nothing before the first composition.
    QString ShowOnly(const std::function<void(TCanvas&)>& draw);
    void Invalidate(const QRegion& lost = {});
    // Runs the toolkit's update (paints) and returns what it returns.
    bool Sync(const std::function<bool()>& paints);

    // What a scene repaint covers: the window but for the child windows
    // that show over it.
    void SetSceneRegion(const QRegion& scene) { m_sceneRegion = scene; }

    // What the scene's paint draws on, and, where it draws from the
    // incremental refresh, that refresh (null for the full one).
    TCanvas& Canvas() { return m_canvas; }
    const TIncrementalRefresh* Incremental() const { return m_incremental ? &m_refresh : nullptr; }
    bool Composing() const { return m_composing; }

    // The picture on screen, under the labels and toggles: each part of it
    // as the last paint that showed that part composed it, plus what
    // ShowOnly drew over it since.
    const QImage& Picture() const { return m_front; }
    bool HasPicture() const { return !m_front.isNull(); }
    // Number of compositions (each ran the refresh).
    int Composed() const { return m_composed; }

private:
    // What the composed scene depends on besides the corners, the guide and
    // the result: a change of any redraws it whole.
    struct TSceneInputs {
        std::array<TPoint, 4> frame{};
        QRect area;
        bool polyline = false;
        bool vertices = false;
        TColor window = 0;
        QSize size;
        friend bool operator==(const TSceneInputs&, const TSceneInputs&) = default;
    };

    // Composes the scene and makes its part in `shown`, the area the paint
    // puts on screen, the picture there; hands the host the save's outcome
    // and throws any other failure.
    void ComposeAndReport(const QRegion& shown);
    // The same inside a paint, which hands the host any failure.
    void ComposeInPaint(const QRegion& shown);
    // The full refresh: the whole scene drawn afresh.
    QString ComposeFull(const QRegion& shown);
    // The incremental refresh: only what changed drawn again.
    QString ComposeIncremental(const QRegion& shown);
    // Draws the whole scene into m_back afresh and makes it the picture:
    // the images swapped where all of it goes on screen, unless `keepBack`,
    // else copied where the two may differ. Returns what PaintBack does.
    QString RedrawWhole(const QRegion& shown, TColor window, bool keepBack);
    // Sizes the two images to the window and points the canvas at m_back;
    // returns the window colour.
    TColor PrepareImages();
    // Runs the scene's paint into m_back. Returns the message of a failed
    // save, after which the scene is complete; throws any other failure.
    QString PaintBack();
    // Makes the picture take the composition where they may differ, the
    // part in `shown` or, where that covers the scene, all of it.
    void TakeComposition(const QRegion& shown);
    bool CoversScene(const QRegion& shown) const;
    // Marks the part of `box` in the scene for the coming paint.
    void UpdateSceneBox(const TPixelBox& box);
    TSceneInputs SceneInputs(const TSceneSettings& settings, TColor window) const;
    // Every paint of one update shows the same change: where the scene
    // changed and where the labels and toggles stood, each paint its part;
    // `overlays` is where they stand now.
    void Painted(const std::array<QRect, 5>& overlays);

    THost m_host;
    TCanvas m_canvas;
    QImage m_front;  // on screen
    QImage m_back;   // being composed
    // What each holds besides the window colour: the canvas's damage when it
    // was composed, and what ShowOnly drew since.
    TPixelBox m_frontDamage;
    TPixelBox m_backDamage;
    TPixelBox m_changed;
    TPixelBox m_diverged;
    TIncrementalRefresh m_refresh;
    bool m_incremental = false;
    bool m_backComplete = false;
    TSceneInputs m_backInputs;
    TPoint m_backGuide[2];
    bool m_pending = false;
    bool m_showOnly = false;
    bool m_composedAhead = false;
    bool m_syncing = false;
    bool m_composing = false;
    TPartialPaint m_present;
    std::array<QRect, 5> m_overlaysPainted;  // the labels and toggles at the last paint
    QRegion m_sceneRegion;
    int m_composed = 0;
};

}  // namespace lumask
