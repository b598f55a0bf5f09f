// SPDX-License-Identifier: MIT
#include "composition.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <utility>

#include "polygon.h"
#include "safesave.h"

namespace lumask {

namespace {

QRect ToRect(const TPixelBox& b) {
    return b.Empty() ? QRect() : QRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
}

int64_t Area(const TPixelBox& b) { return b.Empty() ? 0 : int64_t(b.right - b.left) * (b.bottom - b.top); }

// The pixels of a line of pen width 1 lie in the box of its ends.
TPixelBox LineBox(TPoint a, TPoint b) {
    if (a == b) return {};
    return {std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1};
}

}  // namespace

TComposition::TComposition(THost host) : m_host(std::move(host)) {}

void TComposition::Request() {
    m_showOnly = false;
    if (!IncrementalRefreshInUse()) {
        m_host.window->update(m_sceneRegion);
        return;
    }
    // What the scene changes is marked once it is composed, just before the
    // paint (Sync): nothing is marked now, so that a label or toggle that
    // stays as it was is neither repainted nor sent to the screen.
    if (m_pending) return;
    m_pending = true;
    QCoreApplication::postEvent(m_host.window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

// A requested change is composed before the toolkit paints, so that what it
// changed is marked for this very update: the paint then covers the changed
// box, not the whole scene.
bool TComposition::Sync(const std::function<bool()>& paints) {
    QWidget* w = m_host.window;
    if (m_pending && !m_showOnly && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed()) {
        m_pending = false;
        ComposeInPaint(m_sceneRegion);
        m_composedAhead = true;
        UpdateSceneBox(m_changed);
    }
    // The toolkit paints what is marked now, in one paint or several (the
    // window's own part apart from the labels' when it is opaque there): the
    // composition serves them all.
    m_syncing = true;
    const bool handled = paints();
    m_syncing = false;
    m_composedAhead = false;
    Painted(m_host.overlays());
    return handled;
}

void TComposition::Present(const TPaintTarget& target, const QRegion& region) {
    // A requested change that no composition ahead served: this paint shows
    // the whole change, what it does not cover in a paint that follows.
    const bool requested = m_pending && !m_showOnly && !m_composedAhead;
    m_pending = false;
    if (m_showOnly)
        m_present.Invalidate();  // ShowOnly drew over the picture
    else if (!m_composedAhead)
        ComposeInPaint(requested ? m_sceneRegion : region);  // on failure the previous picture stays
    m_showOnly = false;
    if (requested && !m_changed.Empty() && !region.contains(ToRect(m_changed))) {
        UpdateSceneBox(m_changed);
        m_showOnly = true;
    }
    // The picture goes on screen where it changed, and where the labels and
    // toggles, which paint over it next, stand now or stood at the last paint.
    const std::array<QRect, 5> overlays = m_host.overlays();
    std::array<QRect, 11> changed{ToRect(m_changed)};
    std::copy(overlays.begin(), overlays.end(), changed.begin() + 1);
    for (size_t i = 0; i < overlays.size(); ++i)
        if (m_overlaysPainted[i] != overlays[i]) changed[6 + i] = m_overlaysPainted[i];
    m_present.Paint(m_host.window, target, m_front, region, changed);
    if (!m_syncing) Painted(overlays);
}

QString TComposition::ShowOnly(const std::function<void(TCanvas&)>& draw) {
    if (m_front.isNull()) return {};
    m_canvas.Attach(reinterpret_cast<uint32_t*>(m_front.bits()), m_front.width(), m_front.height(),
                    static_cast<int>(m_front.bytesPerLine() / 4));
    m_canvas.ResetDamage();
    // Whatever draw left in the list is not the incremental refresh's, and
    // the next composition, drawn whole then, covers what draw drew
    // (m_frontDamage). The picture shows it whether or not draw failed.
    m_refresh.Invalidate();
    const auto shown = [this] {
        m_frontDamage = m_frontDamage.United(m_canvas.Damage());
        m_showOnly = true;
        m_host.window->update(m_sceneRegion);
    };
    QString saveError;
    try {
        draw(m_canvas);
    } catch (const FileError& e) {
        saveError = e.what();
    } catch (...) {
        shown();
        throw;
    }
    shown();
    return saveError;
}

// After a show, a resize or a scroll, and where the window is uncovered:
// what the screen lost, the backing store may have lost too.
void TComposition::Invalidate(const QRegion& lost) {
    m_present.Invalidate();
    if (lost.isEmpty()) return;
    m_showOnly = false;
    m_host.window->update(lost);
}

void TComposition::Compose() { ComposeAndReport(m_sceneRegion); }

void TComposition::ComposeAndReport(const QRegion& shown) {
    m_host.composed(IncrementalRefreshInUse() ? ComposeIncremental(shown) : ComposeFull(shown));
}

void TComposition::ComposeInPaint(const QRegion& shown) {
    m_composing = true;
    try {
        ComposeAndReport(shown);
    } catch (const std::exception& e) {
        m_host.failed(QString::fromStdString(e.what()));
    }
    m_composing = false;
}

QString TComposition::ComposeFull(const QRegion& shown) {
    // The incremental refresh and the composition m_back holds no longer
    // match the list and the images.
    m_refresh.Invalidate();
    m_incremental = false;
    return RedrawWhole(shown, PrepareImages(), false);
}

// m_back keeps the last composition. What changed since, and only that, is
// cleared and drawn again: every shape that crosses it, in the order of a
// whole composition, clipped to it, which gives the same pixels there. The
// incremental refresh tells where the polygon and the curve changed; a
// change of anything else the scene shows draws it whole.
QString TComposition::ComposeIncremental(const QRegion& shown) {
    const TColor window = PrepareImages();
    const TSceneSettings settings = m_host.settings();
    const TIncrementalRefresh::TChange change = m_refresh.Update(*m_host.list, settings.passes);
    m_incremental = change.outcome != TIncrementalRefresh::TOutcome::Declined;
    const TSceneInputs inputs = SceneInputs(settings, window);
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
        const TPixelBox image{0, 0, m_back.width(), m_back.height()};
        const TPixelBox scene = m_backComplete ? m_backDamage : m_frontDamage;  // the last composition's
        large = 2 * Area(box.Intersected(image)) > Area(box.United(scene).Intersected(image));
    }
    QString saveError;
    if (redraw || large || !m_backComplete) {
        // Drawn whole and kept where the next change is likely small again.
        saveError = RedrawWhole(shown, window, !large);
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
    return saveError;
}

QString TComposition::RedrawWhole(const QRegion& shown, TColor window, bool keepBack) {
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
    if (!keepBack && CoversScene(shown)) {
        std::swap(m_front, m_back);
        std::swap(m_frontDamage, m_backDamage);
        // Until a paint has shown it: Compose may run twice.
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

QString TComposition::PaintBack() {
    try {
        m_host.paint();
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

TColor TComposition::PrepareImages() {
    const QWidget* w = m_host.window;
    const TColor window = w->palette().color(QPalette::Window).rgb();
    if (m_back.size() != w->size()) {
        m_back = QImage(w->size(), QImage::Format_RGB32);
        m_backDamage = {0, 0, w->width(), w->height()};
        m_backComplete = false;
    }
    if (m_front.size() != w->size()) {
        m_front = QImage(w->size(), QImage::Format_RGB32);
        m_front.fill(window);
        m_frontDamage = {};
    }
    m_canvas.Attach(reinterpret_cast<uint32_t*>(m_back.bits()), m_back.width(), m_back.height(),
                    static_cast<int>(m_back.bytesPerLine() / 4));
    return window;
}

void TComposition::TakeComposition(const QRegion& shown) {
    const QRect d = ToRect(m_diverged);
    if (d.isEmpty()) return;
    if (CoversScene(shown)) {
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

bool TComposition::CoversScene(const QRegion& shown) const {
    return shown == m_sceneRegion || m_sceneRegion.subtracted(shown).isEmpty();
}

void TComposition::UpdateSceneBox(const TPixelBox& box) {
    const QRect b = ToRect(box);
    if (b.isEmpty()) return;
    for (const QRect& r : m_sceneRegion)
        if (r.intersects(b)) m_host.window->update(r & b);
}

TComposition::TSceneInputs TComposition::SceneInputs(const TSceneSettings& settings, TColor window) const {
    return {FrameCorners, settings.area, settings.polyline, settings.vertices, window, m_host.window->size()};
}

void TComposition::Painted(const std::array<QRect, 5>& overlays) {
    m_overlaysPainted = overlays;
    m_changed = {};
}

}  // namespace lumask
