// SPDX-License-Identifier: MIT
#include "command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "lines.h"
#include "pipeline.h"
#include "safesave.h"
#include "svg.h"

namespace lumask {

namespace {

// Reads the command line, runs the polygons through RunPipeline and puts the points and the
// picture where the options say. SmoothCommand calls Run and turns the failures it catches into
// one line on standard error and an exit code. Run reads and checks the options, then picks one of
// three sinks for the points: TStdout writes them as they come, TStaged adds them to a save
// committed at the end, and THeld keeps a single polygon's points in memory until the picture is
// staged. A sink tells its own failed write and returns false, while the other steps throw. The
// order of checking, staging, writing and committing in Run is what keeps named files unchanged
// when a step fails.
constexpr char Usage[] =
    "usage: lumask-smooth [-p N | --passes N] [-o FILE | --output FILE] [--svg FILE] [INPUT]\n"
    "       lumask-smooth [OPTION]... [--blocks] [--format FMT] [--arithmetic A]\n"
    "                     [--geometry-column NAME] [--skip-bad] [--shared-edges]\n"
    "                     [-j N] [INPUT]...\n"
    "\n"
    "Smooths closed polygons by corner cutting, exactly as the lumask2 window\n"
    "does, and writes each curve's points as the window writes its points file:\n"
    "one \"x, y\" line per point, ended by CR LF.\n"
    "\n"
    "  INPUT              one corner per line, two integers \"x y\" or \"x, y\"\n"
    "                     (an optional + or - and decimal digits); blank lines\n"
    "                     and lines starting with # are skipped; standard input\n"
    "                     when absent or -. Several inputs are several polygons,\n"
    "                     read in order\n"
    "  -p, --passes N     passes (default 3); below 1 gives the corners\n"
    "                     themselves; passes that would make more than 65536\n"
    "                     points are not run\n"
    "  -o, --output FILE  write to FILE, replacing it whole, not to standard output\n"
    "      --svg FILE     also draw the corners (blue) and the curves (red) as SVG,\n"
    "                     every polygon of the run in one picture\n"
    "      --blocks       one or more blank lines end a polygon: an input is a\n"
    "                     stream of polygons\n"
    "      --format FMT   text (the default, above); wkt: one POLYGON or\n"
    "                     MULTIPOLYGON a line, integer coordinates in the 32-bit\n"
    "                     range, each ring smoothed as a closed polygon; written\n"
    "                     back as the same geometries, one a line ended by LF;\n"
    "                     geojson: a FeatureCollection, a Feature or a geometry;\n"
    "                     geojsonseq: one Feature or geometry a line; csv: rows\n"
    "                     with a header, the geometry a column of WKT. Every\n"
    "                     member, field and line but the coordinates is written\n"
    "                     as it came\n"
    "      --arithmetic A grid (the default for text and wkt): the window's, on\n"
    "                     32-bit integers; double (the only one for geojson,\n"
    "                     geojsonseq and csv, and wkt's choice): real coordinates,\n"
    "                     smoothed to the last bit as PostGIS's\n"
    "                     ST_ChaikinSmoothing smooths them, any geometry type:\n"
    "                     polygons' rings closed, lines (LINESTRING,\n"
    "                     MULTILINESTRING) with their end points kept,\n"
    "                     collections member by member, points as they are, z\n"
    "                     and m smoothed with x and y; empty lines, fields and\n"
    "                     null geometries stay empty, so rows stay aligned; an\n"
    "                     EWKT SRID is kept\n"
    "      --geometry-column NAME\n"
    "                     csv: the header name of the geometry's column (WKT)\n"
    "      --skip-bad     tell each bad polygon on standard error, write the others\n"
    "      --shared-edges smooth the run's polygons together as a coverage: each\n"
    "                     boundary two polygons share is smoothed once, for both,\n"
    "                     its ends where three meet kept, so no gap or overlap\n"
    "                     opens between them; a ring that shares nothing is\n"
    "                     smoothed as without it. Holds the whole run in memory\n"
    "                     and writes once all is read; input that is not a\n"
    "                     coverage (overlaps, boundaries that cross or meet\n"
    "                     without a shared corner) is refused, naming the polygons\n"
    "  -j, --jobs N       smooth on N threads (default: every processor there is);\n"
    "                     the output is the same whatever N is\n"
    "  -h, --help         show this help\n"
    "      --version      show the version\n"
    "\n"
    "Several polygons give a block of lines each, in input order, blocks\n"
    "separated by one empty line (CR LF); one polygon gives its lines alone.\n"
    "The output starts before the input ends. The first bad polygon (a bad\n"
    "line, fewer than two corners, a smoothing that fails) ends the run, named\n"
    "by its input, line and number, with exit status 2.\n"
    "\n"
    "Limits: a corner line holds 4096 bytes at most, a WKT or GeoJSON text\n"
    "sequence line 16 MiB (16777216 bytes), a CSV record 17 MiB, a ring of the\n"
    "grid 65536 corners, and a polygon or geometry 4194304 points once smoothed\n"
    "(its rings' and lines' points after the passes, known before it is\n"
    "smoothed); one beyond them is a bad polygon. A FeatureCollection is held\n"
    "whole.\n"
    "\n"
    "-o and --svg may not name the same file, nor --svg the standard output.\n"
    "\n"
    "Exit status: 0 done; 1 a polygon skipped (--skip-bad), a write failed,\n"
    "memory ran out, or one polygon without --blocks had fewer than two\n"
    "corners or overflowed;\n"
    "2 bad arguments, input or polygon; 128 + N ended by signal N. On failure\n"
    "no named file is changed, but for a FIFO, a device or another file that\n"
    "is written in place.\n"
    "\n"
    "Examples:\n"
    "  printf '100 150\\n250 150\\n100 300\\n' | lumask-smooth -p 1 --svg t.svg\n"
    "  psql -At -c 'select ST_AsText(geom) from t' | lumask-smooth --format wkt\n";

// LUMASK_VERSION has to be a string literal from the build, since it is joined to its neighbours
// by literal concatenation.
constexpr char Version[] = "lumask-smooth " LUMASK_VERSION "\n";

// A failure that ends the command, with its exit code and message.
struct TFailure {
    // One of the exit codes in command.h, returned by SmoothCommand as it is.
    int code;
    // Holds neither the program's name nor a line end, as Say adds both.
    std::string message;
};

// Filled by ReadOptions. After --help or --version it holds just what was read up to there, with
// no check of how the options fit together, so Run looks at those two flags first.
struct TOptions {
    int32_t passes = DefaultPasses;
    std::vector<std::string> inputs;  // "-": standard input; none: "-"
    std::string output;  // empty: standard output
    std::string svg;     // empty: no picture
    TFormat format = TFormat::Text;
    // Kept as text so that "not given" differs from "grid": GeoJSON and CSV refuse an explicit
    // grid but run without the option.
    std::string arithmetic;  // empty: the format's own
    std::string geometryColumn = "WKT";
    // Tells a given name from the default one, so that "--geometry-column WKT" outside csv is
    // refused although it changes nothing.
    bool columnGiven = false;
    bool blocks = false;
    bool skipBad = false;
    bool sharedEdges = false;
    int32_t jobs = 0;  // 0: the processors this process may run on
    bool help = false;
    bool version = false;
};

// One polygon from one input, as the command has always read it.
bool OnePolygon(const TOptions& o) {
    // Decides p.single in Run and with it the sink. The inputs already hold the default "-", so a
    // run without INPUT counts as one input.
    return o.inputs.size() == 1 && o.format == TFormat::Text && !o.blocks && !o.skipBad;
}

// Options come as "-p N", "-pN", "--passes N" or "--passes=N"; "--" ends
// them and "-" alone is standard input. --help and --version act at once.
TOptions ReadOptions(int argc, char** argv) {
    // An option given twice keeps its last value, while inputs add up in the order given.
    TOptions o;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A lone "-" and an empty argument are too short to be options and become inputs. After
        // "--" everything is an input, so "-- -p" reads a file named "-p", and so is a second
        // "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            o.inputs.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Arguments after this one are not looked at, so a mistake there goes untold; one before
        // it has already thrown.
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            return o;
        }
        if (arg == "--version") {
            o.version = true;
            return o;
        }

