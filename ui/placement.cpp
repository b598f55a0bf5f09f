// SPDX-License-Identifier: MIT
#include "placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace lumask {

namespace {

// How long a window manager may take to frame the window or to apply the
// new geometry before the window counts as placed anyway.
constexpr int SettleTimeoutMs = 1500;
// How long a move-and-resize message may go unanswered before the manager
// counts as one that takes it from pagers only.
constexpr int MoveResizeAnswerMs = 300;

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// With `existing`, XCB_ATOM_NONE where no client has made the atom yet.
xcb_atom_t Atom(xcb_connection_t* c, const char* name, bool existing = false) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, existing, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// The first `count` 32-bit values of a window's property, or false.
bool ReadCardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, uint32_t* out,
                   uint32_t count) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, count), nullptr);
    const bool ok = r && r->format == 32 && r->type == type && r->value_len >= count;
    if (ok) std::copy_n(static_cast<const uint32_t*>(xcb_get_property_value(r)), count, out);
    std::free(r);
    return ok;
}

// Above a scale factor of 1 the toolkit asks the window manager for client
// sizes in steps of its own pixel rounded to device pixels (2 at 1.75 and at
// 2, from a base of -2), so a frame whose extents add up to an odd number
// leaves no client size that gives the outer size. The layout is fixed in
// the toolkit's pixels and asks for no such steps: they become one device
// pixel from a base of none.
void DropSizeSteps(xcb_connection_t* c, xcb_window_t w) {
    // WM_SIZE_HINTS: flags, x, y, width, height, the minimum, the maximum,
    // the increment, two aspects, the base size and the gravity.
    constexpr uint32_t count = 18, baseSize = 1 << 8, resizeIncrement = 1 << 6;
    uint32_t hints[count];
    if (!ReadCardinals(c, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, hints, count)) return;
    if (!(hints[0] & resizeIncrement) || (hints[9] == 1 && hints[10] == 1)) return;
    hints[0] |= baseSize;
    hints[9] = hints[10] = 1;
    hints[15] = hints[16] = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, count,
                        hints);
}

// An EWMH window manager announces itself by a check window on the root.
bool WindowManagerRunning(xcb_connection_t* c) {
    uint32_t check = 0;
    return ReadCardinals(c, Root(c), Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, &check, 1) && check != 0;
}

// Whether the window manager lists `atom` among the hints it supports.
bool Supported(xcb_connection_t* c, xcb_atom_t atom) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, Root(c), Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool listed = false;
    if (r && r->format == 32 && r->type == XCB_ATOM_ATOM) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        listed = std::find(atoms, atoms + r->value_len, atom) != atoms + r->value_len;
    }
    std::free(r);
    return listed;
}

// A window's inside (border excluded) in root coordinates.
QRect RootGeometry(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, Root(c), 0, 0), nullptr);
    const QRect r = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    std::free(g);
    std::free(t);
    return r;
}

// The primary monitor as RandR 1.5 lists the monitors (what `xrandr
// --setmonitor` sets, and what the toolkit's screens follow): the one flagged
// primary, else the first, as the toolkit takes it. None where the server
// has no RandR 1.5 or lists no monitor.
std::optional<QRect> PrimaryMonitor(xcb_connection_t* c) {
    // A request to an extension the server lacks would close the connection;
    // a server before RandR 1.5 answers this one with an error.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    xcb_randr_get_monitors_reply_t* r =
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, Root(c), 1), &error);
    std::free(error);
    std::optional<QRect> primary;
    if (r) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem; xcb_randr_monitor_info_next(&it)) {
            const QRect monitor(it.data->x, it.data->y, it.data->width, it.data->height);
            if (it.data->primary) {
                primary = monitor;
                break;
            }
            if (!primary) primary = monitor;
        }
    }
    std::free(r);
    return primary;
}

// The work area that the window manager publishes (_NET_WORKAREA, the first
// desktop's, as the toolkit reads it) within `monitor`: it spans the whole
// root window, however many monitors show it. The monitor itself where no
// work area is published or it misses the monitor.
QRect WorkArea(xcb_connection_t* c, QRect monitor) {
    uint32_t a[4];  // x, y, width, height
    if (!ReadCardinals(c, Root(c), Atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, a, 4)) return monitor;
    const QRect work = QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3])) & monitor;
    return work.isEmpty() ? monitor : work;
}

