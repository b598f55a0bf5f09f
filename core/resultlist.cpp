// SPDX-License-Identifier: MIT
#include "resultlist.h"

#include <bit>
#include <cstring>

#include "checked.h"
#include "pointtext.h"

namespace lumask {

void TResultList::Clear() {
    m_text.Truncate(0);
    m_count = 0;
    m_indexed = false;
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
    // Room for the longest lines, so that no ReplacePoints has to grow it.
    const size_t room = size_t(count) * LongestPointLine + 6;
    m_text.Truncate(0);
    m_starts.resize(size_t(count));
    char* const text = m_text.Reserve(room);
    m_text.SetEnd(FormatPointLines(points, count, text, m_starts.data(), 0));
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
                                                                         : m_text.Size();
    if (ReplaceFixedWidth(m_text.Data(), begin, end - begin, points, count, m_starts.data() + first)) return;
    const size_t room = size_t(count) * LongestPointLine + 6;
    if (m_lines.size() < room) m_lines.resize(room);
    const size_t length =
        size_t(FormatPointLines(points, count, m_lines.data(), m_starts.data() + first, begin) - m_lines.data());
    m_text.Replace(begin, end - begin, {m_lines.data(), length});
    if (length == end - begin) return;
    const int64_t shift = int64_t(length) - int64_t(end - begin);
    for (size_t i = size_t(first) + size_t(count); i < m_starts.size(); ++i)
        m_starts[i] = static_cast<uint32_t>(int64_t(m_starts[i]) + shift);
}

std::string_view TResultList::Line(int32_t i) const {
    CheckIndex(i, size_t(m_count));
    if (!m_indexed) {
        m_starts.clear();
        // Every line ends with CR LF, and no line holds a line break.
        const std::string_view text = m_text.View();
        for (size_t at = 0; at < text.size();) {
            m_starts.push_back(uint32_t(at));
            const size_t end = text.find('\n', at);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        m_indexed = true;
    }
    const size_t begin = m_starts[size_t(i)];
    const size_t end = (size_t(i) + 1 < m_starts.size() ? m_starts[size_t(i) + 1] : m_text.Size()) - 2;
    return m_text.View().substr(begin, end - begin);
}

void TResultList::SaveToFile(const std::string& path) { m_save.Save(path, m_text.View()); }

std::string PointsFilePath(const std::string& dir) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    return path += PointsFileName;
}

}  // namespace lumask
