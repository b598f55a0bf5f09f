// SPDX-License-Identifier: MIT
// The file-size limit (RLIMIT_FSIZE), for writes that must fail part way.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace lumask {

// Lowers the limit, soft and hard, in a child about to run a program. The
// SIGXFSZ that a write past it raises is left as it is: a program that does
// not ignore it itself is killed there.
inline void LimitFileSize(rlim_t bytes) {
    const rlimit lowered{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &lowered);
}

// Lowers the soft limit of this process for its lifetime, with SIGXFSZ
// ignored as the programs ignore it, so a write past the limit fails instead
// of killing the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit lowered{bytes, m_old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

}  // namespace lumask
