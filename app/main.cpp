// SPDX-License-Identifier: MIT
// The program entry: answer --help and --version, start Qt, create the main
// window (its creation handler resets the polygon), tell it where the points
// file goes, show it centred and run the event loop.
#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "appicon.h"
#include "errorbox.h"
#include "options.h"
#include "pointsplace.h"
#include "quitsignals.h"
#include "switches.h"
#include "uMain.h"

namespace {

// The connection that found the X server, held until the toolkit has its
// own: a server that resets when its last client leaves (Xvfb, or X started
// by xinit with this program as its only client) would refuse the toolkit
// while it resets.
xcb_connection_t* FoundX = nullptr;
int FoundXScreen = 0;  // the display's screen on it

// An X server as the toolkit reaches it: through the abstract socket, the
// socket file or TCP, with the user's authorisation.
bool XReachable(const char* display) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    if (FoundX) xcb_disconnect(FoundX);
    FoundX = c;
    FoundXScreen = screen;
    return true;
}

// The font resolution that the X resources set for the toolkit (Xft.dpi,
// on the root window of the display's screen, an integer as the toolkit
// reads it), or 0.
int ResourceDpi(xcb_connection_t* c, int screenNumber) {
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screen.rem; ++i) xcb_screen_next(&screen);
    if (!screen.rem) return 0;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen.data->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 20), nullptr);
    std::string resources;
    if (r && r->format == 8)
        resources.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
    std::free(r);
    constexpr std::string_view key = "Xft.dpi:\t";
    for (size_t line = 0; line < resources.size();) {
        const size_t end = std::min(resources.find('\n', line), resources.size());
        if (resources.compare(line, key.size(), key) == 0) {
            const std::string value = resources.substr(line + key.size(), end - line - key.size());
            char* rest = nullptr;
            const long dpi = std::strtol(value.c_str(), &rest, 10);
            const bool whole = rest != value.c_str() && rest[std::strspn(rest, " \t")] == '\0';
            return whole && dpi > 0 && dpi < 100000 ? int(dpi) : 0;
        }
        line = end + 1;
    }
    return 0;
}

// A Wayland compositor as its client library reaches it: a socket handed
// down in WAYLAND_SOCKET, or the one WAYLAND_DISPLAY names (wayland-0 when
// unset), in XDG_RUNTIME_DIR unless it is a path.
bool WaylandReachable() {
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed) return true;
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name) name = "wayland-0";
    std::string path = name;
    if (name[0] != '/') {
        const char* dir = std::getenv("XDG_RUNTIME_DIR");
        if (!dir || !*dir) return false;
        path = std::string(dir) + "/" + name;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;  // no way to tell: Qt's to judge
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Qt aborts with several lines of text when no platform can be opened; say
// it in one line instead. The platforms are tried in Qt's order: its
// -platform option, else QT_QPA_PLATFORM, else Wayland and then X where
// WAYLAND_DISPLAY is set or the session is a Wayland one, else X (at Qt's
// -display option or DISPLAY). Any other platform is left to Qt.
bool DisplayMissing(int argc, char** argv) {
    const char* platforms = nullptr;
    const char* display = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "-platform") || !std::strcmp(argv[i], "--platform")) platforms = argv[i + 1];
        if (!std::strcmp(argv[i], "-display") || !std::strcmp(argv[i], "--display")) display = argv[i + 1];
    }
    if (!platforms) platforms = std::getenv("QT_QPA_PLATFORM");
    if (!platforms || !*platforms) {
        const char* session = std::getenv("XDG_SESSION_TYPE");
        const bool wayland = std::getenv("WAYLAND_DISPLAY") || (session && !std::strcmp(session, "wayland"));
        platforms = wayland ? "wayland;xcb" : "xcb";
    }
    const std::string list = platforms;
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(';', start), list.size());
        std::string name = list.substr(start, std::min(list.find(':', start), end) - start);
        start = end + 1;
        for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        if (name.empty()) continue;
        if (name == "xcb") {
            if (XReachable(display)) return false;
        } else if (name.rfind("wayland", 0) == 0) {
            if (WaylandReachable()) return false;
        } else {
            return false;
        }
    }
    return true;
}

// The window's icon plays no part in its first paint, and drawing its
// sizes and handing them to the display takes longer than that paint: it
// is set once the first paint has run, so that the window's picture and
// its first points file come as early as they can.
class TIconAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        watched->removeEventFilter(this);
        QTimer::singleShot(0, [] { QApplication::setWindowIcon(lumask::MainIcon()); });
        return false;
    }
};

// Started outside a desktop session (ssh -X, a bare X server) the toolkit
// finds no XDG_RUNTIME_DIR while it looks for a Wayland socket there, says
// so and takes /tmp/runtime-<user>; the window needs no runtime directory
// on X, so that line only alarms. Every other message passes as it comes.
QtMessageHandler ToolkitMessages = nullptr;
void WithoutRuntimeDirNotice(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set")) return;
    ToolkitMessages(type, context, message);
}

// The user's home: HOME, else the password database's.
std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit must fail the points file's write, not kill the
    // program and lose the user's polygon.
    std::signal(SIGXFSZ, SIG_IGN);

    const lumask::TOptions options = lumask::HandleOptions(argc, argv);
    if (options.exitCode) return *options.exitCode;
    // The incremental refresh or the vectorised subdivision off, for a user
    // or a measurement comparing either with its other path.
    lumask::ApplyPathSwitches();

    if (DisplayMissing(argc, argv)) {
        const char* x = std::getenv("DISPLAY");
        std::string tried = std::string("DISPLAY is \"") + (x ? x : "") + "\"";
        if (const char* wayland = std::getenv("WAYLAND_DISPLAY"))
            tried += std::string(", WAYLAND_DISPLAY is \"") + wayland + "\"";
        std::fprintf(stderr, "lumask2: cannot open a display (%s)\n", tried.c_str());
        return 1;
    }

    ToolkitMessages = qInstallMessageHandler(WithoutRuntimeDirNotice);
    // The layout is fixed in pixels, drawn for its 8-point font at 96 dpi: a
    // desktop's lower font resolution (Enlightenment's Xft.dpi 75) must not
    // shrink the text and the styles' marks in it, as the toolkit would. A
    // higher one scales the whole window, as a scale factor does; the
    // toolkit's override would stop that, so it is set only below 96.
    const int xftDpi = FoundX ? ResourceDpi(FoundX, FoundXScreen) : 0;
    if (xftDpi > 0 && xftDpi < 96 && !qEnvironmentVariableIsSet("QT_FONT_DPI")) qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    if (FoundX) xcb_disconnect(FoundX);
    lumask::QuitOnSignals();
    if (QStyle* style = QStyleFactory::create("Windows")) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    // The window's font (which it keeps) for the program's boxes too.
    QApplication::setFont(lumask::WindowFont());
    lumask::SetApplicationTitle(lumask::ApplicationTitle(QCoreApplication::applicationFilePath()));

    lumask::TfrmMain frmMain;
    if (options.pointsFile)
        frmMain.PointsFile = {*options.pointsFile};
    else if (LUMASK_POINTS_IN_STATE_DIR)
        frmMain.PointsFile = lumask::StatePointsFile(std::getenv("XDG_STATE_HOME"), HomeDirectory());
    TIconAfterFirstPaint icon;
    frmMain.installEventFilter(&icon);
    frmMain.show();
    frmMain.cmdReset->setFocus();
    return app.exec();
}