// The width of a window's X border, which lies outside its inside.
int BorderWidth(xcb_connection_t* c, xcb_window_t w) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    const int border = g ? g->border_width : 0;
    std::free(g);
    return border;
}

// The frame a window manager reparented `w` into, as what it adds on each
// side: the top-level window above `w`, its border included. While `w` is a
// child of the root itself, the X border a manager gave it (cwm), or none.
std::optional<QMargins> TreeFrame(xcb_connection_t* c, xcb_window_t w) {
    xcb_window_t top = w;
    for (;;) {
        xcb_query_tree_reply_t* r = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
        if (!r) return std::nullopt;
        const xcb_window_t parent = r->parent, root = r->root;
        std::free(r);
        if (parent == root || parent == XCB_WINDOW_NONE) break;
        top = parent;
    }
    if (top == w) {
        const int border = BorderWidth(c, w);
        if (border == 0) return std::nullopt;
        return QMargins(border, border, border, border);
    }
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
    if (!g) return std::nullopt;
    // A child of the root: its position is that of the border's outer edge.
    const QRect frame(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    std::free(g);
    const QRect client = RootGeometry(c, w);
    if (client.isNull()) return std::nullopt;
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

}  // namespace

TWindowPlacement::TWindowPlacement(QWidget* window, QSize outerSize)
    : QObject(window), m_window(window), m_outer(outerSize) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleTimeoutMs);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_state == State::WaitingForFrame)
            ApplyTreeFrame();
        else if (m_state == State::WaitingForConfigure)
            Finish();
    });
    m_plainAnswer.setSingleShot(true);
    m_plainAnswer.setInterval(MoveResizeAnswerMs);
    connect(&m_plainAnswer, &QTimer::timeout, this, &TWindowPlacement::MoveResizeUnanswered);
    m_lateFrame.setSingleShot(true);
    m_lateFrame.setInterval(SettleTimeoutMs);
    connect(&m_lateFrame, &QTimer::timeout, this, &TWindowPlacement::StopFiltering);
}

TWindowPlacement::~TWindowPlacement() {
    if (m_filtering) QCoreApplication::instance()->removeNativeEventFilter(this);
}

QRect TWindowPlacement::CentredOuter(QRect screen, QSize outer) {
    return QRect(screen.left() + std::max(0, (screen.width() - outer.width()) / 2),
                 screen.top() + std::max(0, (screen.height() - outer.height()) / 2), outer.width(),
                 outer.height());
}

QSize TWindowPlacement::DeviceSize(QSize size, qreal scale) {
    return QSize(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
}

TWindowPlacement::Screen TWindowPlacement::PrimaryScreen() {
    if (xcb_connection_t* c = X11Connection()) {
        const std::optional<QRect> monitor = PrimaryMonitor(c);
        const QRect geometry = monitor ? *monitor : RootGeometry(c, Root(c));
        return {geometry, WorkArea(c, geometry)};
    }
    // Off X11 (offscreen, Wayland) nothing is placed in device pixels: no
    // window manager frames the window for it to fit, and a Wayland
    // compositor places it itself. The toolkit's screen is enough there: it
    // keeps the screen's top left in device pixels and divides only what
    // lies from there by the ratio, so multiplying back gives the device
    // pixels to within one of rounding.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const qreal dpr = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const auto device = [&](QRect r) {
        return QRect(origin + (r.topLeft() - origin) * dpr, DeviceSize(r.size(), dpr));
    };
    return {device(screen->geometry()), device(screen->availableGeometry())};
}

void TWindowPlacement::Begin() {
    if (m_state != State::Hidden) return;
    // Unframed, the client area is the whole window. The toolkit keeps a
    // screen's top left in device pixels and scales only its size, so this
    // lands within a device pixel of the centre at any scale factor.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_window->setGeometry(CentredOuter(screen->geometry(), m_outer));
    else
        m_window->resize(m_outer);
    m_window->windowHandle()->installEventFilter(this);
    m_state = State::WaitingForFrame;
}

bool TWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && watched == m_window->windowHandle() && m_window->windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        Exposed();
    }
    return false;
}

