// SPDX-License-Identifier: MIT
// What the toolkit repaints of a window, counted from the paint events of
// the window and every widget in it: the region it then hands the backing
// store to flush to the screen.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <map>

namespace lumask {

class TPaintSpy : public QObject {
public:
    explicit TPaintSpy(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~TPaintSpy() override { qApp->removeEventFilter(this); }

    // In the window's coordinates, since the spy started or the last Reset.
    const QRegion& Painted() const { return m_painted; }
    int Paints(const QWidget* w) const {
        const auto it = m_paints.find(w);
        return it == m_paints.end() ? 0 : it->second;
    }
    void Reset() {
        m_painted = {};
        m_paints.clear();
    }

    static int64_t Area(const QRegion& region) {
        int64_t area = 0;
        for (const QRect& r : region) area += int64_t(r.width()) * r.height();
        return area;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w != m_window && !m_window->isAncestorOf(w)) return false;
        ++m_paints[w];
        m_painted += static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(m_window, QPoint()));
        return false;
    }

private:
    QWidget* m_window;
    QRegion m_painted;
    std::map<const QWidget*, int> m_paints;
};

}  // namespace lumask
