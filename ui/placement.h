// SPDX-License-Identifier: MIT
// TWindowPlacement: gives a top-level window its outer size, frame and title
// bar included, centred on the primary screen, and says when that is done.
//
// A window manager frames a window only once it manages it, after the window
// has been shown, so the frame's extents are unknown before. The window is
// therefore shown with its client area taking the whole outer size at the
// centred place (which is right without a window manager), and sized and
// placed again in the screen's own pixels as soon as an X window manager
// reports the extents of its frame (_NET_FRAME_EXTENTS). Without one, or off
// X11, the first placement is final.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>
#include <QSize>

#include <cstdint>

class QWidget;
class QWindow;

namespace lumask {

class TWindowPlacement : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    TWindowPlacement(QWidget* window, QSize outerSize);
    ~TWindowPlacement() override;

    // Call from the window's first show event, before it is mapped.
    void Begin();
    // The window stands where it will stay: its frame is known and applied,
    // or there is none.
    bool Placed() const { return m_state == State::Placed; }

    // The centred outer rectangle on `screen`, in the same pixels: the outer
    // size at ((width - w) div 2, (height - h) div 2), each raised to 0.
    static QRect CentredOuter(QRect screen, QSize outer);

signals:
    void WindowPlaced();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    enum class State { Hidden, WaitingForFrame, WaitingForConfigure, Placed };

    void Exposed();
    bool ApplyFrameExtents();
    void Finish();

    QWidget* m_window;
    QSize m_outer;
    State m_state = State::Hidden;
    bool m_filtering = false;  // installed as a native event filter
    uint32_t m_xid = 0;
    uint32_t m_extentsAtom = 0;
    QSize m_wantedClient;  // in device pixels, while waiting for the configure
    int m_step = 1;        // the client's size increment in device pixels
};

}  // namespace lumask
