// SPDX-License-Identifier: MIT
// The formats of real coordinates: WKT read as doubles, GeoJSON (a
// document or a text sequence) and CSV with a geometry column; each
// record's geometry a TRealGeometry, the text round it passed through.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "csv.h"
#include "formats.h"
#include "geojson.h"
#include "realgeometry.h"
#include "smooth.h"

namespace lumask {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20) || ((a[i] | 0x20) < 'a' && a[i] != b[i])) return false;
    return true;
}

// Line and column (from 1) of each offset of a text, for offsets that come
// in increasing order, in one pass over the text in all.
class TPlaces {
public:
    explicit TPlaces(std::string_view text, int64_t firstLine = 1) : m_text(text), m_line(firstLine) {}
    void At(size_t offset, int64_t& line, int64_t& column) {
        if (offset < m_at) {  // backwards: count again from the start
            m_at = m_lineStart = 0;
            m_line = m_first;
        }
        for (; m_at < offset && m_at < m_text.size(); ++m_at)
            if (m_text[m_at] == '\n') {
                ++m_line;
                m_lineStart = m_at + 1;
            }
        line = m_line;
        column = int64_t(offset - m_lineStart) + 1;
    }

private:
    std::string_view m_text;
    int64_t m_line, m_first = m_line;
    size_t m_at = 0, m_lineStart = 0;
};

// A geometry's WKT or EWKT into a record: its SRID prefix kept in Head.
// False, with the record failed, where it is bad; `column` is that of the
// text's first byte.
bool ReadWktInto(std::string_view text, TRecord& r, int64_t line, int64_t column) {
    const size_t srid = SridPrefix(text);
    r.Head.append(text.substr(0, srid));
    TTextFault fault;
    r.Geometry.Kind = TGeometryKind::Real;
    if (ReadRealWkt(text.substr(srid), r.Geometry.Real, fault)) return true;
    r.Fail(TFault::Text, line, column + int64_t(srid + fault.At), fault.What);
    return false;
}

class TRealWktReader final : public TLineRecordReader {
public:
    TRealWktReader(int32_t input, TRecordSink& sink, int64_t firstLine)
        : TLineRecordReader(MaxWktLineLength, false, firstLine), m_input(input), m_sink(sink) {}

private:
    void ReadLine(const TLine& line) override {
        std::string_view text = line.text;
        while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
        if (line.number == 1 && (SameName(text, "WKT") || text == "\"WKT\"")) return;
        TRecord& r = m_sink.Begin(m_input, line.number);
        if (line.tooLong) {
            r.Fail(TFault::Text, line.number, 0,
                   "line longer than " + std::to_string(MaxWktLineLength) + " bytes: " + QuoteText(text));
        } else if (!text.empty()) {
            // A CSV field of the geometry alone.
            size_t column = line.indent + 1;
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
                text = text.substr(1, text.size() - 2);
                ++column;
            }
            ReadWktInto(text, r, line.number, int64_t(column));
        }
        m_sink.End();
    }

    int32_t m_input;
    TRecordSink& m_sink;
};

class TRealWktFormat final : public TRecordFormat {
public:
    std::unique_ptr<TRecordReader> Reader(int32_t input, TRecordSink& sink, int64_t firstLine) const override {
        return std::make_unique<TRealWktReader>(input, sink, firstLine);
    }
    TCut Cut() const override { return TCut::EveryLine; }
    size_t LongestPending() const override { return MaxWktLineLength + 2; }

    void Write(const TRecord& r, const TGeometry& g, TBytes& out) const override {
        out.Append(r.Head);
        if (g.Kind == TGeometryKind::Real) WriteRealWkt(g.Real, out);
        out.Append(r.Tail);
        out.Append("\n");
    }
    std::string_view Separator() const override { return {}; }
    std::string_view RecordWord() const override { return "record"; }
};

// A feature into a record: Head its text from `from` (the separator's
// blanks before it) to its end, its slots moved to match.
void FeatureInto(std::string_view doc, size_t from, TJsonFeature& f, TRecord& r) {
    r.Head.assign(doc.substr(from, f.End - from));
    r.Slots = f.Slots;
    for (TJsonSlot& slot : r.Slots) {
        slot.Begin += f.Begin - from;
        slot.End += f.Begin - from;
    }
    if (f.Null) return;
    r.Geometry.Kind = TGeometryKind::Real;
    std::swap(r.Geometry.Real, f.Geometry);
}

