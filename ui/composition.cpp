// SPDX-License-Identifier: MIT
#include "composition.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <utility>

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
    if (!IncrementalRefreshInUse()) {
        m_next = TNextPaint::Change;
        m_host.window->update(m_sceneRegion);
        return;
    }
    // What the scene changes is marked once it is composed, just before the
    // paint (Sync): nothing is marked now, so that a label or toggle that
    // stays as it was is neither repainted nor sent to the screen.
    if (m_next == TNextPaint::Change) return;
    m_next = TNextPaint::Change;
    QCoreApplication::postEvent(m_host.window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

// A requested change is composed before the toolkit paints, so that what it
// changed is marked for this very update: the paint then covers the changed
// box, not the whole scene.
bool TComposition::Sync(const TView& view, const std::function<bool()>& paints) {
    QWidget* w = m_host.window;
    if (m_next == TNextPaint::Change && IncrementalRefreshInUse() && w->isVisible() && w->windowHandle() &&
        w->windowHandle()->isExposed()) {
        ComposeInPaint(view.scene, m_sceneRegion);
        m_next = TNextPaint::Show;
        UpdateSceneBox(m_changed);
    }
    // The toolkit paints what is marked now, in one paint or several (the
    // window's own part apart from the labels' when it is opaque there): the
    // composition serves them all.
    m_inUpdate = true;
    const bool handled = paints();
    m_inUpdate = false;
    if (m_next == TNextPaint::Show) m_next = TNextPaint::Compose;
    Painted(view.overlays);
    return handled;
}

void TComposition::Present(const TPaintTarget& target, const QRegion& region, const TView& view) {
    switch (m_next) {
        case TNextPaint::Show:
            break;
        case TNextPaint::ShowAsIs:
            m_present.Invalidate();  // ShowOnly drew over the picture, or a change waits to be shown
            m_next = TNextPaint::Compose;
            break;
        case TNextPaint::Change:
            // A requested change that no composition ahead served: this paint
            // shows the whole change, what it does not cover in a paint that
            // follows. With the full refresh the request marked the whole
            // scene, and a paint composes its part.
            if (IncrementalRefreshInUse()) {
                ComposeInPaint(view.scene, m_sceneRegion);  // on failure the previous picture stays
                m_next = TNextPaint::Compose;
                if (!m_changed.Empty() && !region.contains(ToRect(m_changed))) {
                    UpdateSceneBox(m_changed);
                    m_next = TNextPaint::ShowAsIs;
                }
                break;
            }
            [[fallthrough]];
        case TNextPaint::Compose:
            ComposeInPaint(view.scene, region);
            m_next = TNextPaint::Compose;
            break;
    }
    PrepareFront();  // where the first composition failed
    // The picture goes on screen where it changed, and where the labels and
    // toggles, which paint over it next, stand now or stood at the last paint.
    std::array<QRect, 11> changed{ToRect(m_changed)};
    std::copy(view.overlays.begin(), view.overlays.end(), changed.begin() + 1);
    for (size_t i = 0; i < view.overlays.size(); ++i)
        if (m_overlaysPainted[i] != view.overlays[i]) changed[6 + i] = m_overlaysPainted[i];
    m_present.Paint(m_host.window, target, m_front, region, changed);
    if (!m_inUpdate) Painted(view.overlays);
}

void TComposition::ShowOnly(const std::function<void(TCanvas&)>& draw) {
    if (m_front.isNull()) return;
    m_canvas.Attach(reinterpret_cast<uint32_t*>(m_front.bits()), m_front.width(), m_front.height(),
                    static_cast<int>(m_front.bytesPerLine() / 4));
    m_canvas.ResetDamage();
    // Whatever draw left in the list is not the incremental refresh's, and
    // the next composition, drawn whole then, covers what draw drew
    // (m_frontDamage). The picture shows it whether or not draw failed,
    // until a change composes the scene again: one requested before it too.
    m_refresh.Invalidate();
    const auto shown = [this] {
        m_frontDamage = m_frontDamage.United(m_canvas.Damage());
        if (m_next != TNextPaint::Change) m_next = TNextPaint::ShowAsIs;
        m_host.window->update(m_sceneRegion);
    };
    try {
        draw(m_canvas);
    } catch (...) {
        shown();
        throw;
    }
    shown();
}

// After a show, a resize or a scroll, and where the window is uncovered:
// what the screen lost, the backing store may have lost too.
void TComposition::Invalidate(const QRegion& lost) {
    m_present.Invalidate();
    if (lost.isEmpty()) return;
    if (m_next == TNextPaint::ShowAsIs) m_next = TNextPaint::Compose;
    m_host.window->update(lost);
}

void TComposition::Compose(const TScene& scene) { ComposeShown(scene, m_sceneRegion); }

void TComposition::ComposeShown(const TScene& scene, const QRegion& shown) {
    if (IncrementalRefreshInUse())
        ComposeIncremental(scene, shown);
    else
        ComposeFull(scene, shown);
}

void TComposition::ComposeInPaint(const TScene& scene, const QRegion& shown) {
    m_composing = true;
    try {
        ComposeShown(scene, shown);
    } catch (const std::exception& e) {
        m_host.failed(QString::fromStdString(e.what()));
    }
    m_composing = false;
}

void TComposition::ComposeFull(const TScene& scene, const QRegion& shown) {
    // The incremental refresh and the composition m_back holds no longer
    // match the list and the images.
    m_refresh.Invalidate();
    PrepareBack();
    RedrawWhole(scene, shown, WindowColour(), false, nullptr);
}

// m_back keeps the last composition. What changed since, and only that, is
// cleared and drawn again: every shape that crosses it, in the order of a
// whole composition, clipped to it, which gives the same pixels there. The
// incremental refresh tells where the polygon and the curve changed; a
// change of anything else the scene shows draws it whole.
void TComposition::ComposeIncremental(const TScene& scene, const QRegion& shown) {
    const TColor window = WindowColour();
    const TIncrementalRefresh::TChange change = m_refresh.Update(*m_host.list, scene.passes);
    const TIncrementalRefresh* incremental =
        change.outcome != TIncrementalRefresh::TOutcome::Declined ? &m_refresh : nullptr;
    const QSize size = m_host.window->size();
    const TSceneInputs inputs{scene.frame, scene.left,     scene.top,      scene.width, scene.height,
                              scene.polyline, scene.vertices, window, size};
    const bool redraw = change.outcome != TIncrementalRefresh::TOutcome::Updated || !(inputs == m_backInputs);
    bool large = false;
    TPixelBox box;
    if (!redraw) {
        box = change.corners.United(change.curve);
        if (m_backGuide[0] != scene.guideFrom || m_backGuide[1] != scene.guideTo)
            box = box.United(LineBox(m_backGuide[0], m_backGuide[1])).United(LineBox(scene.guideFrom, scene.guideTo));
        // A change over most of the scene (every change of a small polygon)
        // costs less drawn whole, the two images then swapped rather than
        // the box copied.
        const TPixelBox image{0, 0, size.width(), size.height()};
        const TPixelBox last = m_diverged ? m_backDamage : m_frontDamage;  // the last composition's
        large = 2 * Area(box.Intersected(image)) > Area(box.United(last).Intersected(image));
    }
    if (redraw || large || !m_diverged) {
        // Drawn whole and kept where the next change is likely small again.
        PrepareBack();
        RedrawWhole(scene, shown, window, !large, incremental);
    } else if (box.Empty() && m_diverged->Empty()) {
        // Nothing to draw again, nor to show: the scene's paint runs for the
        // refresh's save alone, on no pixels, and m_back need not exist.
        m_canvas.Attach(nullptr, 0, 0, 0);
        PaintBack(scene, incremental);
        ++m_composed;
    } else {
        PrepareBack();  // kept, or made as the picture's copy
        const TPixelBox diverged = m_diverged->United(box);
        m_canvas.SetClip(box);
        m_canvas.FillBox(box, window);
        PaintBack(scene, incremental);
        m_backDamage = m_backDamage.United(m_canvas.Damage());
        m_diverged = diverged;
        TakeComposition(shown);
        ++m_composed;
    }
    m_backInputs = inputs;
    m_backGuide[0] = scene.guideFrom;
    m_backGuide[1] = scene.guideTo;
}

void TComposition::RedrawWhole(const TScene& scene, const QRegion& shown, TColor window, bool keepBack,
                               const TIncrementalRefresh* incremental) {
    const TPixelBox before = m_backDamage;
    // Only what the image held besides the window colour needs clearing.
    m_canvas.FillBox(m_backDamage, window);
    m_canvas.ResetDamage();
    PaintBack(scene, incremental);
    m_backDamage = m_canvas.Damage();
    ++m_composed;
    // The picture takes only the part that goes on screen, so that it stays
    // what the window shows; what lies under the child windows never shows.
    const bool picture = m_front.size() == m_back.size();
    if (!picture && CoversScene(shown)) {
        // The first picture is the composition itself; m_back is made as its
        // copy where a composition first needs it (PrepareBack), so that a
        // start has one image until the picture first changes.
        m_front = std::exchange(m_back, QImage());
        m_frontDamage = std::exchange(m_backDamage, TPixelBox{});
        m_changed = m_changed.United(m_frontDamage);
        m_diverged = keepBack ? std::optional<TPixelBox>(TPixelBox{}) : std::nullopt;
        return;
    }
    if (!keepBack && CoversScene(shown)) {
        std::swap(m_front, m_back);
        std::swap(m_frontDamage, m_backDamage);
        // Until a paint has shown it: Compose may run twice.
        m_changed = m_changed.United(m_frontDamage.United(m_backDamage));
        m_diverged.reset();  // m_back holds the picture before
        return;
    }
    // Where either picture holds anything but the window colour.
    m_diverged = m_diverged.value_or(TPixelBox{}).United(m_frontDamage.United(before).United(m_backDamage));
    TakeComposition(shown);
}

void TComposition::PaintBack(const TScene& scene, const TIncrementalRefresh* incremental) {
    try {
        m_host.paint(m_canvas, scene, incremental);
    } catch (...) {
        // m_back holds part of a scene now.
        m_canvas.ClearClip();
        m_backDamage = m_backDamage.United(m_canvas.Damage());
        m_diverged.reset();
        m_refresh.Invalidate();
        throw;
    }
    m_canvas.ClearClip();
}

TColor TComposition::WindowColour() const { return m_host.window->palette().color(QPalette::Window).rgb(); }

void TComposition::PrepareBack() {
    const QWidget* w = m_host.window;
    if (m_back.size() != w->size()) {
        if (m_diverged && m_diverged->Empty() && m_front.size() == w->size()) {
            m_back = m_front.copy();  // the last composition, kept as the picture alone
            m_backDamage = m_frontDamage;
        } else {
            m_back = QImage(w->size(), QImage::Format_RGB32);
            m_backDamage = {0, 0, w->width(), w->height()};
            m_diverged.reset();
        }
    }
    m_canvas.Attach(reinterpret_cast<uint32_t*>(m_back.bits()), m_back.width(), m_back.height(),
                    static_cast<int>(m_back.bytesPerLine() / 4));
}

void TComposition::PrepareFront() {
    const QWidget* w = m_host.window;
    if (m_front.size() == w->size()) return;
    m_front = QImage(w->size(), QImage::Format_RGB32);
    m_front.fill(WindowColour());
    m_frontDamage = {};
    if (m_diverged) m_diverged = m_diverged->United(m_backDamage);
}

void TComposition::TakeComposition(const QRegion& shown) {
    PrepareFront();
    const QRect d = ToRect(*m_diverged);
    if (d.isEmpty()) return;
    if (CoversScene(shown)) {
        CopyPixelsWithin(m_back, m_front, m_back.rect(), d, QPoint());
        m_frontDamage = m_backDamage;  // the two are the same picture now
        m_changed = m_changed.United(*m_diverged);
        m_diverged = TPixelBox{};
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

void TComposition::Painted(const std::array<QRect, 5>& overlays) {
    m_overlaysPainted = overlays;
    m_changed = {};
}

}  // namespace lumask
