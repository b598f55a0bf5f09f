// SPDX-License-Identifier: MIT
// The result list: the curve's points as "x, y" text lines, and the points
// file they are saved to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "safesave.h"
#include "types.h"

namespace lumask {

inline constexpr std::string_view PointsFileName = "zzzLumask.txt";

// An ordered list of lines kept as one CR LF separated text, so that saving
// is a single write and clearing keeps the storage for the next refresh.
class TResultList {
public:
    TResultList() = default;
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

    // Saves Text() to the file at `path` (TSafeSave::Save).
    void SaveToFile(const std::string& path);

private:
    std::string m_text;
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
