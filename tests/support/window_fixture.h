// SPDX-License-Identifier: MIT
// A fresh main window per test (test_window.h), with the error boxes it
// would have shown recorded, and ways to drive it and read what it shows.
#pragma once

#include <QImage>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "flush_events.h"
#include "polygon_state.h"
#include "resultlist.h"
#include "test_window.h"

namespace lumask {

struct ReportedError {
    QString title;
    QString text;
    // Whether the window was inside its paint when the box would have
    // opened: a modal box there would run paints within the paint.
    bool duringPaint;
};

class WindowTest : public ::testing::Test {
public:
    void SetUp() override {
        SetApplicationTitle("lumask2");
        m_window = std::make_unique<TTestWindow>([this](const QString& title, const QString& text) {
            errors.push_back({title, text, form != nullptr && form->testAttribute(Qt::WA_WState_InPaintEvent)});
        });
        form = &m_window->Form();
        dir = m_window->Dir();
        ASSERT_TRUE(m_window->Exposed());
        // The toolkit drops a move to where the pointer already is, and it
        // remembers the pointer across windows: park it off this window, so
        // that a test's first move is never lost to the last test's pointer.
        SendMouse(QEvent::MouseMove, {-1000, -1000}, Qt::NoButton, Qt::NoButton);
        FlushEvents();
    }

    void TearDown() override {
        form = nullptr;
        m_window.reset();
    }

    TColor Px(int x, int y) const { return form->Picture().pixel(x, y); }

    // A mouse event as the window system hands it to the toolkit's window,
    // at a client position that may lie outside the window or between two
    // pixels; the toolkit then passes it to the control under the pointer,
    // or to the one that holds the mouse. Events a millisecond apart, so
    // that a second press at the same place is a double click, as a quick
    // user makes it.
    void SendMouse(QEvent::Type type, QPointF clientPos, Qt::MouseButton button, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers mods = Qt::NoModifier) {
        SendMouseAt(++stamp, type, clientPos, button, buttons, mods);
    }
    void SendMouseAt(int timestamp, QEvent::Type type, QPointF clientPos, Qt::MouseButton button,
                     Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWindow* w = form->windowHandle();
        qt_handleMouseEvent(w, clientPos, w->mapToGlobal(clientPos), buttons, button, type, mods, timestamp);
    }

    std::string PointsFile() const { return ReadWholeFile(dir / PointsFileName); }

    // The screen shows the picture wherever no control stands over it.
    ::testing::AssertionResult ScreenShowsThePicture() const {
        const QImage screen =
            form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        if (screen.size() != form->Picture().size()) return ::testing::AssertionFailure() << "the sizes differ";
        QRegion covered;
        for (QWidget* w : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible()) covered += w->geometry();
        int wrong = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (!covered.contains(QPoint(x, y)) && screen.pixel(x, y) != form->Picture().pixel(x, y)) ++wrong;
        if (wrong == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << wrong << " pixels differ from the picture";
    }

    // Renders a region of the picture as characters, one per pixel, for
    // comparison with a map in the test source.
    std::string Map(int left, int top, int width, int height) const {
        std::string s;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                const TColor c = Px(x, y);
                s += c == clBlack ? '#' : c == clBlue ? 'b' : c == clRed ? 'r' : c == clGray ? 'g'
                   : c == clSilver ? 's' : c == clGreen ? 'G' : '.';
            }
            s += '\n';
        }
        return s;
    }

    TfrmMain* form = nullptr;
    std::filesystem::path dir;
    std::vector<ReportedError> errors;
    int stamp = 1000000;

private:
    std::unique_ptr<TTestWindow> m_window;
};

}  // namespace lumask
