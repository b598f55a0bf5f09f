#include "resultlist.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace lumask {

void TResultList::Clear() {
    text_.clear();
    starts_.clear();
}

void TResultList::Append(std::string_view line) {
    starts_.push_back(static_cast<uint32_t>(text_.size()));
    text_.append(line);
    text_.append("\r\n");
}

void TResultList::AppendPoint(int32_t x, int32_t y) {
    char buf[32];
    char* p = std::to_chars(buf, buf + 11, x).ptr;
    *p++ = ',';
    *p++ = ' ';
    p = std::to_chars(p, p + 11, y).ptr;
    Append(std::string_view(buf, static_cast<size_t>(p - buf)));
}

std::string_view TResultList::Line(int32_t i) const {
    CheckIndex(i, starts_.size());
    const size_t begin = starts_[i];
    const size_t end = (static_cast<size_t>(i) + 1 < starts_.size() ? starts_[i + 1] : text_.size()) - 2;
    return std::string_view(text_).substr(begin, end - begin);
}

std::string SystemErrorText(int err) {
    std::string s = std::strerror(err);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n' || s.back() == '.'))
        s.pop_back();
    return s;
}

std::string PointsFilePath(const std::string& dir) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += PointsFileName;
    return path;
}

namespace {

// Opens a fresh file next to `path`. O_EXCL with mode 0666 gives the file
// the permissions a plain create would have under the umask, unlike
// mkstemp's private 0600.
int CreateTemporary(const std::string& path, std::string& tmp) {
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(serial++);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

void TResultList::SaveToFile(const std::string& path) const {
    std::string tmp;
    const int fd = CreateTemporary(path, tmp);
    if (fd < 0) throw FileCreateError(path, SystemErrorText(errno));

    const char* p = text_.data();
    size_t left = text_.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(tmp.c_str());
        throw StreamWriteError();
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw FileCreateError(path, SystemErrorText(err));
    }
}

}  // namespace lumask
