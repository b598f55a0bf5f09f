// SPDX-License-Identifier: MIT
// Where the points file goes: beside the executable, at a path the user
// names, or in the user's state directory, which a save makes first.
#pragma once

#include <string>

namespace lumask {

class TResultList;

struct TPointsFile {
    std::string path;
    // Where not empty, a directory that a save makes first where it is
    // missing, with its missing parents, each 0700: the user's state
    // directory need not exist yet.
    std::string makeDirectory = {};
};

// The points file in the user's state directory, made by the first save:
// <stateHome>/lumask2/zzzLumask.txt, where stateHome is XDG_STATE_HOME's
// value when that is an absolute path, else <home>/.local/state (a relative
// value is ignored, as the base directories' rules say).
TPointsFile StatePointsFile(const char* stateHome, const std::string& home);

// Saves the list's lines to the file (TResultList::SaveToFile), making its
// directory first where it says so. Throws FileCreateError (with the file's path
// and the reason a directory could not be made) or StreamWriteError.
void SavePointsFile(TResultList& list, const TPointsFile& file);

}  // namespace lumask