        // The name and the value are views into argv. "--passes=3" and "-p3" both split into a
        // name and "3"; "-p 3" leaves the value unset, to be taken from the next argument below.
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (arg.starts_with("--")) {
            // The first "=" splits, so "--output=a=b" names the file "a=b". "--svg=" gives a value
            // that is present but empty: it does not take the next argument, and is refused below.
            if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                value = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2) {
            // A short option has no "=" form: "-o=x" names the file "=x".
            name = arg.substr(0, 2);
            value = arg.substr(2);
        }
        if (name == "--blocks" || name == "--skip-bad" || name == "--shared-edges") {
            // Tests that a value is present, not what it holds, so "--blocks=" is refused too.
            if (value) throw TFailure{ExitBadUsage, "option " + std::string(name) + " takes no value"};
            (name == "--blocks" ? o.blocks : name == "--skip-bad" ? o.skipBad : o.sharedEdges) = true;
            continue;
        }
        // Stays null for the options that do not name a file, which the branches below tell apart
        // by name.
        std::string* file = nullptr;
        // The name is checked before a value is fetched, so an unknown last argument is told as
        // unknown, not as lacking a value.
        if (name == "-o" || name == "--output")
            file = &o.output;
        else if (name == "--svg")
            file = &o.svg;
        else if (name != "-p" && name != "--passes" && name != "-j" && name != "--jobs" && name != "--format" &&
                 name != "--arithmetic" && name != "--geometry-column")
            throw TFailure{ExitBadUsage, "unknown option " + QuoteText(arg) + " (see --help)"};
        if (!value) {
            if (i + 1 == argc) throw TFailure{ExitBadUsage, "option " + std::string(name) + " needs a value"};
            // The next argument is taken whatever it looks like, so "-p -1" gives -1 passes. The
            // increment keeps the loop from reading it again as an argument of its own.
            value = argv[++i];
        }
        if (file) {
            // An empty name must not get through: in TOptions it means standard output, or no
            // picture.
            if (value->empty()) throw TFailure{ExitBadUsage, "option " + std::string(name) + " needs a file name"};
            *file = *value;
        } else if (name == "--format") {
            // Names match exactly, case included. A format added here also needs its place in the
            // checks after the loop and in Run's choice of p.real.
            constexpr std::pair<std::string_view, TFormat> formats[] = {
                {"text", TFormat::Text},       {"wkt", TFormat::Wkt}, {"geojson", TFormat::GeoJson},
                {"geojsonseq", TFormat::GeoJsonSeq}, {"csv", TFormat::Csv}};
            const auto* f = std::find_if(std::begin(formats), std::end(formats),
                                         [&](const auto& format) { return format.first == *value; });
            if (f == std::end(formats))
                throw TFailure{ExitBadUsage, "the format is text, wkt, geojson, geojsonseq or csv, not " +
                                                 QuoteText(*value)};
            o.format = f->second;
        } else if (name == "--arithmetic") {
            // Just the spelling is checked here; whether it suits the format waits until all
            // options are read, as --format may come later.
            if (*value != "grid" && *value != "double")
                throw TFailure{ExitBadUsage, "the arithmetic is grid or double, not " + QuoteText(*value)};
            o.arithmetic = *value;
        } else if (name == "--geometry-column") {
            if (value->empty()) throw TFailure{ExitBadUsage, "option --geometry-column needs a column name"};
            o.geometryColumn = *value;
            o.columnGiven = true;
        } else if (name == "-j" || name == "--jobs") {
            // The number must have been read before its range is tested, hence the order. Refusing
            // 0 leaves it free to mean that no count was given.
            if (ReadInt32(*value, o.jobs) != TNumberRead::Ok || o.jobs < 1 || o.jobs > MaxJobs)
                throw TFailure{ExitBadUsage, "the job count is not a number from 1 to " + std::to_string(MaxJobs) +
                                                 ": " + QuoteText(*value)};
        } else if (ReadInt32(*value, o.passes) != TNumberRead::Ok) {
            // The branch for whatever name is left, which the check above limits to -p and
            // --passes; another option with a value needs its own branch before this one. Negative
            // counts are accepted.
            throw TFailure{ExitBadUsage, "the pass count is not a 32-bit integer: " + QuoteText(*value)};
        }
    }
    // Done before OnePolygon counts the inputs, so that reading standard input by default is the
    // same as naming "-".
    if (o.inputs.empty()) o.inputs.emplace_back("-");
    // The checks from here on compare options with each other, and stand after the loop so that
    // the order of the options does not matter.
    const bool real = o.format == TFormat::GeoJson || o.format == TFormat::GeoJsonSeq || o.format == TFormat::Csv;
    if (o.arithmetic == "grid" && real)
        throw TFailure{ExitBadUsage, "--arithmetic grid is for the text and wkt formats; GeoJSON and CSV have real "
                                     "coordinates"};
    if (o.arithmetic == "double" && o.format == TFormat::Text)
        throw TFailure{ExitBadUsage, "--arithmetic double is for the wkt, geojson, geojsonseq and csv formats"};
    if (o.columnGiven && o.format != TFormat::Csv)
        throw TFailure{ExitBadUsage, "--geometry-column is for the csv format"};
    return o;
}

