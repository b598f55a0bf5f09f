// SPDX-License-Identifier: MIT
// The real lumask-smooth program against its outputs as recorded: for a
// table of inputs, good and bad, each run three ways (to standard output,
// with a picture beside it, and to -o's file with a picture), every byte of
// standard output, standard error, the two files and the exit code must be
// what recorded_outputs.txt holds.
//
// The rows were recorded from the program as it stood before the one
// pipeline (commit 951d1ea), so they pin what a run gave then, above all a
// run of one polygon, which must keep its bytes and exit codes. A row added
// later is recorded with LUMASK_RECORD_OUTPUTS=1, which appends the rows the
// file lacks and leaves the others as they are; a recorded row is never
// recorded again to make a change pass.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "files.h"

using namespace lumask;

namespace {

// The name is the first half of the row's key in the recorded file, so it must be unique in the
// table, and a row renamed counts as one not recorded. The arguments follow those of the form the
// row is run in.
struct TRow {
    std::string name;
    std::vector<std::string> args;
    std::string input;  // standard input
};

std::string Times(const std::string& s, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += s;
    return text;
}

// Corner lines round a circle: `corners` of them, radius r about (cx, cy).
std::string Circle(int corners, double r, int cx = 0, int cy = 0) {
    std::string text;
    // The corners start at angle 0 and go once round, the last one step short of the first. lround
    // makes whole numbers of them, since the corner lines take integers only.
    for (int k = 0; k < corners; ++k) {
        const double a = 2 * M_PI * k / corners;
        text += std::to_string(cx + std::lround(r * std::cos(a))) + " " + std::to_string(cy + std::lround(r * std::sin(a))) + "\n";
    }
    return text;
}

// Each shape ends with its line end, so a single "\n" between two of them makes the blank line
// that parts polygons under --blocks.
const std::string Frame = "100 150\n500 150\n500 450\n100 450\n";
const std::string Triangle = "100 150\n250 150\n100 300\n";
const std::string Square = "0 0\n40 0\n40 40\n0 40\n";

// The files every run finds in its directory beside out.txt and out.svg.
void WriteFixtureFiles(const std::filesystem::path& dir) {
    WriteWholeFile(dir / "frame.txt", Frame);
    // The last line has no line end on purpose, and the commas, the comment and the blank line are
    // all in this one file.
    WriteWholeFile(dir / "crlf.txt", "# from elsewhere\r\n100, 150\r\n500, 150\r\n\r\n500, 450\r\n100, 450");
    WriteWholeFile(dir / "triangle.txt", Triangle);
    WriteWholeFile(dir / "square.txt", Square);
    // Triangle already ends its last line, so the "\n" added here is an empty line and not just a
    // line end.
    WriteWholeFile(dir / "both.txt", Triangle + "\n" + Square);
    WriteWholeFile(dir / "bad.txt", "1 2\n3 4\nfive 6\n");
    WriteWholeFile(dir / "one.txt", "# one corner\n7 8\n");
    // The first ring of the MULTIPOLYGON is left open and its second is closed, so both ways of
    // writing a ring are read from a file.
    WriteWholeFile(dir / "shapes.wkt", "POLYGON((0 0,40 0,40 40,0 40,0 0))\n"
                                       "MULTIPOLYGON(((0 0,40 0,40 40,0 40)),((100 150,250 150,100 300,100 150)))\n");
    // The row that names a directory as its input needs this one. It is part of what each run
    // finds, so it belongs in the recorded list of names too.
    std::filesystem::create_directory(dir / "folder");
}

// The table is built once, on the first call, and later calls return the same one. The order of
// its rows decides only the order in which new blocks are appended, as lookups go by key.
const std::vector<TRow>& Rows() {
    const std::string notTwo = "1 2\n";
    // Several rows sit right at a limit. 8192 corners doubled three times are 65,536 points, the
    // capacity. "1", 4094 blanks and "2" make a line of 4096 bytes, the longest allowed, and 4095
    // blanks make it one too long. The rows with several jobs are held to fixed bytes like the
    // others, so the output must not depend on which job ends first.
    static const std::vector<TRow> rows = {
        // One polygon, good.
        {"the frame at the default passes", {}, Frame},
        {"the frame from -", {"-"}, Frame},
        {"a file with a comment, CR LF, a blank line and no last line end", {"crlf.txt"}, ""},
        {"a file after --", {"--", "frame.txt"}, ""},
        {"0 passes", {"-p", "0"}, Frame},
        {"a negative pass count", {"-p", "-2"}, Frame},
        {"1 pass, -p1", {"-p1"}, Triangle},
        {"--passes=10", {"--passes=10"}, Frame},
        {"14 passes, the capacity", {"--passes", "14"}, Frame},
        {"15 passes: one not run", {"-p", "15"}, Frame},
        {"the largest pass count", {"-p", "2147483647"}, Triangle},
        {"two corners", {"-p", "5"}, "100 150\n200 150\n"},
        {"a repeated corner", {"-p", "1"}, "100 100\n100 100\n200 100\n"},
        {"negative coordinates", {"-p", "4"}, "-100 -150\n250 150\n-100 300\n"},
        {"far apart, to the 30-bit range", {"-p", "6"}, "-1000000000 7\n1000000000 -3\n999999999 1000000000\n"},
        {"the ends of the 32-bit range at 0 passes", {"-p", "0"}, "-2147483648 2147483647\n2147483647 -2147483648\n"},
        {"every line form: commas, tabs, signs, zeros, blanks",
         {"-p", "2"},
         " \t7\t8 \t\r\n  9 ,\t10\t\n1, 2\r\n3,4\n+5 -0\n007 -0012\n\n  \r\n\t# indented\n#\n"},
        {"leading blanks and a comment past the line length", {"-p", "1"},
         std::string(5000, ' ') + "1 2\n#" + std::string(10000, 'c') + "\n30 40\n"},
        {"a corner line of the longest length", {"-p", "1"}, "1" + std::string(4094, ' ') + "2\r\n30 40\n"},
        {"8192 corners: 65,536 points at 3 passes", {}, Circle(8192, 20000)},
        {"a full corner buffer fits no pass", {"-p", "1"}, "# header\n" + Times("3 4\n", 65536)},
        {"65 corners at 10 passes", {"-p", "10"}, Circle(65, 140, 300, 300)},

        // One polygon, bad.
        {"a word", {}, "1 2\nfoo bar\n3 4\n"},
        {"a bad line with trailing blanks", {}, "1 2\nfoo bar  \t\n"},
        {"three numbers", {}, "100 150\n100 150 7\n"},
        {"a decimal point", {}, notTwo + "1.5 2\n"},
        {"a lone CR and bytes past ASCII", {}, notTwo + "1\r2\n\"a\\\" \xC3\xA9\n"},
        {"a long bad line, quoted cut", {}, notTwo + std::string(60, 'a') + "\n"},
        {"a coordinate past the range", {}, "1 2\n3 2147483648\n"},
        {"far past the range, with a plus sign", {}, "+99999999999999999999999 1\n"},
        {"one corner too many", {}, "# header\n" + Times("3 4\n", 65537)},
        {"a line too long", {}, notTwo + std::string(5000, '9')},
        {"a line too long with its CR", {}, "1" + std::string(4095, ' ') + "2\r\n"},
        {"an input without line breaks", {}, std::string(100000, '\0')},
        {"a bad line, then a line too long", {}, "x\n" + std::string(5000, '9') + "\n"},
        {"no corners", {}, ""},
        {"only comments and blank lines", {}, "# nothing\n\n  \n"},
        {"one corner", {"one.txt"}, ""},
        {"an overflow", {}, "2147483647 0\n2147483647 0\n"},
        {"an overflow at 0 passes is none", {"-p", "0"}, "2147483647 0\n2147483647 0\n"},
        {"a missing file", {"missing.txt"}, ""},
        {"a directory", {"folder"}, ""},
        {"a name with control bytes", {"two\nlines\x1F.txt"}, ""},
        {"an unknown option", {"-x"}, Frame},
        {"a pass count that is no number", {"-p", "three"}, Frame},
        {"a pass count past the range", {"-p", "2147483648"}, Frame},
        {"an option without its value", {"--passes"}, Frame},
        {"an empty file name", {"--output="}, Frame},
        {"a format that is not there", {"--format", "shp"}, Frame},
        {"a job count of 0", {"-j", "0"}, Frame},
        {"a value for --blocks", {"--blocks=1"}, Frame},

        // Many polygons a run.
        {"blocks, one polygon", {"--blocks"}, "\n\n" + Frame + "\n\n\n"},
        {"blocks, two polygons, one job", {"--blocks", "-j", "1"}, Triangle + " \t\n\t\n" + Square},
        {"blocks, two polygons, four jobs", {"--blocks", "-j", "4"}, Triangle + "\r\n\r\n" + Square},
        {"blocks, no polygon", {"--blocks"}, "\n# none\n\n"},
        {"blocks from two files and a comment in a block", {"--blocks", "-p", "1", "both.txt", "-"},
         "100 150\n# note\n250 150\n100 300\n\n" + Square},
        {"two inputs, a polygon each", {"triangle.txt", "square.txt"}, ""},
        {"two inputs, the second bad", {"triangle.txt", "bad.txt", "square.txt"}, ""},
        {"two inputs, the second missing", {"--skip-bad", "triangle.txt", "missing.txt", "square.txt"}, ""},
        {"one input with --skip-bad, fewer than two corners", {"--skip-bad", "one.txt"}, ""},
        {"one input with --skip-bad, an overflow", {"--skip-bad"}, "2147483647 0\n2147483647 0\n"},
        {"blocks, a bad polygon ends the run", {"--blocks", "-j", "1"},
         Triangle + "\n100 150\n\n" + Square + "\n1 2\n3 x\n4 5\n\n" + Triangle},
        {"blocks, bad polygons skipped, one job", {"--blocks", "--skip-bad", "-j", "1"},
         Triangle + "\n100 150\n\n" + Square + "\n1 2\n3 x\n4 5\n\n2147483647 0\n2147483647 0\n\n" + Triangle},
        {"blocks, bad polygons skipped, three jobs", {"--blocks", "--skip-bad", "-j", "3"},
         Triangle + "\n100 150\n\n" + Square + "\n1 2\n3 x\n4 5\n\n2147483647 0\n2147483647 0\n\n" + Triangle},
        {"blocks, passes cut at the capacity", {"--blocks", "-p", "15"}, Triangle + "\n" + Frame},
        {"wkt from a file", {"--format", "wkt", "shapes.wkt"}, ""},
        {"wkt, holes, case, blanks, a CSV header and quotes", {"--format=wkt", "-p", "2"},
         "WKT\n\n  polygon ( ( 0 0 , 40 0,40 40 ,0 40 ) , (10 10,20 10,20 20,10 20,10 10))  \n"
         "\"Polygon((100 150,250 150,100 300))\"\r\n"},
        {"wkt, a bad geometry ends the run", {"--format", "wkt", "-j", "2"},
         "POLYGON((0 0,40 0,40 40))\nPOLYGON((0 0,1.5 0,1 1))\nPOLYGON((0 0,40 0,40 40))\n"},
        {"wkt, bad geometries skipped", {"--format", "wkt", "--skip-bad"},
         "POLYGON((0 0,40 0,40 40))\nPOINT(1 2)\n  POLYGON EMPTY\nPOLYGON((5 5,5 5))\nPOLYGON((0 0,1 0,1 1)\n"
         "POLYGON((2147483647 0,2147483647 0,0 0))\nPOLYGON((0 0 7,1 0,1 1))\nMULTIPOLYGON(((0 0,4 0,4 4)),((9 9,12 9,12 12)))\n"},
        {"wkt, passes cut at the capacity", {"--format", "wkt", "-p", "16"}, "POLYGON((0 0,40 0,40 40,0 40))\n"},
    };
    return rows;
}

// The three ways each row runs, as the options put before its own.
struct TForm {
    const char* name;
    std::vector<std::string> args;
};
const TForm Forms[] = {
    {"to standard output", {}},
    {"to standard output with a picture", {"--svg", "out.svg"}},
    {"to a file with a picture", {"-o", "out.txt", "--svg", "out.svg"}},
};

// What a run left: its outputs as recorded_outputs.txt gives them.
struct TOutputs {
    // All fields are text in the form the file holds, the exit code in decimal and the four
    // outputs as Quoted gives them, so a row read back and a fresh run compare directly.
    std::string exit, out, err, file, picture, entries;
    // The default comparison takes in every member, so one output that differs fails the whole
    // row.
    friend bool operator==(const TOutputs&, const TOutputs&) = default;
};

// Longer outputs are recorded as their length and FNV-1a hash.
constexpr size_t LongestRecorded = 4096;

std::string Quoted(const std::string& bytes) {
    // The limit is on the raw bytes, before escaping; an output of exactly 4096 is still written
    // out in full. The digest has no quotes round it and no backslash in it, so it can't be taken
    // for a quoted output and Broken leaves it as it is.
    if (bytes.size() > LongestRecorded) {
        uint64_t h = 14695981039346656037u;
        // The bytes are taken unsigned: a negative char would be widened with ones and change the
        // upper bits of the hash. The product wraps at 64 bits, as the hash expects.
        for (const unsigned char c : bytes) h = (h ^ c) * 1099511628211u;
        char digest[64];
        std::snprintf(digest, sizeof digest, "%zu bytes, fnv1a %016llx", bytes.size(), static_cast<unsigned long long>(h));
        return digest;
    }
    std::string q = "\"";
    for (const char ch : bytes) {
        // Unsigned again, so that bytes past ASCII land above 0x7F in the tests below and are
        // written as hex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            q += '\\';
            q += ch;
        } else if (c == '\n') {
            q += "\\n";
        } else if (c == '\r') {
            q += "\\r";
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the backslash, the x, two digits and the closing zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            q += hex;
        } else {
            q += ch;
        }
    }
    return q + "\"";
}

