// SPDX-License-Identifier: MIT
// The lumask-smooth program: its arguments, input, output files, messages
// and exit codes, around the work of smooth.h.
#pragma once

namespace lumask {

// 0: done. 1: failed with nothing written, or a write failed (fewer than
// two corners, the core's own errors, a file that cannot be written).
// 2: bad arguments or input.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitBadUsage = 2;

// Runs the program on argv[1 .. argc-1]: reads the corners from INPUT or
// file descriptor 0, writes the curve's lines to descriptor 1 or the
// --output file, messages to descriptor 2, one line each. Returns the
// exit code.
int SmoothCommand(int argc, char** argv);

}  // namespace lumask
