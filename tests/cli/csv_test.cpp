// SPDX-License-Identifier: MIT
// CSV records: fields found with their quotes, records across line breaks
// inside quotes, both line ends, the cases a stream cut anywhere meets, and
// fields written back so that they read as they were.
#include "csv.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "table.h"

using namespace lumask;

namespace {

// The record's fields' values joined by "|", its length, or what the scan
// said instead.
std::string Scan(std::string_view text, bool atEnd) {
    // Set by the scan: the record's length with its line end, or the offset of the offending
    // quote.
    size_t length = 0;
    std::vector<TCsvField> fields;
    switch (ScanCsvRecord(text, atEnd, length, fields)) {
        case TCsvScan::Incomplete: return "incomplete";
        case TCsvScan::BadQuote: return "bad quote at " + std::to_string(length);
        case TCsvScan::Record: break;
    }
    std::string out;
    // The "(q)" mark tells a quoted field from a plain one of the same value, and the closing "|"
    // makes empty fields countable: ",,\n" gives "|||3".
    for (const TCsvField& f : fields) out += CsvValue(text, f) + (f.Quoted ? "(q)|" : "|");
    return out + std::to_string(length);
}

}  // namespace

TEST(CsvRecords, Scan) {
    // Columns are the text, whether it is all there is, what Scan returns and the case guarded.
    // Lengths are in bytes: the row with "Rí" comes to 40 because its í takes two in UTF-8.
    const TTable<const char*, bool, const char*, const char*> rows = {
        {"a,b,c\nd", false, "a|b|c|6", "plain fields, LF"},
        {"a,b\r\nd", false, "a|b|5", "CR LF ends the record, the CR not in the field"},
        {"\"POLYGON((0 0,1 0,1 1,0 0))\",7,\"Rí\"\"o\"\n", false, "POLYGON((0 0,1 0,1 1,0 0))(q)|7|Rí\"o(q)|40",
         "quoted fields, a doubled quote"},
        {"\"two\nlines\",x\r\n", false, "two\nlines(q)|x|15", "a line break inside quotes"},
        {"\"a\"\r\n", false, "a(q)|5", "CR LF after a quoted field"},
        {",,\n", false, "|||3", "empty fields"},
        {"a,b", true, "a|b|3", "the last record without a line end"},
        {"a,b", false, "incomplete", "more may come"},
        {"\"a\nb", true, "incomplete", "the text ends inside quotes"},
        {"\"a\"", false, "incomplete", "a doubled quote may come"},
        {"\"a\"\r", false, "incomplete", "its LF may come"},
        {"\"a\"b,c\n", false, "bad quote at 3", "text after a closing quote"},
        {"a\"b\n", false, "bad quote at 1", "a quote inside an unquoted field"},
    };
    for (const auto& [text, atEnd, expected, guards] : rows) EXPECT_EQ(Scan(text, atEnd), expected) << guards;
}

TEST(CsvRecords, FieldsReadBackAsWritten) {
    // The flag asks for quotes even where the value needs none, as in the second row. A comma, a
    // quote or a line break brings them without it.
    const TTable<const char*, bool, const char*> rows = {
        {"POINT(1 2)", false, "POINT(1 2)"},
        {"POINT(1 2)", true, "\"POINT(1 2)\""},
        {"POLYGON((0 0,1 0))", false, "\"POLYGON((0 0,1 0))\""},
        {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
        {"a\nb", false, "\"a\nb\""},
        {"", false, ""},
    };
    for (const auto& [value, quoted, expected] : rows) {
        std::string out;
        AppendCsvField(out, value, quoted);
        EXPECT_EQ(out, expected);
        size_t length = 0;
        std::vector<TCsvField> fields;
        // The line end is added only for the scan. It comes last, so the fields found keep their
        // places in out, which CsvValue reads below. A failed scan stops the test here, before
        // fields[0] is used.
        ASSERT_EQ(ScanCsvRecord(out + "\n", true, length, fields), TCsvScan::Record);
        EXPECT_EQ(CsvValue(out, fields[0]), value);
    }
}
