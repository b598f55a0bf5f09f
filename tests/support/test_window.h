// SPDX-License-Identifier: MIT
// The main window as the tests and the fuzzer run it: shown offscreen, its
// points file in a temporary directory of its own, error boxes handed to a
// handler instead of shown; the program-wide state (polygon, screen cursor,
// error handler) as at program start before it and again after it.
#pragma once

#include <QString>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "errorbox.h"
#include "files.h"
#include "polygon.h"
#include "uMain.h"

namespace lumask {

class TTestWindow {
public:
    using TErrorHandler = std::function<void(const QString& title, const QString& text)>;

    explicit TTestWindow(TErrorHandler onError) {
        ClearPolygonState();
        TfrmMain::SetScreenCursor(crDefault);
        SetErrorBoxHandler(std::move(onError));
        m_form = std::make_unique<TfrmMain>();
        m_form->PointsFile = {PointsFilePath(m_dir.path().string())};
        m_form->show();
    }
    ~TTestWindow() {
        m_form.reset();
        SetErrorBoxHandler({});
        TfrmMain::SetScreenCursor(crDefault);
        ClearPolygonState();
    }
    TTestWindow(const TTestWindow&) = delete;
    TTestWindow& operator=(const TTestWindow&) = delete;

    // Waits until the window is exposed; false if it never is.
    bool Exposed() { return QTest::qWaitForWindowExposed(m_form.get()); }

    TfrmMain& Form() { return *m_form; }
    // Where the window writes its points file.
    const std::filesystem::path& Dir() const { return m_dir.path(); }

private:
    TTempDir m_dir;
    std::unique_ptr<TfrmMain> m_form;
};

}  // namespace lumask