// Each thread's parser, kept from record to record: it keeps its buffers.
TGeoJsonReader& JsonParser() {
    thread_local TGeoJsonReader reader;
    return reader;
}

// GeoJSON text sequences: one Feature or geometry a line, after RFC 8142's
// record separator or not; blank lines skipped.
class TJsonSeqReader final : public TLineRecordReader {
public:
    TJsonSeqReader(int32_t input, TRecordSink& sink, int64_t firstLine)
        : TLineRecordReader(MaxWktLineLength, false, firstLine), m_input(input), m_sink(sink) {}

private:
    void ReadLine(const TLine& line) override {
        std::string_view text = line.text;
        size_t lead = 0;
        while (lead < text.size() && (text[lead] == '\x1e' || IsBlank(text[lead]))) ++lead;
        if (lead == text.size()) return;
        TRecord& r = m_sink.Begin(m_input, line.number);
        const int64_t column = int64_t(line.indent + lead) + 1;
        if (line.tooLong) {
            r.Fail(TFault::Text, line.number, 0,
                   "line longer than " + std::to_string(MaxWktLineLength) + " bytes: " + QuoteText(text));
            m_sink.End();
            return;
        }
        // simdjson reads a little past the end: the line in a padded copy.
        const std::string_view prefix = text.substr(0, lead);
        m_padded.assign(text.substr(lead));
        m_padded.append(JsonPadding(), '\0');
        const std::string_view doc(m_padded.data(), text.size() - lead);
        TJsonDocument document;
        size_t faultAt = 0;
        std::string fault;
        int features = 0;
        const bool read = JsonParser().Read(
            doc,
            [&](TJsonFeature& f) {
                if (++features > 1) return;
                if (f.Bad) {
                    r.Fail(TFault::Text, line.number, column + int64_t(f.FaultAt), f.Fault);
                    return;
                }
                // The record separator and blanks before the feature, and
                // what follows it, as they came.
                FeatureInto(doc, 0, f, r);
                r.Head.insert(0, prefix);
                for (TJsonSlot& slot : r.Slots) {
                    slot.Begin += prefix.size();
                    slot.End += prefix.size();
                }
                r.Tail.assign(doc.substr(f.End));
            },
            document, faultAt, fault);
        if (!read)
            r.Fail(TFault::Text, line.number, column + int64_t(faultAt), fault);
        else if (document.Collection)
            r.Fail(TFault::Text, line.number, column, "a FeatureCollection in a text sequence, where each line is a Feature");
        m_sink.End();
    }

    int32_t m_input;
    TRecordSink& m_sink;
    std::string m_padded;
};

// A document's bytes, grown by realloc: a large block grows by remapping
// its pages rather than by a copy beside it, so that the document is in
// memory once, not once and a half while it grows.
class TDocumentText {
public:
    TDocumentText() = default;
    TDocumentText(const TDocumentText&) = delete;
    TDocumentText& operator=(const TDocumentText&) = delete;
    ~TDocumentText() { std::free(m_data); }

    void Append(std::string_view text) {
        Reserve(m_size + text.size());
        std::memcpy(m_data + m_size, text.data(), text.size());
        m_size += text.size();
    }
    // The bytes, with `padding` zero bytes after them.
    std::string_view Padded(size_t padding) {
        Reserve(m_size + padding);
        std::memset(m_data + m_size, 0, padding);
        return {m_data, m_size};
    }
    void Release() {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

private:
    void Reserve(size_t size) {
        if (size <= m_capacity) return;
        const size_t capacity = std::max(size, m_capacity + m_capacity / 2 + 4096);
        char* data = static_cast<char*>(std::realloc(m_data, capacity));
        if (!data) throw std::bad_alloc();
        m_data = data;
        m_capacity = capacity;
    }

    char* m_data = nullptr;
    size_t m_size = 0, m_capacity = 0;
};

// A GeoJSON document, held whole: its features are the records, its text
// before the first and after the last two verbatim records round them.
class TJsonDocumentReader final : public TRecordReader {
public:
    TJsonDocumentReader(int32_t input, TRecordSink& sink, int32_t passes)
        : m_input(input), m_sink(sink), m_passes(passes) {}

    void Feed(std::string_view text) override { m_text.Append(text); }