// A quoted value as the file holds it: a continuation line after each
// escaped LF but the last.
std::string Broken(const std::string& value) {
    std::string r;
    for (size_t i = 0; i < value.size(); ++i) {
        r += value[i];
        // A backslash is copied together with the character after it. Otherwise an escaped
        // backslash followed by a plain n would look like an escaped LF and be broken in the wrong
        // place.
        if (value[i] != '\\' || i + 1 == value.size()) continue;
        r += value[++i];
        // At the n of the last LF only the closing quote follows, so i + 2 equals the size and no
        // break is made. The value "a\nb\n" becomes "a\n" and, on a line of its own after four
        // blanks, "b\n".
        if (value[i] == 'n' && i + 2 < value.size()) r += "\"\n    \"";
    }
    return r;
}

// ReadRecorded takes this form apart again, so the names at the line starts must stay the same in
// both. The empty line at the end is skipped there.
std::string Block(const std::string& key, const TOutputs& o) {
    return "case " + key + "\nexit " + o.exit + "\nstdout " + Broken(o.out) + "\nstderr " + Broken(o.err) +
           "\nout.txt " + Broken(o.file) + "\nout.svg " + Broken(o.picture) + "\nfiles " + o.entries + "\n\n";
}

// The file's rows by key; a quoted value's continuation lines (starting
// with blanks) joined to it.
std::map<std::string, TOutputs> ReadRecorded(const std::string& path) {
    // A file that can't be opened gives no lines and so an empty map, and every row then counts as
    // not recorded.
    std::ifstream in(path);
    std::map<std::string, TOutputs> rows;
    std::string line, key;
    // Points into a row of the map, at the value read last. Nodes of a std::map stay where they
    // are when others are added, so the pointer holds from line to line.
    std::string* field = nullptr;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == ' ') {
            const std::string piece = line.substr(line.find_first_not_of(' '));
            if (field && !field->empty() && piece.size() >= 2) {
                // The closing quote so far and the opening quote of the piece both go, which
                // undoes the break: "a\n" and "b" join to "a\nb".
                field->pop_back();
                *field += piece.substr(1);
            }
            continue;
        }
        const size_t space = line.find(' ');
        // Only the first blank splits the line, so keys and quoted values keep the blanks they
        // hold.
        const std::string name = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        if (name == "case") {
            key = value;
            // A key that comes twice starts afresh, so the later block counts.
            rows[key] = {};
            field = nullptr;
            continue;
        }
        TOutputs& o = rows[key];
        // Any name not listed falls to the entries, which is how the "files" line gets there.
        field = name == "exit" ? &o.exit : name == "stdout" ? &o.out : name == "stderr" ? &o.err
              : name == "out.txt" ? &o.file : name == "out.svg" ? &o.picture : &o.entries;
        *field = value;
    }
    return rows;
}

}  // namespace

