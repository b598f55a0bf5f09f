// SPDX-License-Identifier: MIT
// The program's command line, in Qt's conventions: -h/--help, --help-all and
// -v/--version print and end the program; the toolkit's own options pass on
// to QApplication; anything else is refused in one line.
#pragma once

#include <optional>

namespace lumask {

// Reads the command line before a display is looked for, so that --help and
// --version answer without one. Returns the exit code when the program ends
// here: 0 after the help or the version, 2 for an unknown option or any
// argument, as the program takes none. Without arguments it does nothing.
std::optional<int> HandleOptions(int argc, char** argv);

}  // namespace lumask
