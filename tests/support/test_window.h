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
        form_ = std::make_unique<TfrmMain>();
        form_->PointsDirectory = dir_.path().string();
        form_->show();
    }
    ~TTestWindow() {
        form_.reset();
        SetErrorBoxHandler({});
        TfrmMain::SetScreenCursor(crDefault);
        ClearPolygonState();
    }
    TTestWindow(const TTestWindow&) = delete;
    TTestWindow& operator=(const TTestWindow&) = delete;

    // Waits until the window is exposed; false if it never is.
    bool Exposed() { return QTest::qWaitForWindowExposed(form_.get()); }

    TfrmMain& Form() { return *form_; }
    // Where the window writes its points file.
    const std::filesystem::path& Dir() const { return dir_.path(); }

private:
    TTempDir dir_;
    std::unique_ptr<TfrmMain> form_;
};

}  // namespace lumask
