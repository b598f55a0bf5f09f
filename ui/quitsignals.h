// SPDX-License-Identifier: MIT
// How the window meets the signals that end a program.
#pragma once

namespace lumask {

// SIGTERM, SIGINT and SIGHUP (a desktop logout, Ctrl+C or a closed terminal)
// quit the application through its event loop, as closing the window does:
// a save under way completes first, so none is left half done, and the exit
// code is 0. A second such signal before then ends the program at once, for
// a window stuck writing a FIFO that nobody reads. SIGPIPE is ignored: a
// points file that is a FIFO whose reader left fails its write, which the
// window reports. A signal ignored at start (nohup) stays ignored; one that
// the parent left blocked is unblocked. Call once, after the application
// object exists.
void QuitOnSignals();

}  // namespace lumask
