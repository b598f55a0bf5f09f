// SPDX-License-Identifier: MIT
// lumask-smooth: the window's smoothing for corners given as text.
#include <unistd.h>

#include <csignal>

#include "command.h"
#include "safesave.h"

namespace {

// Ctrl+C, Ctrl+\, a kill, a closed terminal or a reader gone from the
// output pipe end the command as they would, exit code 128 + the signal's
// number, but without leaving a staged file behind.
extern "C" void EndOnSignal(int signal) {
    lumask::RemoveTemporaryFiles();
    _exit(128 + signal);
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit must fail the write with a message, leaving the
    // output file as it was, not kill the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // A signal ignored from the start (nohup, a background job) stays so;
    // one the parent left blocked is no request of the user's and would
    // wait unseen, so it is taken in, before any thread inherits the mask.
    struct sigaction end {};
    end.sa_handler = EndOnSignal;
    sigfillset(&end.sa_mask);
    sigset_t taken;
    sigemptyset(&taken);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN && sigaction(signal, &end, nullptr) == 0)
            sigaddset(&taken, signal);
    }
    sigprocmask(SIG_UNBLOCK, &taken, nullptr);
    return lumask::SmoothCommand(argc, argv);
}