    void Finish() override {
        const std::string_view doc = m_text.Padded(JsonPadding());
        const size_t size = doc.size();
        TPlaces places(doc);
        TJsonDocument document;
        size_t faultAt = 0;
        std::string fault;
        std::string bbox;  // a FeatureCollection's own, once recomputed
        if (HasOwnBbox(doc)) bbox = CollectionBbox(doc);
        bool opened = false;
        int64_t line = 1, column = 1;
        auto open = [&] {
            // The text before the first feature, once the first is met.
            if (opened || !document.Collection) return;
            opened = true;
            Verbatim(Replaced(doc, 0, document.HeadEnd, document, bbox));
        };
        bool first = true;
        const bool read = JsonParser().Read(
            doc,
            [&](TJsonFeature& f) {
                open();
                places.At(f.Bad ? f.FaultAt : f.Begin, line, column);
                TRecord& r = m_sink.Begin(m_input, line);
                if (f.Bad) {
                    r.Fail(TFault::Text, line, column, f.Fault);
                } else {
                    const size_t from = first || !document.Collection ? f.Begin : SeparatorBegin(doc, f.Begin) + 1;
                    FeatureInto(doc, from, f, r);
                    if (!document.Collection) {
                        r.Head.insert(0, doc.substr(0, f.Begin));
                        for (TJsonSlot& slot : r.Slots) {
                            slot.Begin += f.Begin;
                            slot.End += f.Begin;
                        }
                        r.Tail.assign(doc.substr(f.End));
                    }
                }
                first = false;
                m_sink.End();
            },
            document, faultAt, fault);
        if (!read) {
            places.At(faultAt, line, column);
            m_sink.Begin(m_input, line).Fail(TFault::Text, line, column, fault);
            m_sink.End();
            return;
        }
        if (document.Collection) {
            open();
            Verbatim(Replaced(doc, document.TailBegin, size, document, bbox));
        }
        m_text.Release();
    }

private:
    void Verbatim(std::string text) {
        TRecord& r = m_sink.Begin(m_input, 0);
        r.Verbatim = true;
        r.Head = std::move(text);
        m_sink.End();
    }

    // doc[from, to) with the collection's bbox replaced where it lies in it.
    static std::string Replaced(std::string_view doc, size_t from, size_t to, const TJsonDocument& document,
                                const std::string& bbox) {
        const TJsonSlot& b = document.Bbox;
        if (bbox.empty() || !document.HasBbox || b.Begin < from || b.End > to)
            return std::string(doc.substr(from, to - from));
        return std::string(doc.substr(from, b.Begin - from)) + bbox + std::string(doc.substr(b.End, to - b.End));
    }

    // Whether the document is a FeatureCollection with a bbox of its own.
    static bool HasOwnBbox(std::string_view doc) {
        // Cheap where there is none: the member's name is not in the text.
        return doc.find("\"bbox\"") != std::string_view::npos;
    }

    // The bbox over every feature once smoothed: a pass of its own before
    // the features are handed on, as the text before them holds it. ""
    // where it stays as it came (see WriteJsonFeature).
    std::string CollectionBbox(std::string_view doc) {
        TJsonDocument document;
        size_t faultAt = 0;
        std::string fault;
        TRealGeometry smoothed;
        std::vector<double> scratch, low, high, featureLow, featureHigh;
        int dims = 0;
        bool good = true;
        const bool read = JsonParser().Read(
            doc,
            [&](TJsonFeature& f) {
                if (f.Bad || f.Null) {
                    good = good && !f.Bad;
                    return;
                }
                if (PointsAfter(f.Geometry, m_passes) > MaxRecordPoints ||
                    !SmoothReal(f.Geometry, m_passes, smoothed, scratch).empty()) {
                    good = false;
                    return;
                }
                if (!Extent(smoothed, featureLow, featureHigh)) return;
                if (dims == 0) {
                    dims = smoothed.Dims;
                    low = featureLow;
                    high = featureHigh;
                }
                // The bbox's numbers are over the dimensions all share.
                dims = std::min(dims, smoothed.Dims);
                for (int k = 0; k < dims; ++k) {
                    low[size_t(k)] = std::min(low[size_t(k)], featureLow[size_t(k)]);
                    high[size_t(k)] = std::max(high[size_t(k)], featureHigh[size_t(k)]);
                }
            },
            document, faultAt, fault);
        if (!read || !good || !document.Collection || !document.HasBbox || dims == 0) return {};
        // The extent's two corners stand for every point.
        TRealGeometry all;
        all.SetDims(dims >= 3, dims == 4);
        all.Coords.assign(low.begin(), low.begin() + dims);
        all.Coords.insert(all.Coords.end(), high.begin(), high.begin() + dims);
        all.EndPath(TPathKind::Points);
        TJsonSlot slot = document.Bbox;
        slot.Begin = 0;
        slot.End = slot.End - document.Bbox.Begin;
        slot.PathBegin = 0;
        slot.PathEnd = int32_t(all.Paths.size());
        TBytes out;
        WriteJsonFeature(doc.substr(document.Bbox.Begin, document.Bbox.End - document.Bbox.Begin), {&slot, 1}, all,
                         out);
        return std::string(out.View());
    }

