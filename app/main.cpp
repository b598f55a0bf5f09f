// SPDX-License-Identifier: MIT
// The program entry: answer --help and --version, start Qt, create the main
// window (its creation handler resets the polygon), show it centred and run
// the event loop.
#include <QApplication>
#include <QFont>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "appicon.h"
#include "errorbox.h"
#include "options.h"
#include "quitsignals.h"
#include "uMain.h"

namespace {

// Qt aborts with several lines of text when no display can be opened; say it
// in one line instead. Only a local X display is probed; anything else is
// left to Qt.
bool DisplayMissing() {
    if (std::getenv("QT_QPA_PLATFORM") || std::getenv("WAYLAND_DISPLAY")) return false;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return true;
    if (display[0] != ':') return false;
    const int number = std::atoi(display + 1);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%d", number);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return !ok;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit must fail the points file's write, not kill the
    // program and lose the user's polygon.
    std::signal(SIGXFSZ, SIG_IGN);

    if (const std::optional<int> exitCode = lumask::HandleOptions(argc, argv)) return *exitCode;

    if (DisplayMissing()) {
        std::fprintf(stderr, "lumask2: cannot open a display (DISPLAY is \"%s\")\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }

    QApplication app(argc, argv);
    lumask::QuitOnSignals();
    if (QStyle* style = QStyleFactory::create("Windows")) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    QFont font(QStringList{"MS Sans Serif", "DejaVu Sans"});
    font.setPointSize(8);
    QApplication::setFont(font);
    QApplication::setWindowIcon(lumask::MainIcon());
    lumask::SetApplicationTitle(lumask::ApplicationTitle(QCoreApplication::applicationFilePath()));

    lumask::TfrmMain frmMain;
    frmMain.show();
    frmMain.cmdReset->setFocus();
    return app.exec();
}
