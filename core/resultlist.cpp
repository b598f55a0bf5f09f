// SPDX-License-Identifier: MIT
#include "resultlist.h"

#include <bit>
#include <cstring>

#include "checked.h"
#include "pointtext.h"

namespace lumask {

void TResultList::Clear() {
    m_text.clear();
    m_count = 0;
    m_indexed = false;
}

void TResultList::Append(std::string_view line) {
    m_text.append(line);
    m_text.append("\r\n");
    ++m_count;
    m_indexed = false;
}

namespace {

// Appends buf[0 .. n-1] with a copy of fixed length N, which the compiler
// inlines; for a dozen bytes the library's memcpy costs more than the
// formatting.
template <size_t N>
void AppendFixed(std::string& text, const char* buf) {
    text.append(buf, N);
}

}  // namespace

// The line is formed on the stack and appended with AppendFixed; once the
// list's storage has grown to a refresh's size nothing is allocated.
void TResultList::AppendPoint(int32_t x, int32_t y) {
    alignas(16) char buf[LongestPointLine + 6];
    const size_t length = static_cast<size_t>(FormatPointLine(buf, x, y) - buf);
    ++m_count;
    m_indexed = false;
    // "x, y" with x and y of one to three digits: 6 to 10 characters.
    switch (length) {
        case 10: AppendFixed<10>(m_text, buf); break;
        case 9: AppendFixed<9>(m_text, buf); break;
        case 8: AppendFixed<8>(m_text, buf); break;
        case 7: AppendFixed<7>(m_text, buf); break;
        case 6: AppendFixed<6>(m_text, buf); break;
        default: m_text.append(buf, length); break;
    }
}

namespace {

// Forms the lines of `points` at `out`, which has room for count *
// LongestPointLine + 6 characters, each line's start (offset by `base`) in
// starts; returns the end.
char* FormatPointLines(const TPoint* points, int32_t count, char* out, uint32_t* starts, size_t base) {
    char* p = out;
    for (int32_t i = 0; i < count; ++i) {
        starts[i] = static_cast<uint32_t>(base + size_t(p - out));
        p = FormatPointLine(p, points[i].X, points[i].Y);
    }
    return p;
}

}  // namespace

void TResultList::AssignPoints(const TPoint* points, int32_t count) {
    const size_t room = size_t(count) * LongestPointLine + 6;
    if (m_lines.size() < room) m_lines.resize(room);
    m_starts.resize(size_t(count));
    const char* end = FormatPointLines(points, count, m_lines.data(), m_starts.data(), 0);
    // Room for the longest lines, so that no ReplacePoints has to grow it.
    if (m_text.capacity() < room) m_text.reserve(room);
    m_text.assign(m_lines.data(), size_t(end - m_lines.data()));
    m_count = count;
    m_indexed = true;
}

namespace {

// The window's lines, two three-digit coordinates each, ten bytes a line,
// over as many bytes: written straight over the text at `begin`, the lines
// starting every ten bytes from there. Each line is one 16-byte store
// whose last six bytes the next line overwrites, but for the last, which
// must not reach past its own end.
bool ReplaceFixedWidth(char* text, size_t begin, size_t length, const TPoint* points, int32_t count,
                       uint32_t* starts) {
    if (std::endian::native != std::endian::little || length != size_t(count) * 10) return false;
    // Whether every coordinate has three digits, and whether the old lines
    // were ten bytes each too, as a drag leaves them, so that their starts
    // stay: one pass without a branch.
    uint32_t wide = 0, moved = 0;
    for (int32_t i = 0; i < count; ++i) {
        wide |= uint32_t(static_cast<uint32_t>(points[i].X) - 100u >= 900u) |
                uint32_t(static_cast<uint32_t>(points[i].Y) - 100u >= 900u);
        moved |= starts[i] ^ static_cast<uint32_t>(begin + size_t(i) * 10);
    }
    if (wide != 0) return false;
    constexpr uint64_t CrLf = '\r' | '\n' << 8;
    char* p = text + begin;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const uint64_t line[2] = {ThreeDigitHead(points[i].X, points[i].Y), CrLf};
        std::memcpy(p + size_t(i) * 10, line, 16);
    }
    FormatPointLine(p + size_t(count - 1) * 10, points[count - 1].X, points[count - 1].Y);
    if (moved != 0)
        for (int32_t i = 0; i < count; ++i) starts[i] = static_cast<uint32_t>(begin + size_t(i) * 10);
    return true;
}

}  // namespace

void TResultList::ReplacePoints(int32_t first, const TPoint* points, int32_t count) {
    if (count == 0) return;
    CheckIndex(first, size_t(m_count));
    CheckIndex(int64_t(first) + count - 1, size_t(m_count));
    if (!m_indexed) Line(first);
    const size_t begin = m_starts[size_t(first)];
    const size_t end = size_t(first) + size_t(count) < m_starts.size() ? m_starts[size_t(first) + size_t(count)]
                                                                         : m_text.size();
    if (ReplaceFixedWidth(m_text.data(), begin, end - begin, points, count, m_starts.data() + first)) return;
    const size_t room = size_t(count) * LongestPointLine + 6;
    if (m_lines.size() < room) m_lines.resize(room);
    const size_t length =
        size_t(FormatPointLines(points, count, m_lines.data(), m_starts.data() + first, begin) - m_lines.data());
    if (length == end - begin) {
        std::memcpy(m_text.data() + begin, m_lines.data(), length);
        return;
    }
    m_text.replace(begin, end - begin, m_lines.data(), length);
    const int64_t shift = int64_t(length) - int64_t(end - begin);
    for (size_t i = size_t(first) + size_t(count); i < m_starts.size(); ++i)
        m_starts[i] = static_cast<uint32_t>(int64_t(m_starts[i]) + shift);
}

std::string_view TResultList::Line(int32_t i) const {
    CheckIndex(i, size_t(m_count));
    if (!m_indexed) {
        m_starts.clear();
        // Every line ends with CR LF, and no line holds a line break.
        for (size_t at = 0; at < m_text.size();) {
            m_starts.push_back(uint32_t(at));
            const size_t end = m_text.find('\n', at);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        m_indexed = true;
    }
    const size_t begin = m_starts[size_t(i)];
    const size_t end = (size_t(i) + 1 < m_starts.size() ? m_starts[size_t(i) + 1] : m_text.size()) - 2;
    return std::string_view(m_text).substr(begin, end - begin);
}

void TResultList::SaveToFile(const std::string& path) { m_save.Save(path, m_text); }

std::string PointsFilePath(const std::string& dir) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    return path += PointsFileName;
}

}  // namespace lumask