// The window is on screen now, and a window manager that frames it has done
// so: reparenting comes before mapping.
void TWindowPlacement::Exposed() {
    xcb_connection_t* c = X11Connection();
    if (!c) {
        // The toolkit's own decorations are in place once the window shows.
        if (QGuiApplication::platformName().startsWith("wayland"))
            m_window->resize(m_outer.shrunkBy(m_window->windowHandle()->frameMargins()));
        return Finish();
    }
    m_xid = uint32_t(m_window->winId());
    m_extentsAtom = Atom(c, "_NET_FRAME_EXTENTS");
    m_floatingAtom = Atom(c, "I3_FLOATING_WINDOW", true);
    DropSizeSteps(c, m_xid);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;
    if (const std::optional<QMargins> frame = ManagerFrame()) return ApplyManagerFrame(*frame);
    // A window manager that publishes the extents only after mapping: wait
    // for them, and take the frame from the window tree if none come.
    if (WindowManagerRunning(c)) return m_settle.start();
    ApplyTreeFrame();
}

// The frame's extents as the window manager publishes them; none until it
// does.
std::optional<QMargins> TWindowPlacement::ManagerFrame() const {
    xcb_connection_t* c = X11Connection();
    uint32_t e[4];  // left, right, top, bottom
    if (!c || !ReadCardinals(c, m_xid, m_extentsAtom, XCB_ATOM_CARDINAL, e, 4)) return std::nullopt;
    return QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
}

void TWindowPlacement::ApplyManagerFrame(QMargins frame) {
    m_managerExtents = true;
    Apply(frame);
}

// A window manager without extents (twm), or none at all.
void TWindowPlacement::ApplyTreeFrame() {
    m_managerExtents = false;
    Apply(TreeFrame(X11Connection(), m_xid).value_or(QMargins()));
}

