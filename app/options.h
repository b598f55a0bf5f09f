// SPDX-License-Identifier: MIT
// The program's command line, in Qt's conventions: -h/--help, --help-all and
// -v/--version print and end the program; --points-file names the points
// file; the toolkit's own options pass on to QApplication; anything else is
// refused in one line.
#pragma once

#include <optional>
#include <string>

namespace lumask {

struct TOptions {
    // Set when the program ends here: 0 after the help or the version, 2
    // for an unknown option, a missing or empty value or any argument, as
    // the program takes none.
    std::optional<int> exitCode;
    // The points file --points-file names, made absolute against the
    // working directory at start.
    std::optional<std::string> pointsFile;
};

// Reads the command line before a display is looked for, so that --help and
// --version answer without one. Without arguments it does nothing.
TOptions HandleOptions(int argc, char** argv);

}  // namespace lumask
