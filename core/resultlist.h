// SPDX-License-Identifier: MIT
// The result list: the curve's points as "x, y" text lines, and the points
// file they are saved to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "pointtext.h"
#include "safesave.h"
#include "types.h"

namespace lumask {

inline constexpr std::string_view PointsFileName = "zzzLumask.txt";

// An ordered list of lines kept as one CR LF separated text, so that saving
// is a single write and clearing keeps the storage for the next refresh.
// Lines are formatted straight into that text, not formed apart and copied.
class TResultList {
public:
    TResultList() = default;
    TResultList(const TResultList&) = delete;
    TResultList& operator=(const TResultList&) = delete;

    void Clear();
    // Appends the line "%d, %d".
    void AppendPoint(int32_t x, int32_t y) {
        m_text.SetEnd(FormatPointLine(m_text.Reserve(LongestPointLine + 6), x, y));
        ++m_count;
        m_indexed = false;
    }
    // Makes the lines those of `points`, one "%d, %d" line each, with the
    // storage for any later ReplacePoints of as many points.
    void AssignPoints(const TPoint* points, int32_t count);
    // Replaces lines first .. first+count-1 (all present) with the lines of
    // `points`; the other lines stay as they are.
    void ReplacePoints(int32_t first, const TPoint* points, int32_t count);

    int32_t Count() const { return m_count; }
    std::string_view Line(int32_t i) const;
    // Every line followed by CR LF: exactly the bytes of the saved file.
    std::string_view Text() const { return m_text.View(); }

    // Saves Text() to the file at `path` (TSafeSave::Save).
    void SaveToFile(const std::string& path);

private:
    TBytes m_text;
    int32_t m_count = 0;
    // Where each line starts, found when a line is first asked for: the
    // refresh only appends and saves, and need not write them.
    mutable std::vector<uint32_t> m_starts;
    mutable bool m_indexed = true;
    // Where ReplacePoints forms the new lines; kept for the next.
    std::vector<char> m_lines;
    TSafeSave m_save;
};

// dir joined with PointsFileName.
std::string PointsFilePath(const std::string& dir);

}  // namespace lumask
