// SPDX-License-Identifier: MIT
// lumask-smooth: the window's smoothing for corners given as text.
#include <csignal>

#include "command.h"

int main(int argc, char** argv) {
    // A file-size limit must fail the write with a message, leaving the
    // output file as it was, not kill the program half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    return lumask::SmoothCommand(argc, argv);
}
