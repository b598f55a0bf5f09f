// SPDX-License-Identifier: MIT
#include "placement.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lumask {

namespace {

// How long a window manager may take to frame the window or to apply the
// new geometry before the window counts as placed anyway.
constexpr int SettleTimeoutMs = 1500;

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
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

// An EWMH window manager announces itself by a check window on the root.
bool WindowManagerRunning(xcb_connection_t* c) {
    uint32_t check = 0;
    return ReadCardinals(c, Root(c), Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, &check, 1) && check != 0;
}

}  // namespace

TWindowPlacement::TWindowPlacement(QWidget* window, QSize outerSize)
    : QObject(window), m_window(window), m_outer(outerSize) {}

TWindowPlacement::~TWindowPlacement() {
    if (m_filtering) QCoreApplication::instance()->removeNativeEventFilter(this);
}

QRect TWindowPlacement::CentredOuter(QRect screen, QSize outer) {
    return QRect(screen.left() + std::max(0, (screen.width() - outer.width()) / 2),
                 screen.top() + std::max(0, (screen.height() - outer.height()) / 2), outer.width(),
                 outer.height());
}

void TWindowPlacement::Begin() {
    if (m_state != State::Hidden) return;
    // Unframed, the client area is the whole window.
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
    if (!c) return Finish();
    m_xid = uint32_t(m_window->winId());
    m_extentsAtom = Atom(c, "_NET_FRAME_EXTENTS");
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;
    if (ApplyFrameExtents()) return;
    if (!WindowManagerRunning(c)) return Finish();
    // A window manager that sets the extents only after mapping: wait for them.
    QTimer::singleShot(SettleTimeoutMs, this, [this] {
        if (m_state == State::WaitingForFrame) Finish();
    });
}

// Reads the frame's extents and asks the window manager for the outer size
// at the centred place, all in the screen's own (device) pixels, so that a
// scale factor rounds nothing. Returns false while there are no extents.
bool TWindowPlacement::ApplyFrameExtents() {
    xcb_connection_t* c = X11Connection();
    uint32_t e[4];  // left, right, top, bottom
    if (!c || !ReadCardinals(c, m_xid, m_extentsAtom, XCB_ATOM_CARDINAL, e, 4)) return false;
    if (e[0] + e[1] + e[2] + e[3] == 0) {
        Finish();
        return true;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpr = m_window->windowHandle()->devicePixelRatio();
    const auto dev = [dpr](int v) { return int(std::lround(v * dpr)); };
    const QRect s = screen->geometry();
    const QRect outer = CentredOuter(QRect(dev(s.x()), dev(s.y()), dev(s.width()), dev(s.height())),
                                     QSize(dev(m_outer.width()), dev(m_outer.height())));
    // At a scale factor of 2 or more the toolkit keeps the client's size a
    // whole number of its own pixels (it asks the window manager for that
    // size increment), so the outer size can only come within that step of
    // the wanted one when the frame's extents are not multiples of it; it is
    // rounded down, never beyond it.
    m_step = std::max(1, int(std::floor(dpr + 1e-9)));
    const auto fit = [this](int v) { return std::max(m_step, v / m_step * m_step); };
    m_wantedClient = QSize(fit(outer.width() - int(e[0] + e[1])), fit(outer.height() - int(e[2] + e[3])));

    // North-west gravity: x and y place the frame's top left corner.
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = m_xid;
    m.type = Atom(c, "_NET_MOVERESIZE_WINDOW");
    const uint32_t gravityNorthWest = 1, allFour = 0xF << 8, fromApplication = 1 << 12;
    m.data.data32[0] = gravityNorthWest | allFour | fromApplication;
    m.data.data32[1] = uint32_t(outer.x());
    m.data.data32[2] = uint32_t(outer.y());
    m.data.data32[3] = uint32_t(m_wantedClient.width());
    m.data.data32[4] = uint32_t(m_wantedClient.height());
    xcb_send_event(c, 0, Root(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    xcb_flush(c);
    m_state = State::WaitingForConfigure;
    QTimer::singleShot(SettleTimeoutMs, this, [this] {
        if (m_state == State::WaitingForConfigure) Finish();
    });
    return true;
}

bool TWindowPlacement::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* ev = static_cast<const xcb_generic_event_t*>(message);
    switch (ev->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            if (m_state == State::WaitingForFrame && p->window == m_xid && p->atom == m_extentsAtom)
                ApplyFrameExtents();
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            // Real or sent by the window manager: either way the new size
            // has been applied. Qt handles the event first, then the window
            // counts as placed.
            const auto* n = reinterpret_cast<const xcb_configure_notify_event_t*>(ev);
            if (m_state == State::WaitingForConfigure && n->window == m_xid &&
                std::abs(n->width - m_wantedClient.width()) < m_step &&
                std::abs(n->height - m_wantedClient.height()) < m_step)
                QTimer::singleShot(0, this, [this] { Finish(); });
            break;
        }
        default:
            break;
    }
    return false;
}

void TWindowPlacement::Finish() {
    if (m_state == State::Placed) return;
    if (m_filtering) QCoreApplication::instance()->removeNativeEventFilter(this);
    m_filtering = false;
    m_state = State::Placed;
    emit WindowPlaced();
}

}  // namespace lumask
