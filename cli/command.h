// SPDX-License-Identifier: MIT
// The lumask-smooth program: its arguments, output files, messages and exit
// codes, around the work of pipeline.h.
#pragma once

namespace lumask {

// 0: done. 1: a polygon skipped (--skip-bad), a write that failed (a file
// that cannot be written, a full disk), or one polygon read without
// --blocks that cannot be smoothed (fewer than two corners, the core's own
// errors), with nothing written. 2: bad arguments, input or polygon.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1;
inline constexpr int ExitBadUsage = 2;

// Runs the program on argv[1 .. argc-1]: reads the polygons from the
// INPUTs or file descriptor 0, writes their curves to descriptor 1 or the
// --output file, messages to descriptor 2, one line each. Returns the
// exit code.
int SmoothCommand(int argc, char** argv);

}  // namespace lumask
