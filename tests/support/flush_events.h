// SPDX-License-Identifier: MIT
// Runs the event loop dry.
#pragma once

#include <QCoreApplication>

namespace lumask {

// Delivers posted events, a pending paint and the reports posted to run
// after it included, and then what those posted in turn.
inline void FlushEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace lumask