// Asks for the outer size at the centred place, all in the screen's own
// (device) pixels as the X server reports them, so that a scale factor
// rounds nothing.
void TWindowPlacement::Apply(QMargins frame) {
    xcb_connection_t* c = X11Connection();
    m_frame = frame;
    const Screen screen = PrimaryScreen();
    const qreal dpr = m_window->windowHandle()->devicePixelRatio();
    QRect outer = CentredOuter(screen.geometry, DeviceSize(m_outer, dpr));
    if (m_fitWorkArea)
        outer = QRect(outer.x(), screen.workArea.top(), outer.width(),
                      std::min(outer.height(), screen.workArea.height()));
    m_wantedClient = outer.marginsRemoved(frame);
    if (RootGeometry(c, m_xid) == m_wantedClient) return Finish();

    const xcb_atom_t moveResize = m_managerExtents ? Atom(c, "_NET_MOVERESIZE_WINDOW") : xcb_atom_t(XCB_ATOM_NONE);
    m_movedBy = m_managerExtents && !m_moveResizeIgnored && Supported(c, moveResize) ? Request::MoveResize
                                                                                    : Request::Configure;
    if (m_movedBy == Request::MoveResize) {
        // North-west gravity: x and y place the frame's top left corner.
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = m_xid;
        m.type = moveResize;
        const uint32_t gravityNorthWest = 1, allFour = 0xF << 8, fromApplication = 1 << 12;
        m.data.data32[0] = gravityNorthWest | allFour | fromApplication;
        m.data.data32[1] = uint32_t(outer.x() + m_shift.x());
        m.data.data32[2] = uint32_t(outer.y() + m_shift.y());
        m.data.data32[3] = uint32_t(m_wantedClient.width());
        m.data.data32[4] = uint32_t(m_wantedClient.height());
        xcb_send_event(c, 0, Root(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        m_plainAnswer.start();
    } else {
        RequestConfigure();
    }
    xcb_flush(c);
    m_state = State::WaitingForConfigure;
    m_settle.start();
}

// The toolkit gives the window static gravity: a window manager puts the
// client itself where it is asked to, its X border's outer corner at x, y.
void TWindowPlacement::RequestConfigure() {
    xcb_connection_t* c = X11Connection();
    const int border = BorderWidth(c, m_xid);
    const uint32_t values[] = {uint32_t(m_wantedClient.x() - border + m_shift.x()),
                               uint32_t(m_wantedClient.y() - border + m_shift.y()), uint32_t(m_wantedClient.width()),
                               uint32_t(m_wantedClient.height())};
    xcb_configure_window(c, m_xid,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(c);
}

// A manager that lists the move-and-resize message but takes it only from
// pagers (evilwm) leaves it unanswered: the same geometry goes as a plain
// configure request then.
void TWindowPlacement::MoveResizeUnanswered() {
    if (m_state != State::WaitingForConfigure || m_movedBy != Request::MoveResize) return;
    m_moveResizeIgnored = true;
    m_movedBy = Request::Configure;
    RequestConfigure();
    m_settle.start();
}

bool TWindowPlacement::SizeWanted(QSize client) const { return client == m_wantedClient.size(); }

// The window manager has applied the size. One that keeps the client inside
// its work area (icewm) moves a window taller than that up, title bar and
// all, off the screen: then the outer height is fitted to the work area.
void TWindowPlacement::Configured() {
    if (m_state != State::WaitingForConfigure) return;
    const QRect client = RootGeometry(X11Connection(), m_xid);
    if (!SizeWanted(client.size())) return;  // the answer to an earlier request
    m_plainAnswer.stop();
    if (!m_fitWorkArea && client.top() - m_frame.top() < PrimaryScreen().geometry.top()) {
        m_fitWorkArea = true;
        return Apply(m_frame);
    }
    // One that misreads the window's gravity (Window Maker puts the client
    // a pixel off the place asked for) is asked once more, by the error.
    const QPoint error = client.topLeft() - m_wantedClient.topLeft();
    if (!error.isNull() && m_shift.isNull()) {
        m_shift = -error;
        return Apply(m_frame);
    }
    Finish();
}

bool TWindowPlacement::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    switch (ev->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            if (p->window == m_xid && p->atom == m_extentsAtom) FrameExtentsChanged();
            if (m_state == State::Placed && p->window == m_xid && p->atom == m_floatingAtom &&
                p->state == XCB_PROPERTY_NEW_VALUE)
                QTimer::singleShot(0, this, [this] { Refit(); });
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            // Real or sent by the window manager: either way the new size
            // has been applied. Qt handles the event first.
            const auto* n = reinterpret_cast<const xcb_configure_notify_event_t*>(ev);
            if (m_state == State::WaitingForConfigure && n->window == m_xid && SizeWanted({n->width, n->height}))
                QTimer::singleShot(0, this, [this] { Configured(); });
            break;
        }
        default:
            break;
    }
    return false;
}

// Extents that come after the first map, or that change while the size asked
// for is on its way or just after it came: awesome first publishes none on
// each side, then its title bar's. Later the user's doing (a maximised
// window without borders) and left alone.
void TWindowPlacement::FrameExtentsChanged() {
    const bool open = m_state == State::WaitingForFrame ||
                      (m_managerExtents && (m_state == State::WaitingForConfigure || m_lateFrame.isActive()));
    if (!open) return;
    const std::optional<QMargins> frame = ManagerFrame();
    if (frame && (m_state == State::WaitingForFrame || *frame != m_frame)) ApplyManagerFrame(*frame);
}

// A tiling manager (i3) ignores the size asked for while it tiles the window,
// and frames a window the user makes floating around the size it first had,
// which is the outer size: the window is fitted to it once more, then.
void TWindowPlacement::Refit() {
    if (m_state != State::Placed || m_refitted) return;
    m_refitted = true;
    m_shift = {};
    if (const std::optional<QMargins> frame = ManagerFrame())
        ApplyManagerFrame(*frame);
    else
        ApplyTreeFrame();
}

void TWindowPlacement::Finish() {
    if (m_state == State::Placed) return;
    m_settle.stop();
    m_plainAnswer.stop();
    m_state = State::Placed;
    if (m_managerExtents) m_lateFrame.start();
    StopFiltering();
    emit WindowPlaced();
}

// Once placed, the X events are watched for as long as the extents may still
// change, and under i3 until the one re-fit.
void TWindowPlacement::StopFiltering() {
    const bool watching =
        m_state != State::Placed || m_lateFrame.isActive() || (m_floatingAtom != XCB_ATOM_NONE && !m_refitted);
    if (!m_filtering || watching) return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    m_filtering = false;
}

}  // namespace lumask