    int32_t m_input;
    TRecordSink& m_sink;
    int32_t m_passes;
    TDocumentText m_text;
};

class TGeoJsonFormat final : public TRecordFormat {
public:
    TGeoJsonFormat(bool sequence, int32_t passes) : m_sequence(sequence), m_passes(passes) {}

    std::unique_ptr<TRecordReader> Reader(int32_t input, TRecordSink& sink, int64_t firstLine) const override {
        if (m_sequence) return std::make_unique<TJsonSeqReader>(input, sink, firstLine);
        return std::make_unique<TJsonDocumentReader>(input, sink, m_passes);
    }
    TCut Cut() const override { return m_sequence ? TCut::EveryLine : TCut::None; }
    size_t LongestPending() const override { return MaxWktLineLength + 2; }

    void Write(const TRecord& r, const TGeometry& g, TBytes& out) const override {
        if (g.Kind == TGeometryKind::Real) {
            WriteJsonFeature(r.Head, r.Slots, g.Real, out);
        } else {
            out.Append(r.Head);
        }
        out.Append(r.Tail);
        if (m_sequence) out.Append("\n");
    }
    // Between a FeatureCollection's features; the blanks after it are each
    // feature's own.
    std::string_view Separator() const override { return m_sequence ? std::string_view() : ","; }
    std::string_view RecordWord() const override { return "record"; }

private:
    bool m_sequence;
    int32_t m_passes;
};

// The longest CSV record read: a WKT line's and room for other fields.
constexpr size_t MaxCsvRecord = MaxWktLineLength + (size_t{1} << 20);

class TCsvReader final : public TRecordReader {
public:
    TCsvReader(int32_t input, TRecordSink& sink, int64_t firstLine, const std::string& column)
        : m_input(input), m_sink(sink), m_line(firstLine), m_column(column) {}

    void Feed(std::string_view text) override {
        m_pending.append(text);
        Scan(false);
    }
    void Finish() override { Scan(true); }

private:
    void Scan(bool atEnd) {
        size_t at = 0;
        while (at < m_pending.size()) {
            const std::string_view rest = std::string_view(m_pending).substr(at);
            if (m_skipping) {  // past a record too long or badly quoted: to the next line
                const size_t lf = rest.find('\n');
                if (lf == std::string_view::npos) {
                    at = m_pending.size();
                    break;
                }
                ++m_line;
                at += lf + 1;
                m_skipping = false;
                continue;
            }
            size_t length = 0;
            const TCsvScan scan = ScanCsvRecord(rest, atEnd, length, m_fields);
            if (scan == TCsvScan::Incomplete) {
                if (rest.size() > MaxCsvRecord) {
                    Bad(rest, 0, "record longer than " + std::to_string(MaxCsvRecord) + " bytes");
                    m_skipping = true;
                    m_line += std::count(rest.begin(), rest.end(), '\n');
                    at = m_pending.size();
                }
                break;
            }
            if (scan == TCsvScan::BadQuote) {
                Bad(rest, length, "a quote inside a field not wholly in quotes");
                m_skipping = true;
                m_line += std::count(rest.begin(), rest.begin() + ptrdiff_t(length), '\n');
                at += length;
                continue;
            }
            Record(rest.substr(0, length));
            m_line += std::count(rest.begin(), rest.begin() + ptrdiff_t(length), '\n');
            at += length;
        }
        m_pending.erase(0, at);
    }

    void Bad(std::string_view record, size_t offset, std::string what) {
        TPlaces places(record, m_line);
        int64_t line = 0, column = 0;
        places.At(offset, line, column);
        m_sink.Begin(m_input, m_line).Fail(TFault::Text, line, column, std::move(what));
        m_sink.End();
    }

