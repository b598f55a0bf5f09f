// A fresh main window per test, shown offscreen, with its points file in a
// temporary directory and error boxes recorded instead of shown.
#pragma once

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "errorbox.h"
#include "polygon.h"
#include "uMain.h"

namespace lumask {

struct ReportedError {
    QString title;
    QString text;
};

class WindowTest : public ::testing::Test {
public:
    void SetUp() override {
        ClearPolygonState();
        TfrmMain::SetScreenCursor(crDefault);
        SetApplicationTitle("lumask2");
        SetErrorBoxHandler([this](const QString& title, const QString& text) { errors.push_back({title, text}); });
        char tmpl[] = "/tmp/lumask-window-XXXXXX";
        dir = mkdtemp(tmpl);
        form = std::make_unique<TfrmMain>();
        form->PointsDirectory = dir.string();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        Flush();
    }

    void TearDown() override {
        form.reset();
        SetErrorBoxHandler({});
        TfrmMain::SetScreenCursor(crDefault);
        ClearPolygonState();
        std::filesystem::remove_all(dir);
    }

    // Delivers posted events, the pending paint included.
    static void Flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    TColor Px(int x, int y) const { return form->Picture().pixel(x, y); }

    // A mouse event as the system delivers it to the window, at a client
    // position that may lie outside the window or between two pixels; the
    // toolkit then hands it to the control under the pointer, or to the one
    // that holds the mouse. Events a millisecond apart, so that a second
    // press at the same place is a double click, as a quick user makes it.
    void SendMouse(QEvent::Type type, QPointF clientPos, Qt::MouseButton button, Qt::MouseButtons buttons,
                   Qt::KeyboardModifiers mods = Qt::NoModifier) {
        SendMouseAt(++stamp, type, clientPos, button, buttons, mods);
    }
    void SendMouseAt(int timestamp, QEvent::Type type, QPointF clientPos, Qt::MouseButton button,
                     Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWindow* w = form->windowHandle();
        qt_handleMouseEvent(w, clientPos, w->mapToGlobal(clientPos), buttons, button, type, mods, timestamp);
    }

    std::string PointsFile() const {
        std::ifstream in(dir / "zzzLumask.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void SetCorners(std::initializer_list<TPoint> pts) {
        CornerCount = 0;
        for (const TPoint& p : pts) Corners[CornerCount++] = p;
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

    std::unique_ptr<TfrmMain> form;
    int stamp = 1000000;
    std::filesystem::path dir;
    std::vector<ReportedError> errors;
};

}  // namespace lumask
