// SPDX-License-Identifier: MIT
// CSV (RFC 4180) records as GIS exports write them: fields separated by
// commas, a field in double quotes where it holds a comma, a quote or a
// line break (its quotes doubled), records ended by LF or CR LF.
//
// Plain C++; no toolkit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumask {

// A field's place in its record's text, quotes included where it has them.
struct TCsvField {
    size_t Begin = 0, End = 0;
    bool Quoted = false;
};

enum class TCsvScan { Record, Incomplete, BadQuote };

// Scans the record at the start of `text`: its fields, and `length`, the
// bytes up to and including its line end (LF, or CR LF; the text's end
// where `atEnd` and it has none). Incomplete: the text ends inside the
// record (in quotes, or before its line end while !atEnd). BadQuote: a
// quoted field with text after its closing quote, or a quote inside an
// unquoted field; `length` is then where.
TCsvScan ScanCsvRecord(std::string_view text, bool atEnd, size_t& length, std::vector<TCsvField>& fields);

// The value of a field: its text, or for a quoted one the text between its
// quotes with each doubled quote made one.
std::string CsvValue(std::string_view record, const TCsvField& field);

// Appends `value` as a field: in quotes (its quotes doubled) where
// `quoted` or where it holds a comma, a quote, a CR or an LF.
void AppendCsvField(std::string& out, std::string_view value, bool quoted);

}  // namespace lumask
