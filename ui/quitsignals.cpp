// SPDX-License-Identifier: MIT
#include "quitsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace lumask {

namespace {

// The handler may only make a system call, so it writes a byte to this
// pipe, which the event loop watches.
int QuitPipe[2] = {-1, -1};

extern "C" void OnQuitSignal(int) {
    const int saved = errno;
    const char byte = 0;
    (void)!::write(QuitPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void QuitOnSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    if (::pipe2(QuitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals then end it as they would
    auto* notifier = new QSocketNotifier(QuitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        while (::read(QuitPipe[0], bytes, sizeof bytes) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction quit {};
    quit.sa_handler = OnQuitSignal;
    sigemptyset(&quit.sa_mask);
    // A save's system calls go on where the signal met them.
    quit.sa_flags = SA_RESTART | SA_RESETHAND;
    // A signal ignored from the start (nohup, a background job) stays so.
    // One blocked by the parent is no request of the user's (no shell
    // offers it): it would wait unseen while the window ran on, so it is
    // taken in.
    sigset_t taken;
    sigemptyset(&taken);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN && sigaction(signal, &quit, nullptr) == 0)
            sigaddset(&taken, signal);
    }
    pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
}

}  // namespace lumask
