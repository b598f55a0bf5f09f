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
    TResultList() = default;
    ~TResultList() { DiscardStaged(); }
    TResultList(const TResultList&) = delete;
    TResultList& operator=(const TResultList&) = delete;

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

    // Writes Text() to the file at `path`, as an open for writing would,
    // but leaving no partial file where that can be helped.
    //
    // A regular file is replaced: the bytes go to a new file beside it
    // first, which is then renamed over it, so a reader or a failure never
    // meets a partial file: on failure the previous file stays whole and the
    // temporary file is removed. The replaced file's permission bits are
    // kept, and its owner and group where the running user may set them (a
    // new file gets 0666 under the umask); a symbolic link at `path` is
    // followed, its target replaced and the link kept; a file the running
    // user may not write is refused.
    //
    // Some files are written in place instead, as a plain open would: what
    // is not a regular file (a FIFO, opened without waiting for a reader, or
    // a device), a file with more than one hard link (a rename would split
    // it from its other names), and a writable file in a directory that
    // refuses the temporary file. A regular file so written is grown to the
    // new length before any byte of it is overwritten, so a full disk or a
    // file-size limit fails the save with the file as it was; only an error
    // of the device itself can leave it part written.
    //
    // Throws FileCreateError (with `path`) or StreamWriteError.
    void SaveToFile(const std::string& path);
    // The two halves of SaveToFile, for replacing several files together:
    // StageFile makes every check and meets every failure of the save that
    // can come before the file changes (for a replaced file: the temporary
    // file is written); CommitFile changes the file (the rename, or the
    // write in place). DiscardStaged drops a staged save not committed;
    // staging again, and the list's end, discard the earlier one.
    void StageFile(const std::string& path);
    void CommitFile(const std::string& path);
    void DiscardStaged();
    // Commits two staged saves as one: when the second fails after the
    // first has replaced its file, the first file is put back as it was
    // (the same file: contents, owner, links). A file written in place
    // cannot be put back: such a save is committed before the other, so
    // that its failure leaves the other file as it was; and on a file system
    // that cannot exchange two names the first file stays replaced.
    static void CommitTogether(TResultList& first, const std::string& firstPath, TResultList& second,
                               const std::string& secondPath);
    // Saves to PointsFileName in `directory`.
    void SaveToPointsFile(const std::string& directory);

private:
    void CommitInPlace();
    // How CommitAside committed: not at all, keeping the replaced file
    // under m_temp, or creating a file where there was none.
    enum class TAside { None, Replaced, Created };
    TAside CommitAside();
    // Ends what CommitAside kept: puts the old file back (or removes the
    // created one), or drops it.
    void SettleAside(TAside aside, bool putBack);
    // m_temp is no more: RemoveTemporaryFiles forgets it.
    void Unlist();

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
    // A staged save: the temporary file written and waiting for its rename,
    // or, with m_fd open, the file to be written in place.
    bool m_staged = false;
    bool m_replaces = false;  // the rename replaces a file
    int m_fd = -1;
    int m_slot = -1;  // where RemoveTemporaryFiles finds m_temp
};

// Removes every temporary file of a save that exists at this moment: for a
// signal handler that ends the program, so that no save leaves one behind.
// Async-signal-safe.
void RemoveTemporaryFiles() noexcept;

// Whether saves to `a` and to `b` would write the same file: the one file
// both lead to, or the same name to be created once links are followed.
bool SameFileTarget(const std::string& a, const std::string& b);

// The operating system's description of an error number, trimmed.
std::string SystemErrorText(int err);
// `text` without its trailing blanks, line breaks and full stops.
std::string TrimTrailingBlanksAndStops(std::string text);

// dir joined with PointsFileName; the second form reuses path's storage.
std::string PointsFilePath(const std::string& dir);
void PointsFilePath(const std::string& dir, std::string& path);

}  // namespace lumask
