// SPDX-License-Identifier: MIT
#include "pointsplace.h"

#include <cerrno>

#include <sys/stat.h>

#include "resultlist.h"

namespace lumask {

namespace {

// Makes `dir` and whatever of its parents is missing, each 0700. Returns 0
// or the error number of the directory that could not be made. A directory
// that exists costs one call, so that this can run before every save.
int MakeDirectories(const std::string& dir) {
    if (dir.empty() || ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return 0;
    if (errno != ENOENT) return errno;
    const size_t slash = dir.find_last_not_of('/', dir.find_last_of('/'));
    if (slash == std::string::npos || dir.find('/') == std::string::npos) return ENOENT;
    if (const int err = MakeDirectories(dir.substr(0, slash + 1))) return err;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

}  // namespace

TPointsFile StatePointsFile(const char* stateHome, const std::string& home) {
    std::string dir = stateHome && stateHome[0] == '/' ? stateHome : home + "/.local/state";
    if (dir.back() != '/') dir += '/';
    dir += "lumask2";
    return {PointsFilePath(dir), dir};
}

void SavePointsFile(TResultList& list, const TPointsFile& file) {
    if (const int err = MakeDirectories(file.makeDirectory)) throw FileCreateError(file.path, SystemErrorText(err));
    list.SaveToFile(file.path);
}

}  // namespace lumask
