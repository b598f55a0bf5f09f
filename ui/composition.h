// SPDX-License-Identifier: MIT
// The window's picture: the scene composed off-screen and shown in one copy
// per paint, after a change only what changed drawn again (the incremental
// refresh) or, with that switched off, the whole scene (the full refresh);
// and the toolkit handed only what changed on screen.
//
// It knows the window only through what it is handed: the widget it paints
// and the list the refresh fills (THost), the scene's paint (FormPaint) and
// where a failure goes, and at each update and paint what the window shows
// (TView): the scene's inputs and where the controls stand that the toolkit
// paints over the picture.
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
// The repaint state is what the next paint does (TNextPaint):
//   state    | the next paint                     | entered by               | left by
//   ---------+------------------------------------+--------------------------+---------------------------
//   Compose  | composes the part it paints        | the start; a paint of    | Request; ShowOnly
//            |                                    | Change or ShowAsIs; the  |
//            |                                    | end of an update (Show)  |
//   Change   | composes the requested change, the | Request, from any state  | Sync composing it (Show); a
//            | whole scene, ahead of the update's |                          | paint (Compose, or ShowAsIs
//            | paints (Sync) or in the first one  |                          | for what it left out)
//   Show     | shows the change composed ahead;   | Sync, before the paints  | the end of that update
//            | every paint of the update does     |                          |
//   ShowAsIs | shows the picture as it is, all it | ShowOnly from Compose; a | Request; a lost screen
//            | paints: ShowOnly drew over it, or  | paint of Change that     | (Compose); the paint
//            | the last paint left part of a      | left part of the change  |
//            | change out                         |                          |
// With the full refresh a request marks the whole scene, so a paint of
// Change composes just the part it paints, as Compose does; Sync composes
// nothing ahead. While Sync runs the update's paints (m_inUpdate) they all
// show the same change, which the update's end marks shown (Painted); a
// paint outside an update marks it itself.
//
// Beside it, the images: m_front is the picture, m_back the last
// composition, which the incremental refresh draws again only in the box
// of a change. m_diverged says where the two may differ; none while m_back
// holds the picture before (a swap) or part of a failed composition. Until
// the picture first changes there is no m_back (with m_diverged empty): the
// first composition is the picture, and m_back is made as its copy.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "canvas.h"
#include "incremental.h"
#include "paintcopy.h"
#include "scene.h"

class QWidget;

namespace lumask {

class TResultList;

// What the window shows, read from it at each update and paint.
struct TView {
    TScene scene;
    // Where the controls stand that the toolkit paints over the picture
    // (the labels and toggles), an empty rectangle for a hidden one.
    std::array<QRect, 5> overlays;
};

class TComposition {
public:
    struct THost {
        QWidget* window = nullptr;    // painted, sized and coloured
        TResultList* list = nullptr;  // the list the refresh fills
        // Draws the scene on the canvas (FormPaint), from the incremental
        // refresh where it is given; a throw ends the composition there.
        std::function<void(TCanvas&, const TScene&, const TIncrementalRefresh*)> paint;
        // A failure of a composition in a paint, whose picture stays.
        std::function<void(const QString& message)> failed;
    };

    explicit TComposition(THost host);

    void Request();
    // Throws what the paint throws.
    void Compose(const TScene& scene);
    void Present(const TPaintTarget& target, const QRegion& region, const TView& view);
    // Draws with draw(canvas) onto the picture on screen and has it shown
    // as it is, also where draw throws, which it passes on. Does nothing
    // before the first composition.
    void ShowOnly(const std::function<void(TCanvas&)>& draw);
    void Invalidate(const QRegion& lost = {});
    // Runs the toolkit's update (paints) and returns what it returns.
    bool Sync(const TView& view, const std::function<bool()>& paints);

    // What a scene repaint covers: the window but for the child windows
    // that show over it.
    void SetSceneRegion(const QRegion& scene) { m_sceneRegion = scene; }

    // Whether a composition runs in a paint, where a failure's box must wait.
    bool Composing() const { return m_composing; }

    // The picture on screen, under the labels and toggles: each part of it
    // as the last paint that showed that part composed it, plus what
    // ShowOnly drew over it since.
    const QImage& Picture() const { return m_front; }
    bool HasPicture() const { return !m_front.isNull(); }
    // Number of compositions (each ran the refresh).
    int Composed() const { return m_composed; }

private:
    enum class TNextPaint : uint8_t { Compose, Change, Show, ShowAsIs };

    // What the composed scene depends on besides the corners, the guide and
    // the result: a change of any redraws it whole.
    struct TSceneInputs {
        std::array<TPoint, 4> frame{};
        int32_t left = 0, top = 0, width = 0, height = 0;
        bool polyline = false;
        bool vertices = false;
        TColor window = 0;
        QSize size;
        friend bool operator==(const TSceneInputs&, const TSceneInputs&) = default;
    };

    // Composes the scene and makes its part in `shown`, the area the paint
    // puts on screen, the picture there; throws what the paint throws.
    void ComposeShown(const TScene& scene, const QRegion& shown);
    // The same inside a paint, which hands the host any failure.
    void ComposeInPaint(const TScene& scene, const QRegion& shown);
    // The full refresh: the whole scene drawn afresh.
    void ComposeFull(const TScene& scene, const QRegion& shown);
    // The incremental refresh: only what changed drawn again.
    void ComposeIncremental(const TScene& scene, const QRegion& shown);
    // Draws the whole scene into m_back afresh and makes it the picture:
    // the images swapped where all of it goes on screen (or there is no
    // picture yet), unless `keepBack`, else copied where the two may differ.
    void RedrawWhole(const TScene& scene, const QRegion& shown, TColor window, bool keepBack,
                     const TIncrementalRefresh* incremental);
    // Sizes m_back to the window and points the canvas at it.
    void PrepareBack();
    TColor WindowColour() const;
    // A picture of the window's size, the window colour where nothing is
    // drawn.
    void PrepareFront();
    // Runs the scene's paint into m_back; throws what it throws.
    void PaintBack(const TScene& scene, const TIncrementalRefresh* incremental);
    // Makes the picture take the composition where they may differ, the
    // part in `shown` or, where that covers the scene, all of it.
    void TakeComposition(const QRegion& shown);
    bool CoversScene(const QRegion& shown) const;
    // Marks the part of `box` in the scene for the coming paint.
    void UpdateSceneBox(const TPixelBox& box);
    // Every paint of one update shows the same change: where the scene
    // changed and where the labels and toggles stood, each paint its part;
    // `overlays` is where they stand now.
    void Painted(const std::array<QRect, 5>& overlays);

    THost m_host;
    TNextPaint m_next = TNextPaint::Compose;
    bool m_inUpdate = false;   // Sync runs the update's paints
    bool m_composing = false;  // ComposeInPaint runs
    TCanvas m_canvas;
    QImage m_front;  // on screen
    QImage m_back;   // being composed
    // What each holds besides the window colour: the canvas's damage when it
    // was composed, and what ShowOnly drew since.
    TPixelBox m_frontDamage;
    TPixelBox m_backDamage;
    // Where the two images may differ, while m_back holds the last
    // composition whole.
    std::optional<TPixelBox> m_diverged;
    // Where the picture changed since the last update showed it.
    TPixelBox m_changed;
    TIncrementalRefresh m_refresh;
    TSceneInputs m_backInputs;
    TPoint m_backGuide[2];
    TPartialPaint m_present;  // what the backing store holds
    std::array<QRect, 5> m_overlaysPainted;  // the labels and toggles at the last paint
    QRegion m_sceneRegion;
    int m_composed = 0;
};

}  // namespace lumask