TEST_F(Command, OutputsAsRecorded) {
    const std::string path = LUMASK_RECORDED_OUTPUTS;
    const std::map<std::string, TOutputs> recorded = ReadRecorded(path);
    // The variable only has to be set; its value is not looked at.
    const bool record = std::getenv("LUMASK_RECORD_OUTPUTS") != nullptr;
    std::string added;
    for (const TRow& row : Rows())
        for (const TForm& form : Forms) {
            const std::string key = row.name + " | " + form.name;
            // Every run starts from an empty directory, so a file left by the run before can't
            // show up in this one's list of names.
            std::filesystem::remove_all(m_dir.path());
            std::filesystem::create_directory(m_dir.path());
            WriteFixtureFiles(m_dir.path());
            // Known contents in both outputs beforehand: a run that leaves a file alone, fails
            // before writing it or replaces it only in part gives different bytes for each.
            Write("out.txt", "previous points\r\n");
            Write("out.svg", "previous picture");
            // The form's options go first because a row may hold "--", after which they would be
            // read as file names.
            std::vector<std::string> args = form.args;
            args.insert(args.end(), row.args.begin(), row.args.end());
            const TResult got = Run(args, row.input);
            std::string entries;
            // The names catch what the outputs don't show, such as a temporary file left beside
            // them.
            for (const std::string& e : DirEntries(m_dir.path())) entries += (entries.empty() ? "" : " ") + e;
            const TOutputs outputs{std::to_string(got.exit), Quoted(got.out), Quoted(got.err), Quoted(Read("out.txt")),
                                   Quoted(Read("out.svg")), entries};
            const auto it = recorded.find(key);
            // With recording on, a missing row is kept for the end, and rows already in the file
            // are still compared and can still fail.
            if (it == recorded.end()) {
                if (record)
                    added += Block(key, outputs);
                else
                    ADD_FAILURE() << "not recorded (LUMASK_RECORD_OUTPUTS=1 adds it):\n" << Block(key, outputs);
                continue;
            }
            EXPECT_TRUE(outputs == it->second) << "recorded:\n" << Block(key, it->second) << "now:\n" << Block(key, outputs);
        }
    // Written once, after all runs, and the file is not opened when there is nothing to add. The
    // new rows are first compared on the next run, as the recorded ones were read before the loop.
    if (!added.empty()) std::ofstream(path, std::ios::app) << added;
}
