// SPDX-License-Identifier: MIT
// The temporary files of a save: which names a save created, and files
// planted beforehand at the names it would try, so that a test can show
// that a save never opens a file that is already there.
//
// A save names its temporary file "<file>.tmp<pid>.<serial>", the serial
// counting up within the process from 0. A test learns where the count
// stands from the names a save creates (NamesCreatedDuring) and plants at
// the serials after it.
#pragma once

#include <sys/inotify.h>
#include <sys/types.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "files.h"

namespace lumask {

// The names that came into being in `dir` while `work` ran, created or
// renamed into it, in order.
inline std::vector<std::string> NamesCreatedDuring(const std::filesystem::path& dir, const std::function<void()>& work) {
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const bool watching = fd >= 0 && inotify_add_watch(fd, dir.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
    work();
    std::vector<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; watching && (n = read(fd, buf, sizeof buf)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->len > 0) names.emplace_back(e->name);
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    if (fd >= 0) close(fd);
    return names;
}

inline std::string TemporaryName(const std::string& file, pid_t pid, uint32_t serial) {
    return file + ".tmp" + std::to_string(pid) + "." + std::to_string(serial);
}

// The greatest serial among those of `names` that are temporary names of
// `file` for `pid`.
inline std::optional<uint32_t> LastTemporarySerial(const std::vector<std::string>& names, const std::string& file,
                                                   pid_t pid) {
    const std::string prefix = file + ".tmp" + std::to_string(pid) + ".";
    std::optional<uint32_t> last;
    for (std::string_view name : names) {
        if (!name.starts_with(prefix)) continue;
        uint32_t serial = 0;
        const char* end = name.data() + name.size();
        const auto [p, ec] = std::from_chars(name.data() + prefix.size(), end, serial);
        if (ec == std::errc() && p == end && (!last || serial > *last)) last = serial;
    }
    return last;
}

// Files standing at the temporary names of `file` in `dir` for `pid`, from
// serial `first` on, `count` of them: by turns a regular file, a symbolic
// link to a file elsewhere, and a dangling link to a file that a create
// through it would bring into being. Plant() may run in a child about to
// become the saving program, which keeps its pid.
class TPlantedTemporaries {
public:
    TPlantedTemporaries(std::filesystem::path dir, std::string file, uint32_t first, uint32_t count)
        : m_dir(std::move(dir)), m_file(std::move(file)), m_first(first), m_count(count) {}

    void Plant(pid_t pid) const {
        std::filesystem::create_directories(Elsewhere());
        WriteWholeFile(Elsewhere() / "victim.txt", Victim);
        for (uint32_t i = 0; i < m_count; ++i) {
            const std::filesystem::path at = m_dir / TemporaryName(m_file, pid, m_first + i);
            switch (i % 3) {
                case 0: WriteWholeFile(at, Planted); break;
                case 1: std::filesystem::create_symlink(Elsewhere() / "victim.txt", at); break;
                default: std::filesystem::create_symlink(Elsewhere() / "absent.txt", at); break;
            }
        }
    }

    // The last serial planted.
    uint32_t Last() const { return m_first + m_count - 1; }

    // What a save by `pid` changed of the planted files, or "" when nothing.
    std::string Changed(pid_t pid) const {
        std::string changed;
        for (uint32_t i = 0; i < m_count; ++i) {
            const std::string name = TemporaryName(m_file, pid, m_first + i);
            const std::filesystem::path at = m_dir / name;
            bool same;
            switch (i % 3) {
                case 0: same = !std::filesystem::is_symlink(at) && ReadWholeFile(at) == Planted; break;
                case 1: same = IsLinkTo(at, Elsewhere() / "victim.txt"); break;
                default: same = IsLinkTo(at, Elsewhere() / "absent.txt"); break;
            }
            if (!same) changed += name + " ";
        }
        if (ReadWholeFile(Elsewhere() / "victim.txt") != Victim) changed += "the file a link leads to ";
        if (std::filesystem::exists(Elsewhere() / "absent.txt")) changed += "a file created through a dangling link ";
        return changed;
    }


private:
    static constexpr char Planted[] = "planted by the test\n";
    static constexpr char Victim[] = "a file that a link leads to\n";

    std::filesystem::path Elsewhere() const { return m_dir / "elsewhere"; }

    static bool IsLinkTo(const std::filesystem::path& link, const std::filesystem::path& target) {
        std::error_code ec;
        return std::filesystem::is_symlink(link) && std::filesystem::read_symlink(link, ec) == target;
    }

    std::filesystem::path m_dir;
    std::string m_file;
    uint32_t m_first;
    uint32_t m_count;
};

}  // namespace lumask