// For messages alone: the pipeline gets the input itself, "-" included, beside this name.
std::string InputName(const std::string& input) { return input == "-" ? "<stdin>" : input; }

// Throws on failure, for output that Run writes itself; TStdout reports the failure and returns
// false instead, as the pipeline expects of a sink.
void WriteToStdout(std::string_view bytes) {
    if (const int err = WriteAll(STDOUT_FILENO, bytes))
        throw TFailure{ExitFailed, "standard output: " + SystemErrorText(err)};
}

// One line on standard error. The message's control bytes are escaped as
// QuoteText escapes them, so that a name holding a line break (an input or
// a file name) cannot make it two; other bytes stay, so that a UTF-8 name
// reads as it is.
void Say(std::string_view message) {
    std::string line = "lumask-smooth: ";
    for (const char c : message) {
        // Where char is signed, the bytes of a UTF-8 name would be negative, fall below 0x20 and
        // be escaped; the cast prevents that.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            AppendHexEscape(line, u);
        else
            line += c;
    }
    // Added after the loop, so that the message's own line end is the one control byte left
    // unescaped.
    line += '\n';
    (void)WriteAll(STDERR_FILENO, line);  // nowhere left to report a failure; the exit code still tells
}

// A picture written over the points would leave only the picture: refused
// before anything is written. A device such as /dev/null may take both.
void CheckDistinctOutputs(const TOptions& o) {
    if (o.svg.empty()) return;
    struct stat svg, out;
    if (o.output.empty()) {
        // Standard output has no name to compare, so the open descriptor's device and inode are:
        // this catches "--svg t.svg > t.svg". A picture file that does not exist yet fails stat
        // and cannot be the same file. The order matters, as each struct is read after the call
        // that fills it.
        if (::stat(o.svg.c_str(), &svg) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && svg.st_dev == out.st_dev &&
            svg.st_ino == out.st_ino && !S_ISCHR(svg.st_mode))
            throw TFailure{ExitBadUsage, "--svg " + QuoteText(o.svg) + " is the standard output, where the points go"};
        return;
    }
    // Paths taken for the same file are let through just when stat shows a character device; if
    // stat fails, as for a file not there yet, they are refused.
    if (SameFileTarget(o.output, o.svg) && !(::stat(o.svg.c_str(), &svg) == 0 && S_ISCHR(svg.st_mode)))
        throw TFailure{ExitBadUsage, "-o " + QuoteText(o.output) + " and --svg " + QuoteText(o.svg) +
                                         " name the same file"};
}

