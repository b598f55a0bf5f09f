// SPDX-License-Identifier: MIT
// The smoothing command's work apart from its arguments and files: corners
// read from text, smoothed by the core exactly as the window's refresh
// smooths them, listed as the points file's lines, and drawn as SVG.
//
// Plain C++ on the core; no toolkit.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lines.h"
#include "types.h"

namespace lumask {

class TResultList;

// The window's pass count at start-up.
inline constexpr int32_t DefaultPasses = 3;

// A corner line longer than this, counted from its first non-blank byte to
// its end without the CR of a CR LF, is refused before it is read whole, so that an input without line breaks
// (a device, a binary file named by mistake) cannot fill the memory. A
// corner needs 24 characters at most; the rest is room for blanks. Comment
// lines and leading blanks are dropped as they come and may be any length.
inline constexpr size_t MaxLineLength = 4096;

// Bad input: what() is "<input>:<line>: <what is wrong>".
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `text` in double quotes for a message: cut to 40 bytes ("..." then
// follows the closing quote), quotes, backslashes and every byte that is
// not printable ASCII escaped, so that binary input prints as one clean line.
std::string QuoteText(std::string_view text);
// Appends `byte` as "\xNN", the form in which messages show a byte that
// does not print.
void AppendHexEscape(std::string& text, unsigned char byte);

enum class TNumberRead { Ok, NotANumber, OutOfRange };

// Reads the whole of `text` as a 32-bit decimal integer: an optional "+" or
// "-" and one or more decimal digits, nothing else (no blanks, no base
// prefix). Digits whose value lies outside the 32-bit signed range give
// OutOfRange, however many there are.
TNumberRead ReadInt32(std::string_view text, int32_t& value);

// Reads corners, one a line: two integers (ReadInt32) separated by blanks,
// or by a comma with optional blanks around it ("x y", "x, y", "x,y").
// Blanks are spaces and tabs; a line may begin and end with blanks and end
// with CR before its LF. Empty and blank lines and lines whose first
// non-blank character is "#" are skipped. Lines are numbered from 1, every
// line counted.
//
// The text may come in pieces of any size: Feed reads the lines that a
// piece completes and keeps the unfinished one; Finish reads that last one.
// The result and the first error do not depend on where the pieces end.
// A line that is not two integers, a coordinate outside the 32-bit range,
// a corner past PointCapacity and a corner line over MaxLineLength throw
// InputError, naming `input` and the line.
class TCornerReader {
public:
    explicit TCornerReader(std::string_view input) : m_input(input) {}

    void Feed(std::string_view text);
    void Finish();

    const std::vector<TPoint>& Corners() const { return m_corners; }
    std::vector<TPoint>& Corners() { return m_corners; }

private:
    void ReadLine(std::string_view line, int64_t number, bool tooLong);
    [[noreturn]] void Fail(std::string_view what, std::string_view text, int64_t line) const;

    std::string m_input;
    std::vector<TPoint> m_corners;
    TLineSplitter m_lines{MaxLineLength, true};
};

// What a corner line holds, as TLineSplitter hands it over (its leading
// blanks and CR removed; tooLong when it was over MaxLineLength).
enum class TCornerLine { Corner, Blank, TooLong, NotTwoIntegers, OutOfRange };
TCornerLine ReadCornerLine(std::string_view line, bool tooLong, TPoint& corner);
// The messages' words for a bad corner line, and for one corner too many.
std::string CornerLineText(TCornerLine what);
std::string TooManyCornersText();

// The corners of a whole text, as TCornerReader reads them.
std::vector<TPoint> ReadCorners(std::string_view text, std::string_view input);

// The window's result for these corners and pass count, through the core's
// own state and steps: Subdivide (pass counts below 1 give the corners
// themselves; passes that would not fit PointCapacity are not run) and
// the refresh's round and list (ListPoint), so `list` holds exactly the
// bytes of the window's points file. With `curve`, the rounded points too.
// Returns the number of passes run (PassesThatFit; 0 below 1 pass).
// Needs 2 to PointCapacity corners. Throws the core's "Integer overflow"
// and "Range check error" for coordinates near the ends of the range.
int32_t SmoothCorners(std::span<const TPoint> corners, int32_t passes, TResultList& list,
                      std::vector<TPoint>* curve = nullptr);

// Margin round the bounding box in the SVG picture, in pixels.
inline constexpr int32_t SvgMargin = 10;

// The picture of every polygon of a run: each ring's corners (blue) and
// curve (red), in input order, in one SVG sized to all of them.
class TSvgPicture {
public:
    // The polygon element of a closed ring, its points eight to a line.
    void AddRing(std::span<const TPoint> points, bool curve);
    // Another picture's rings after this one's.
    void Add(const TSvgPicture& other);
    void Clear();
    // The whole SVG, every line ended by CR LF.
    std::string Text() const;

private:
    std::string m_body;
    int64_t m_minX = INT64_MAX, m_minY = INT64_MAX, m_maxX = INT64_MIN, m_maxY = INT64_MIN;
};

// An SVG picture in the window's pixel coordinates (y downwards): the
// corners' closed polygon in blue (pen width 1) under the closed curve in
// red (width 2) on white, the view box that of both with SvgMargin round
// it, its width and height in pixels the same as the view box's, so one
// unit is one pixel. Its lines are ended by CR LF, as the points file's.
std::string DrawSvg(std::span<const TPoint> corners, std::span<const TPoint> curve);

}  // namespace lumask
