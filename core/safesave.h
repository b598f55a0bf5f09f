// SPDX-License-Identifier: MIT
// The safe save: bytes written to a file as an open for writing would write
// them, but so that no reader and no failure meets a partial file where that
// can be helped. It knows bytes and paths only; what the bytes say is its
// callers' business.
//
// Terms:
// - replace: the bytes go to a temporary file beside the file, which is then
//   renamed over it;
// - in place: the file itself is opened and written, for what a rename would
//   break (a FIFO, a device, a file with several hard links, a writable file
//   in a directory that refuses a new one);
// - stage: every check, and every failure that can come before the file
//   changes (for a replacement: the temporary file written);
// - commit: the file changes (the rename, or the write in place);
// - temporaries: the staged files not yet renamed, which a signal handler
//   may remove (RemoveTemporaryFiles).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

#include "checked.h"

namespace lumask {

// A failed save, either kind, so that one handler can serve both.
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

// Writing failed after the file was created. The message is the window's;
// the file and the system's reason are kept for callers that name them.
class StreamWriteError : public FileError {
public:
    StreamWriteError(std::string path, int error)
        : FileError("Stream write error"), m_path(std::move(path)), m_error(error) {}
    const std::string& Path() const { return m_path; }
    int Error() const { return m_error; }

private:
    std::string m_path;
    int m_error;
};

// One save, staged and committed. The bytes are the caller's: they must
// stay as they are from Stage until Commit or Discard, as a file written in
// place takes them only at its commit.
class TSafeSave {
public:
    TSafeSave() = default;
    ~TSafeSave() { Discard(); }
    TSafeSave(const TSafeSave&) = delete;
    TSafeSave& operator=(const TSafeSave&) = delete;

    // Writes `bytes` to the file at `path`, as an open for writing would,
    // but leaving no partial file where that can be helped.
    //
    // A regular file is replaced, so a reader or a failure never meets a
    // partial file: on failure the previous file stays whole and the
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
    // of the device itself can leave it part written. It is written by one
    // save at a time: a second save of the same file, in this process or
    // another, waits until the first has written it to its end.
    //
    // Throws FileCreateError (with `path`) or StreamWriteError.
    void Save(const std::string& path, std::string_view bytes);
    // The two halves of Save, for replacing several files together. Staging
    // again discards the earlier stage; Commit with nothing staged does
    // nothing; Discard drops a stage not committed, as the save's end does.
    void Stage(const std::string& path, std::string_view bytes);
    // Stage in pieces, for bytes too many to hold at once: Begin makes the
    // stage's file (`expected` bytes reserved where it is replaced), Append
    // writes each piece to it, End closes it; together they check and fail
    // as Stage does. A regular file written in place takes its bytes only
    // at the commit, so until then they go to a private temporary file
    // beside it (held in memory where its directory refuses one) and are
    // copied into it then; a FIFO or a device takes each piece as it comes,
    // as a plain open's writes would.
    void Begin(const std::string& path, size_t expected = 0);
    void Append(std::string_view bytes);
    void End();
    void Commit();
    void Discard();
    // Commits two staged saves as one: when the second fails after the
    // first has replaced its file, the first file is put back as it was
    // (the same file: contents, owner, links). A file written in place
    // cannot be put back: such a save is committed before the other, so
    // that its failure leaves the other file as it was; and on a file system
    // that cannot exchange two names the first file stays replaced. Either
    // may have nothing staged.
    static void CommitTogether(TSafeSave& first, TSafeSave& second);

private:
    // Begin; `inPieces` false for Stage, whose bytes wait in the caller's
    // hands where the file is written in place.
    void Open(const std::string& path, size_t expected, bool inPieces);
    void CommitInPlace();
    // Writes the staged bytes over the regular file `fd` from its start;
    // returns 0 or the error number.
    int OverwriteRegular(int fd);
    // Closes and removes the temporary of a file written in place.
    void DropCopy();
    // Reserves the temporary's blocks for `more` bytes after m_written.
    void ReserveAhead(size_t more);
    // How CommitAside committed: not at all, keeping the replaced file
    // under m_temp, or creating a file where there was none.
    enum class TAside { None, Replaced, Created };
    TAside CommitAside();
    // Ends what CommitAside kept: puts the old file back (or removes the
    // created one), or drops it.
    void SettleAside(TAside aside, bool putBack);
    // m_temp is no more: RemoveTemporaryFiles forgets it.
    void Unlist();

    // Names formed by a save; they keep their storage, so that a save
    // allocates nothing once they have grown to the path's length.
    std::string m_path;    // as the caller named it, for the messages
    std::string m_target;  // the file the path leads to, links followed
    std::string m_temp;    // the temporary file beside it
    std::string_view m_bytes;  // a regular file written in place: Stage's bytes, or m_kept
    std::string m_kept;  // the pieces for such a file, where no temporary could be made
    bool m_direct = false;  // written in place as the pieces come
    // A stage: the temporary file written and waiting for its rename, or,
    // with m_fd open, the file to be written in place.
    bool m_staged = false;
    bool m_replaces = false;  // the rename replaces a file
    int m_fd = -1;
    // The temporary: to be renamed, open between Begin and End; or, with
    // m_fd open, the pieces to be copied in at the commit.
    int m_tempFd = -1;
    // The temporary to be renamed: bytes written to it, and its blocks
    // reserved (the largest off_t: no more, the file system refused).
    off_t m_written = 0, m_reserved = 0;
    int m_slot = -1;  // where RemoveTemporaryFiles finds m_temp
};

// Removes every temporary file of a save that exists at this moment: for a
// signal handler that ends the program, so that no save leaves one behind.
// Async-signal-safe.
void RemoveTemporaryFiles() noexcept;

// Whether saves to `a` and to `b` would write the same file: the one file
// both lead to, or the same name to be created once links are followed.
bool SameFileTarget(const std::string& a, const std::string& b);

// Writes all of `bytes` to `fd`, again after an interruption; returns 0, or
// the error number of the failure (EIO where a write took nothing and gave
// no reason).
int WriteAll(int fd, std::string_view bytes);

// The operating system's description of an error number, trimmed.
std::string SystemErrorText(int err);
// `text` without its trailing blanks, line breaks and full stops.
std::string TrimTrailingBlanksAndStops(std::string text);

}  // namespace lumask
