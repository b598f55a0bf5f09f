// SPDX-License-Identifier: MIT
// Bytes that grow without being zero-filled first, written into in place:
// the result list's text, the command's input pieces and its output.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace lumask {

class TBytes {
public:
    // Room for `more` bytes at the end; returns where they go, for SetEnd.
    char* Reserve(size_t more) {
        if (m_size + more > m_capacity) {
            const size_t capacity = std::max(m_size + more, 2 * m_capacity);
            auto data = std::make_unique_for_overwrite<char[]>(capacity);
            if (m_size) std::memcpy(data.get(), m_data.get(), m_size);
            m_data = std::move(data);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    // The bytes end at `end`, within what Reserve made room for.
    void SetEnd(const char* end) { m_size = size_t(end - m_data.get()); }
    void Append(std::string_view s) {
        if (s.empty()) return;
        std::memcpy(Reserve(s.size()), s.data(), s.size());
        m_size += s.size();
    }
    void Append(char c) { *Reserve(1) = c, ++m_size; }
    void Truncate(size_t size) { m_size = size; }
    // Bytes at..at+length-1 (all present) become `with`, the rest moving
    // up or down behind them.
    void Replace(size_t at, size_t length, std::string_view with) {
        if (with.size() > length) Reserve(with.size() - length);
        char* const data = m_data.get();
        std::memmove(data + at + with.size(), data + at + length, m_size - at - length);
        std::memcpy(data + at, with.data(), with.size());
        m_size = m_size - length + with.size();
    }
    // Drops the first n bytes, moving the rest to the front.
    void Consume(size_t n) {
        if (n < m_size) std::memmove(m_data.get(), m_data.get() + n, m_size - n);
        m_size -= std::min(n, m_size);
    }
    size_t Size() const { return m_size; }
    size_t Capacity() const { return m_capacity; }
    char* Data() { return m_data.get(); }
    std::string_view View(size_t from = 0) const { return {m_data.get() + from, m_size - from}; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

}  // namespace lumask