// A failed save as the command tells it: a failed write names its file and
// the system's reason, as standard output's does.
std::string FileErrorText(const FileError& e) {
    // The pointer form of the cast gives null for other file errors, which then tell their own
    // text.
    if (const auto* write = dynamic_cast<const StreamWriteError*>(&e))
        return write->Path() + ": " + SystemErrorText(write->Error());
    return e.what();
}

// Standard output, written as the polygons come.
class TStdout final : public TPipelineOutput {
public:
    bool Write(std::string_view bytes) override {
        // What earlier calls wrote has already gone out and stays there, unlike the points of the
        // other two sinks.
        if (const int err = WriteAll(STDOUT_FILENO, bytes)) {
            Say("standard output: " + SystemErrorText(err));
            return false;
        }
        return true;
    }
    // The qualification is needed: a plain Say would find this member and call itself without end.
    void Say(std::string_view message) override { lumask::Say(message); }
};

// The -o file, staged as the polygons come and committed when the run
// has gone through: memory holds a batch at a time, not the whole output.
class TStaged final : public TPipelineOutput {
public:
    // The save begins as the sink is made, before the pipeline reads any input, so an exception
    // from Begin ends the run early.
    explicit TStaged(const std::string& path) { m_save.Begin(path); }
    bool Write(std::string_view bytes) override {
        try {
            m_save.Append(bytes);
            return true;
        } catch (const FileError& e) {
            // The error is told here because the pipeline sees just the false. Exceptions other
            // than FileError pass through to SmoothCommand.
            Say(FileErrorText(e));
            return false;
        }
    }
    void Say(std::string_view message) override { lumask::Say(message); }
    // Lent to Run for the commit. Without one, the staged points go when this object does.
    TSafeSave& Save() { return m_save; }

private:
    TSafeSave m_save;
};

