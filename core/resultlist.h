// SPDX-License-Identifier: MIT
// The result list: the curve's points as "x, y" text lines, and the points
// file they are saved to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checked.h"
#include "types.h"

namespace lumask {

inline constexpr std::string_view PointsFileName = "zzzLumask.txt";

// A failed save of the points file, either kind, so that one handler can
// serve both.
class FileError : public CoreError {
public:
    using CoreError::CoreError;
};

// The file could not be created: "Cannot create file "<path>". <reason>".
class FileCreateError : public FileError {
public:
    FileCreateError(const std::string& path, const std::string& reason)
        : FileError("Cannot create file \"" + path + "\". " + reason) {}
};

// Writing failed after the file was created.
class StreamWriteError : public FileError {
public:
    StreamWriteError() : FileError("Stream write error") {}
};

// An ordered list of lines kept as one CR LF separated text, so that saving
// is a single write and clearing keeps the storage for the next refresh.
class TResultList {
public:
    void Clear();
    // `line` holds no line break.
    void Append(std::string_view line);
    // Appends the line "%d, %d".
    void AppendPoint(int32_t x, int32_t y);
    // Makes the lines those of `points`, one "%d, %d" line each, with the
    // storage for any later ReplacePoints of as many points.
    void AssignPoints(const TPoint* points, int32_t count);
    // Replaces lines first .. first+count-1 (all present) with the lines of
    // `points`; the other lines stay as they are.
    void ReplacePoints(int32_t first, const TPoint* points, int32_t count);

    int32_t Count() const { return m_count; }
    std::string_view Line(int32_t i) const;
    // Every line followed by CR LF: exactly the bytes of the saved file.
    const std::string& Text() const { return m_text; }

    // Replaces the file at `path` with Text(). The bytes go to a new file
    // beside it first, which is then renamed over it, so a reader or a
    // failure never meets a partial file: on failure the previous file stays
    // whole and the temporary file is removed. Otherwise it behaves as an
    // open for writing: a file the running user may not write is refused,
    // a replaced file keeps its permission bits (a new one gets 0666 under
    // the umask), and a symbolic link at `path` is followed, its target
    // replaced and the link kept.
    // Throws FileCreateError (with `path`) or StreamWriteError.
    void SaveToFile(const std::string& path);
    // The two halves of SaveToFile, for replacing several files together:
    // StageFile writes the temporary file beside the target, with every
    // check and failure of the save but the rename's; CommitFile renames it
    // over the target. DiscardStaged removes a staged file not committed;
    // staging again discards the earlier one.
    void StageFile(const std::string& path);
    void CommitFile(const std::string& path);
    void DiscardStaged();
    // Saves to PointsFileName in `directory`.
    void SaveToPointsFile(const std::string& directory);

private:
    std::string m_text;
    int32_t m_count = 0;
    // Where each line starts, found when a line is first asked for: the
    // refresh only appends and saves, and need not write them.
    mutable std::vector<uint32_t> m_starts;
    mutable bool m_indexed = true;
    // Where ReplacePoints forms the new lines; kept for the next.
    std::vector<char> m_lines;
    // Names formed by a save; they keep their storage, so that a save
    // allocates nothing once they have grown to the path's length.
    std::string m_path;    // the points file's path in a directory
    std::string m_target;  // the file the path leads to, links followed
    std::string m_temp;    // the temporary file beside it
    bool m_staged = false;  // m_temp is written and waits for its rename
};

// The operating system's description of an error number, trimmed.
std::string SystemErrorText(int err);
// `text` without its trailing blanks, line breaks and full stops.
std::string TrimTrailingBlanksAndStops(std::string text);

// dir joined with PointsFileName; the second form reuses path's storage.
std::string PointsFilePath(const std::string& dir);
void PointsFilePath(const std::string& dir, std::string& path);

}  // namespace lumask