    void Record(std::string_view record) {
        if (m_header) {
            m_header = false;
            Header(record);
            return;
        }
        if (m_geometry < 0) return;  // told at the header
        TRecord& r = m_sink.Begin(m_input, m_line);
        if (size_t(m_geometry) >= m_fields.size()) {
            r.Fail(TFault::Text, m_line, 0,
                   "a row of " + std::to_string(m_fields.size()) + " fields, without the geometry's column " +
                       std::to_string(m_geometry + 1));
            m_sink.End();
            return;
        }
        const TCsvField& f = m_fields[size_t(m_geometry)];
        const std::string value = CsvValue(record, f);
        if (value.empty()) {
            // NULL: the field as it came.
            r.Head.assign(record.substr(0, f.End));
            r.Tail.assign(record.substr(f.End));
        } else {
            r.Head.assign(record.substr(0, f.Begin));
            r.Head += '"';
            r.Tail = "\"";
            r.Tail.append(record.substr(f.End));
            // Where a fault is: in the value, which lies unchanged in the
            // record where it holds no doubled quote, as WKT does not.
            int64_t line = m_line, column = 0;
            TPlaces places(record, m_line);
            places.At(f.Begin + (f.Quoted ? 1 : 0), line, column);
            if (ReadWktInto(value, r, line, column) == false && r.FaultColumn > 0) {
                places.At(f.Begin + (f.Quoted ? 1 : 0) + size_t(r.FaultColumn - column), line, column);
                r.FaultLine = line;
                r.FaultColumn = column;
            }
        }
        m_sink.End();
    }

    // The header, written as it came once the geometry's column is in it;
    // without that column nothing of the input can be written.
    void Header(std::string_view record) {
        for (int pass = 0; pass < 2 && m_geometry < 0; ++pass)
            for (size_t k = 0; k < m_fields.size() && m_geometry < 0; ++k) {
                const std::string name = CsvValue(record, m_fields[k]);
                if (pass == 0 ? name == m_column : SameName(name, m_column)) m_geometry = int(k);
            }
        if (m_geometry >= 0) {
            TRecord& h = m_sink.Begin(m_input, m_line);
            h.Verbatim = true;
            h.Head.assign(record);
            m_sink.End();
            return;
        }
        std::string_view line = record;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        m_sink.Begin(m_input, m_line)
            .Fail(TFault::Text, m_line, 0,
                  "the header has no column named " + QuoteText(m_column) +
                      " (--geometry-column names another): " + QuoteText(line));
        m_sink.End();
    }

    int32_t m_input;
    TRecordSink& m_sink;
    int64_t m_line;
    std::string m_column;
    std::string m_pending;
    std::vector<TCsvField> m_fields;
    bool m_header = true;
    bool m_skipping = false;
    int m_geometry = -1;
};

class TCsvFormat final : public TRecordFormat {
public:
    explicit TCsvFormat(std::string column) : m_column(std::move(column)) {}

    std::unique_ptr<TRecordReader> Reader(int32_t input, TRecordSink& sink, int64_t firstLine) const override {
        return std::make_unique<TCsvReader>(input, sink, firstLine, m_column);
    }
    // Only the reader knows where a record ends (a line break may stand in
    // quotes) and which field the geometry is: it reads them all.
    TCut Cut() const override { return TCut::None; }
    size_t LongestPending() const override { return MaxCsvRecord; }

    void Write(const TRecord& r, const TGeometry& g, TBytes& out) const override {
        out.Append(r.Head);
        if (g.Kind == TGeometryKind::Real) WriteRealWkt(g.Real, out);
        out.Append(r.Tail);
    }
    std::string_view Separator() const override { return {}; }
    std::string_view RecordWord() const override { return "record"; }

private:
    std::string m_column;
};

}  // namespace

std::unique_ptr<TRecordFormat> RealWktFormat() { return std::make_unique<TRealWktFormat>(); }

std::unique_ptr<TRecordFormat> GeoJsonFormat(bool sequence, int32_t passes) {
    return std::make_unique<TGeoJsonFormat>(sequence, passes);
}

std::unique_ptr<TRecordFormat> CsvFormat(const std::string& column) { return std::make_unique<TCsvFormat>(column); }

}  // namespace lumask