// One polygon's points, held until the run has gone through: then the
// picture is staged, and the points written or staged after it, so that a
// picture that cannot be written leaves the points unwritten too, and an
// input that fails opens no output file. The run's one piece of output is
// taken as it is, not copied.
class THeld final : public TPipelineOutput {
public:
    bool Write(std::string_view bytes) override {
        m_bytes.Append(bytes);
        return true;
    }
    bool Take(TBytes& bytes, size_t from) override {
        // Something is held already, so the new piece is copied on behind it.
        if (m_bytes.Size() > m_from) return Write(bytes.View(from));
        // The first piece is swapped in, and the caller gets the empty buffer back. The output
        // starts at `from`: of 100 bytes taken with from 8, Bytes() gives the last 92.
        std::swap(m_bytes, bytes);
        m_from = from;
        return true;
    }
    void Say(std::string_view message) override { lumask::Say(message); }
    std::string_view Bytes() const { return m_bytes.View(m_from); }

private:
    TBytes m_bytes;
    // Bytes before this offset came along with the swapped buffer and are not output.
    size_t m_from = 0;
};

int Run(int argc, char** argv) {
    const TOptions o = ReadOptions(argc, argv);
    if (o.help) {
        WriteToStdout(Usage);
        return ExitDone;
    }
    if (o.version) {
        WriteToStdout(Version);
        return ExitDone;
    }
    // Comes before any sink is made, since making TStaged already begins the -o file's save.
    CheckDistinctOutputs(o);

    TPipelineOptions p;
    p.passes = o.passes;
    p.format = o.format;
    // Text gives false, wkt gives true with "double" alone, and the other formats give true,
    // ReadOptions having refused grid for them.
    p.real = o.format != TFormat::Text && (o.format != TFormat::Wkt || o.arithmetic == "double");
    p.geometryColumn = o.geometryColumn;
    p.blocks = o.blocks;
    p.skipBad = o.skipBad;
    p.sharedEdges = o.sharedEdges;
    p.single = OnePolygon(o);
    p.jobs = o.jobs > 0 ? o.jobs : ProcessorCount();
    p.picture = !o.svg.empty();
    std::vector<std::string> names;
    for (const std::string& input : o.inputs) names.push_back(InputName(input));

    TStdout out;
    THeld held;
    std::optional<TStaged> staged;
    // A single polygon with -o is not staged here but after the run, from the held bytes.
    if (!p.single && !o.output.empty()) staged.emplace(o.output);
    // The casts give the branches a common type, as THeld, TStaged and TStdout do not convert to
    // one another.
    TPipelineOutput& sink = p.single ? static_cast<TPipelineOutput&>(held)
                            : staged ? static_cast<TPipelineOutput&>(*staged)
                                     : out;
    TSvgPicture picture;
    const TPipelineResult result = RunPipeline(p, o.inputs, names, sink, &picture);
    // Nothing has been committed yet: held points are dropped unwritten and a staged file goes
    // with its save.
    if (!result.complete) return result.code;

    // Both files are staged before either changes, then committed together,
    // so that a failure of either leaves both as they were; a stage not
    // committed goes with its save.
    const std::string svg = o.svg.empty() ? std::string() : picture.Text();
    TSafeSave pointsSave, pictureSave;
    // Staged before the points are written or staged below, so that a picture that fails here
    // leaves both undone.
    if (!o.svg.empty()) pictureSave.Stage(o.svg, svg);
    if (p.single && o.output.empty()) {
        // Standard output cannot be staged or taken back, so it is written between the picture's
        // stage and its commit. If this throws, pictureSave is destroyed uncommitted and the old
        // picture stays.
        WriteToStdout(held.Bytes());
        pictureSave.Commit();
        return result.code;
    }
    if (p.single) pointsSave.Stage(o.output, held.Bytes());
    // Either save may have had nothing staged: pointsSave when several polygons went to standard
    // output, pictureSave without --svg.
    TSafeSave::CommitTogether(staged ? staged->Save() : pointsSave, pictureSave);
    // The pipeline's code and not ExitDone, so that status 1 for skipped polygons outlasts the
    // commit.
    return result.code;
}

}  // namespace

// An exception unwinds Run first, so its uncommitted saves are gone by the time the message is
// told. TFailure brings its own exit code, while the other kinds caught here give ExitFailed; any
// further kind passes to the caller.
int SmoothCommand(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const TFailure& f) {
        Say(f.message);
        return f.code;
    } catch (const FileError& e) {
        Say(FileErrorText(e));
        return ExitFailed;
    } catch (const CoreError& e) {
        Say(e.what());
        return ExitFailed;
    } catch (const std::bad_alloc&) {
        Say("out of memory");
        return ExitFailed;
    }
}

}  // namespace lumask
