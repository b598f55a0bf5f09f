// SPDX-License-Identifier: MIT
// The command's own format: corner lines in, the window's "x, y" lines out.
#include <string>

#include "formats.h"
#include "pointtext.h"
#include "polygon.h"

namespace lumask {

namespace {

enum class TCornerLine { Corner, TooLong, NotTwoIntegers, OutOfRange };

// What a corner line that is not blank holds.
TCornerLine ReadCornerLine(const TLine& line, TPoint& p) {
    if (line.tooLong) return TCornerLine::TooLong;
    std::string_view text = line.text;
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // The first number ends at a blank or a comma; the separator is blanks,
    // or one comma with blanks on either side; the second number is the
    // rest, which ReadInt32 refuses if it holds anything but the number (or
    // nothing, when the line holds one).
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != ',') ++end;
    size_t at = end;
    while (at < text.size() && IsBlank(text[at])) ++at;
    if (at < text.size() && text[at] == ',')
        for (++at; at < text.size() && IsBlank(text[at]);) ++at;
    const TNumberRead x = ReadInt32(text.substr(0, end), p.X);
    const TNumberRead y = ReadInt32(text.substr(at), p.Y);
    if (x == TNumberRead::NotANumber || y == TNumberRead::NotANumber) return TCornerLine::NotTwoIntegers;
    if (x == TNumberRead::OutOfRange || y == TNumberRead::OutOfRange) return TCornerLine::OutOfRange;
    return TCornerLine::Corner;
}

std::string CornerLineText(TCornerLine what) {
    switch (what) {
        case TCornerLine::TooLong: return "line longer than " + std::to_string(MaxLineLength) + " bytes";
        case TCornerLine::NotTwoIntegers: return "not two integers \"x y\" or \"x, y\"";
        case TCornerLine::OutOfRange: return "coordinate outside the 32-bit range";
        case TCornerLine::Corner: break;
    }
    return {};
}

class TTextReader final : public TLineRecordReader {
public:
    TTextReader(int32_t input, bool blocks, TRecordSink& sink, int64_t firstLine)
        : TLineRecordReader(MaxLineLength, true, firstLine), m_input(input), m_blocks(blocks), m_sink(sink) {}

private:
    void ReadLine(const TLine& line) override {
        if (line.Blank()) {
            if (m_blocks && m_open) EndPolygon();
            return;
        }
        if (!m_open) Begin(line.number);
        TRecord& r = m_sink.Current();
        if (r.Bad()) return;
        TPoint p;
        const TCornerLine what = ReadCornerLine(line, p);
        if (what != TCornerLine::Corner)
            r.Fail(TFault::Text, line.number, 0, CornerLineText(what) + ": " + QuoteText(line.text));
        else if (r.Geometry.Points.size() == static_cast<size_t>(PointCapacity))
            r.Fail(TFault::Text, line.number, 0, "more than " + std::to_string(PointCapacity) + " corners");
        else
            r.Geometry.Points.push_back(p);
    }

    void EndInput() override {
        // Without blocks an input is a polygon, even one without corners.
        if (!m_blocks && !m_open) Begin(0);
        if (m_open) EndPolygon();
    }

    void Begin(int64_t line) {
        m_sink.Begin(m_input, line).Geometry.Kind = TGeometryKind::Corners;
        m_open = true;
    }

    void EndPolygon() {
        TRecord& r = m_sink.Current();
        const size_t n = r.Geometry.Points.size();
        if (n < 2) r.Fail(TFault::Corners, r.Line, 0, "fewer than two corners (" + std::to_string(n) + ")");
        r.Geometry.EndPath();
        m_open = false;
        m_sink.End();
    }

    int32_t m_input;
    bool m_blocks;
    TRecordSink& m_sink;
    bool m_open = false;  // a polygon is being read
};

class TTextFormat final : public TRecordFormat {
public:
    explicit TTextFormat(bool blocks) : m_blocks(blocks) {}

    std::unique_ptr<TRecordReader> Reader(int32_t input, TRecordSink& sink, int64_t firstLine) const override {
        return std::make_unique<TTextReader>(input, m_blocks, sink, firstLine);
    }
    TCut Cut() const override { return m_blocks ? TCut::BlankLine : TCut::None; }
    // A block may hold many comment lines: some megabytes are kept before
    // it is read as it comes.
    size_t LongestPending() const override { return size_t{4} << 20; }
    // A block of more lines than a polygon may have corners is most likely
    // one to refuse: read now, its refusal ends the run at once, however
    // long its producer goes on.
    int64_t LongestPendingLines() const override { return PointCapacity; }

    void Write(const TRecord&, const TGeometry& smoothed, TBytes& out) const override {
        const size_t n = smoothed.Points.size();
        out.SetEnd(FormatPointRun(smoothed.Points.data(), n, out.Reserve(n * LongestPointLine + 6), PointLineForm));
    }
    std::string_view Separator() const override { return "\r\n"; }

private:
    bool m_blocks;
};

}  // namespace

std::unique_ptr<TRecordFormat> TextFormat(bool blocks) { return std::make_unique<TTextFormat>(blocks); }

std::unique_ptr<TRecordFormat> MakeFormat(TFormat format, bool blocks, bool real, int32_t passes,
                                          const std::string& geometryColumn) {
    switch (format) {
        case TFormat::Wkt: return real ? RealWktFormat() : WktFormat();
        case TFormat::GeoJson: return GeoJsonFormat(false, passes);
        case TFormat::GeoJsonSeq: return GeoJsonFormat(true, passes);
        case TFormat::Csv: return CsvFormat(geometryColumn);
        case TFormat::Text: break;
    }
    return TextFormat(blocks);
}

}  // namespace lumask
