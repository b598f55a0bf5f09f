// SPDX-License-Identifier: MIT
#include "csv.h"

namespace lumask {

// Splits CSV text into fields and turns single fields to and from their quoted form. The scan
// takes one field per turn of its outer loop and stores offsets from the start of `text`, so
// CsvValue must get a `record` that starts at the same byte. No state is kept between calls: after
// Incomplete, `fields` may hold part of the record, and the caller scans again from the record's
// start with more text. AppendCsvField does the reverse of CsvValue.
TCsvScan ScanCsvRecord(std::string_view text, bool atEnd, size_t& length, std::vector<TCsvField>& fields)
{
    fields.clear();
    size_t i = 0;
    for (;;) {
        TCsvField field{i, i, false};
        if (i < text.size() && text[i] == '"') {
            field.Quoted = true;
            for (++i;; ++i) {
                if (i == text.size())
                    return TCsvScan::Incomplete;
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        ++i;
                        continue;
                    }
                    if (i + 1 == text.size() && !atEnd)
                        return TCsvScan::Incomplete;  // a doubled quote may follow
                    break;
                }
            }
            ++i;
            // A CR that is the text's last byte passes here, since its LF may be still to come;
            // the CR branch below settles it.
            if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
                !(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') &&
                !(text[i] == '\r' && i + 1 == text.size())) {
                length = i;
                return TCsvScan::BadQuote;
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\n') {
                if (text[i] == '"') {
                    length = i;
                    return TCsvScan::BadQuote;
                }
                ++i;
            }
        }
        field.End = i;
        // A CR before the LF ends the record, not the field.
        const bool lineEnd = i < text.size() && text[i] == '\n';
        if (lineEnd && field.End > field.Begin && text[field.End - 1] == '\r')
            --field.End;
        // With no LF at the text's end, a last CR is still cut from the field: "a\r" gives the
        // field "a" and, at the end, length 2.
        if (!lineEnd && i == text.size() && !field.Quoted && field.End > field.Begin && text[field.End - 1] == '\r')
            --field.End;
        fields.push_back(field);
        // Reached after a last comma too, so "a," at the end gives two fields, the second empty.
        if (i == text.size()) {
            if (!atEnd)
                return TCsvScan::Incomplete;
            length = i;
            return TCsvScan::Record;
        }
        if (text[i] == '\n') {
            length = i + 1;
            return TCsvScan::Record;
        }
        if (text[i] == '\r') {  // CR LF after a quoted field
            if (i + 1 == text.size() && !atEnd)
                return TCsvScan::Incomplete;
            length = i + 1 < text.size() ? i + 2 : i + 1;
            return TCsvScan::Record;
        }
        ++i;  // the comma
    }
}

std::string CsvValue(std::string_view record, const TCsvField& field)
{
    const std::string_view text = record.substr(field.Begin, field.End - field.Begin);
    if (!field.Quoted)
        return std::string(text);
    std::string value;
    value.reserve(text.size());
    // Starts past the opening quote and stops before the closing one; at a quote it skips its
    // double, so "a""b" gives a"b.
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        value += text[i];
        if (text[i] == '"')
            ++i;
    }
    return value;
}

void AppendCsvField(std::string& out, std::string_view value, bool quoted)
{
    // An empty value without `quoted` adds no bytes.
    if (!quoted && value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        out += c;
        if (c == '"')
            out += '"';
    }
    out += '"';
}

}  // namespace lumask
