// SPDX-License-Identifier: MIT
#include "pipeline.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "bytes.h"
#include "checked.h"
#include "command.h"
#include "coverage_run.h"
#include "linebreaks.h"
#include "polygon.h"
#include "records.h"
#include "safesave.h"
#include "svg.h"

namespace lumask {

int32_t ProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::clamp(CPU_COUNT(&set), 1, int(MaxJobs));
    return int32_t(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(MaxJobs)));
}

namespace {

// A batch is cut at this many polygons or output points, whichever comes
// first: enough to make the hand-over's cost small, few enough that the
// batches in flight (two a worker) hold a few hundred kilobytes each.
constexpr size_t BatchRecords = 512;
constexpr int64_t BatchPoints = 8192;
// Reads of this size: a file is read in few calls, a pipe as it comes.
constexpr size_t ReadSize = size_t{1} << 18;

// The input bytes of a piece that workers read: at some ten bytes a
// corner, about twice BatchPoints output points, so that a piece's output
// stays near a batch of records'.
size_t PieceBytes(int32_t passes) { return std::max<size_t>(64, size_t{1} << 17 >> std::clamp(passes, 0, 17)); }

// A message of a batch, told when the batch is written: the polygon's
// number in the run is known only then, from the batches before it.
struct TMessage {
    std::string where;   // input, line and column
    int64_t number = 0;  // the polygon's number in its batch, from 1; 0: none
    std::string what;    // from ": " on
};

// Polygons read on the reader's thread (records), or a piece of an input
// of whole records, to be read by the worker that smooths them (text).
struct TBatch {
    std::vector<TRecord> records;  // the first `count` are complete
    size_t count = 0;
    int64_t points = 0;  // the output points they will make
    TBytes text;
    int32_t input = 0;
    int64_t firstLine = 1;  // the text's first line in its input
    // What ends the run after the records: an input that cannot be read.
    std::string fatal;

    // Holds nothing again; its storage stays for the next.
    void Empty() {
        count = 0;
        points = 0;
        text.Truncate(0);
        fatal.clear();
    }
};

// A batch's results, for the writer.
struct TBatchDone {
    // The output; starting with the format's separator, which the run's
    // first record goes without.
    TBytes text;
    std::vector<TMessage> messages;
    TSvgPicture picture;
    // Good records of a coverage, numbered in the batch, for the writer
    // to gather in order.
    std::vector<TRecord> gathered;
    int64_t records = 0;   // polygons read, good or bad
    int64_t polygons = 0;  // written
    int64_t skipped = 0;
    bool verbatim = false;  // text of the output's own, not a record
    bool stop = false;
    int code = 0;
};

// What each worker keeps between polygons.
struct TWorkBuffers {
    explicit TWorkBuffers(int32_t passes) : smoother(passes) {}
    TGridSmoother smoother;
    TGeometry smoothed;
    std::vector<double> scratch;  // the real smoothing's passes between
    TRecord record;  // the one read from a batch's text
};

// A batch's records smoothed and written, on any thread.
class TSmoother {
public:
    TSmoother(const TPipelineOptions& options, const TRecordFormat& format, std::span<const std::string> names)
        : m_o(options), m_format(format), m_names(names) {}

    void Process(TBatch& batch, TBatchDone& done, TWorkBuffers& buffers) const {
        done.text.Truncate(0);
        done.messages.clear();
        done.picture.Clear();
        done.gathered.clear();
        done.records = done.polygons = done.skipped = 0;
        done.verbatim = false;
        done.stop = false;
        done.code = 0;
        done.text.Append(m_format.Separator());
        if (batch.text.Size() > 0) {
            TTextSink sink(*this, done, buffers);
            const std::unique_ptr<TRecordReader> reader = m_format.Reader(batch.input, sink, batch.firstLine);
            reader->Feed(batch.text.View());
            reader->Finish();
        }
        for (size_t i = 0; i < batch.count && !done.stop; ++i) Handle(batch.records[i], done, buffers);
        if (!batch.fatal.empty() && !done.stop) {
            done.messages.push_back({batch.fatal, 0, {}});
            done.stop = true;
            done.code = ExitBadUsage;
        }
    }

private:
    // The records that a worker reads from a batch's text, each handled as
    // it ends, in one record's storage.
    class TTextSink final : public TRecordSink {
    public:
        TTextSink(const TSmoother& smoother, TBatchDone& done, TWorkBuffers& buffers)
            : m_smoother(smoother), m_done(done), m_buffers(buffers) {}
        TRecord& Begin(int32_t input, int64_t line) override {
            m_buffers.record.Clear();
            m_buffers.record.Input = input;
            m_buffers.record.Line = line;
            return m_buffers.record;
        }
        TRecord& Current() override { return m_buffers.record; }
        void End() override {
            if (!m_done.stop) m_smoother.Handle(m_buffers.record, m_done, m_buffers);
        }

    private:
        const TSmoother& m_smoother;
        TBatchDone& m_done;
        TWorkBuffers& m_buffers;
    };

    // Smooths a record, or tells it bad; a bad one stops the batch unless
    // bad ones are skipped.
    void Handle(TRecord& r, TBatchDone& done, TWorkBuffers& buffers) const {
        if (r.Verbatim && m_o.sharedEdges) {
            // In its place among a coverage's records, written with them.
            done.gathered.push_back(std::move(r));
            return;
        }
        if (r.Verbatim) {
            // Not a record: no separator before it, no number.
            done.text.Append(r.Head);
            done.verbatim = true;
            return;
        }
        r.Number = ++done.records;
        if (!r.Bad()) m_o.sharedEdges ? Gather(r, done, buffers) : Smooth(r, done, buffers);
        if (!r.Bad()) return;
        done.messages.push_back(Told(r));
        if (!m_o.skipBad) {
            done.stop = true;
            done.code = m_o.single && r.Fault != TFault::Text ? ExitFailed : ExitBadUsage;
            return;
        }
        ++done.skipped;
    }

    // A bad record's message: in a run of polygons its input, line (and
    // column) and number in the run; a single polygon's as the command has
    // always told it.
    TMessage Told(const TRecord& r) const {
        if (m_o.single && r.Fault == TFault::Corners)
            return {m_names[size_t(r.Input)], 0, ": " + r.Error + "; nothing written"};
        if (m_o.single && r.Fault == TFault::Arithmetic) return {{}, 0, r.Error};
        const std::string where = Where(r, r.FaultLine, r.FaultColumn);
        if (m_o.single) return {where, 0, ": " + r.Error};
        return {where, r.Number, (m_o.skipBad ? " skipped: " : ": ") + r.Error};
    }

    std::string Where(const TRecord& r, int64_t line, int64_t column) const {
        std::string w = m_names[size_t(r.Input)];
        if (line > 0) w += ":" + std::to_string(line);
        if (column > 0) w += ":" + std::to_string(column);
        return w;
    }

    // Refuses a record that would grow past MaxRecordPoints: known from
    // its rings' sizes before any memory is taken for it.
    bool FitsSmoothed(TRecord& r, const TWorkBuffers& b) const {
        const int64_t points = b.smoother.Points(r.Geometry);
        if (points <= MaxRecordPoints) return true;
        r.Fail(TFault::Text, r.Line, 0,
               "more than " + std::to_string(MaxRecordPoints) + " points once smoothed (" + std::to_string(points) +
                   " at " + std::to_string(m_o.passes) + " passes)");
        return false;
    }

    // A coverage's record is smoothed once all are read.
    void Gather(TRecord& r, TBatchDone& done, TWorkBuffers& b) const {
        if (!FitsSmoothed(r, b)) return;
        TCoverageRun::Admit(r);
        if (!r.Bad()) done.gathered.push_back(std::move(r));
    }

    void Smooth(TRecord& r, TBatchDone& done, TWorkBuffers& b) const {
        if (!FitsSmoothed(r, b)) return;
        int32_t fewest = m_o.passes;
        if (r.Geometry.Kind == TGeometryKind::Real) {
            b.smoothed.Clear();
            b.smoothed.Kind = TGeometryKind::Real;
            std::string error = SmoothReal(r.Geometry.Real, m_o.passes, b.smoothed.Real, b.scratch);
            if (!error.empty()) {
                r.Fail(TFault::Arithmetic, r.Line, 0, std::move(error));
                return;
            }
        } else {
            try {
                fewest = b.smoother.Smooth(r.Geometry, b.smoothed);
            } catch (const CoreError& e) {
                r.Fail(TFault::Arithmetic, r.Line, 0, e.what());
                return;
            }
        }
        if (done.polygons > 0) done.text.Append(m_format.Separator());
        m_format.Write(r, b.smoothed, done.text);
        if (m_o.passes >= 1 && fewest < m_o.passes) {
            std::string what = "ran " + std::to_string(fewest) + " of " + std::to_string(m_o.passes) +
                               " passes: more would exceed " + std::to_string(PointCapacity) + " points";
            done.messages.push_back(m_o.single ? TMessage{{}, 0, std::move(what)}
                                               : TMessage{Where(r, r.Line, 0), r.Number, ": " + std::move(what)});
        }
        if (m_o.picture && r.Geometry.Kind == TGeometryKind::Real) {
            const TRealGeometry& in = r.Geometry.Real;
            const TRealGeometry& out = b.smoothed.Real;
            for (size_t p = 0; p < in.Paths.size(); ++p)
                if (in.Paths[p].Kind != TPathKind::Points) {
                    const bool ring = in.Paths[p].Kind == TPathKind::Ring;
                    done.picture.AddRealPath(in.Path(p), in.Dims, ring, false);
                    done.picture.AddRealPath(out.Path(p), out.Dims, ring, true);
                }
        }
        if (m_o.picture)
            for (size_t ring = 0; ring < r.Geometry.Paths(); ++ring) {
                done.picture.AddRing(r.Geometry.Path(ring), false);
                done.picture.AddRing(b.smoothed.Path(ring), true);
            }
        ++done.polygons;
    }

    const TPipelineOptions& m_o;
    const TRecordFormat& m_format;
    std::span<const std::string> m_names;
};

// The run: the reader on the calling thread fills batches; with more than
// one job, workers smooth them, and whichever worker finishes the next
// batch in input order writes it and every finished one after it. The
// batches in flight are bounded, so the reader waits for slow writes.
//
// The first batch is smoothed on the reader's thread, and so is the last
// where no worker has started; each batch handed on after them starts one
// worker more, up to the job count. One polygon, or an input of a batch or
// two, runs on one thread, as starting threads would cost more than they
// could save; a large input has them all within its first batches, whatever
// else the machine is running.
class TPipeline final : public TRecordSink {
public:
    TPipeline(const TPipelineOptions& options, std::span<const std::string> names, TPipelineOutput& out,
              TSvgPicture* picture)
        : m_o(options),
          m_format(MakeFormat(options.format, options.blocks, options.real, options.passes, options.geometryColumn)),
          m_smoother(options, *m_format, names),
          m_out(out),
          m_picture(picture),
          m_buffers(options.passes) {
        if (m_o.sharedEdges) m_coverage = TCoverageRun::Make(m_o, *m_format, names);
        if (m_o.jobs > 1) {
            m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            // Two batches a worker: while one worker is held up on the
            // oldest (preempted on a busy machine), the others smooth on
            // instead of waiting for it to be written; 10 to 25 % faster
            // under load than one and two more, for some 2.5 MB.
            m_slots.resize(size_t(m_o.jobs) * 2);
        }
    }

    ~TPipeline() {
        Close();
        if (m_stopFd >= 0) ::close(m_stopFd);
    }

    TRecord& Begin(int32_t input, int64_t line) override {
        if (m_current.count == m_current.records.size()) m_current.records.emplace_back();
        TRecord& r = m_current.records[m_current.count];
        r.Clear();
        r.Input = input;
        r.Line = line;
        m_open = true;
        return r;
    }

    TRecord& Current() override { return m_current.records[m_current.count]; }

    void End() override {
        m_open = false;
        // Past the end of the run's input: what follows in the piece is not read.
        if (m_readEnded) return;
        const TRecord& r = m_current.records[m_current.count++];
        m_current.points += m_buffers.smoother.Points(r.Geometry);
        if (r.Bad() && !m_o.skipBad) m_readEnds = true;
        if (m_readEnds || m_current.count >= BatchRecords || m_current.points >= BatchPoints) Flush();
    }

    // What a read completed goes on at once: a slow producer's polygons
    // come out as they come in. A bad record that ends the run ends it
    // here, though its end is not read yet: the rest of it cannot change
    // what is told, and the input may be a pipe left open or endless.
    // `last`: the run's input has ended.
    void Fed(bool last) {
        if (m_open && !m_o.skipBad && Current().Bad()) End();
        Flush(last);
    }

    // Hands the complete records on; an open one stays to be completed.
    // The run's first batch, and its last where no worker has started, are
    // smoothed here: no other batch is in flight then.
    void Flush(bool last = false) {
        if (m_readEnded || (m_current.count == 0 && m_current.text.Size() == 0 && m_current.fatal.empty())) return;
        m_readEnded = m_readEnds;
        if (m_o.jobs <= 1 || m_batches++ == 0 || ((last || m_readEnds) && m_workers.empty())) {
            m_smoother.Process(m_current, m_done, m_buffers);
            Deliver(m_done);
            Recycle(m_current);
            return;
        }
        std::unique_lock lock(m_mutex);
        m_forReader.wait(lock, [&] { return m_filled - m_written < m_slots.size(); });
        TSlot& slot = m_slots[m_filled % m_slots.size()];
        // The slot's last batch is written: its storage serves the reader.
        std::swap(slot.batch, m_current);
        if (m_open) {
            if (m_current.records.empty()) m_current.records.emplace_back();
            std::swap(m_current.records[0], slot.batch.records[slot.batch.count]);
        }
        m_current.Empty();
        slot.done = false;
        ++m_filled;
        lock.unlock();
        const bool another = m_workers.size() < size_t(m_o.jobs);
        if (another) m_workers.emplace_back([this] { Work(); });
        m_forWorkers.notify_one();
    }

    // Hands on a piece of input `input` holding whole records, from line
    // `firstLine`, after the records read so far; `last`: the run's input
    // ends with it.
    void HandText(std::string_view text, int32_t input, int64_t firstLine, bool last = false) {
        Flush();
        if (m_readEnded) return;
        m_current.text.Append(text);
        m_current.input = input;
        m_current.firstLine = firstLine;
        Flush(last);
    }

    // Ends the run's input where it stands, with `message` in its place.
    void Fail(std::string message) {
        m_current.fatal = std::move(message);
        m_readEnds = true;
        Flush();
    }

    const TRecordFormat& Format() const { return *m_format; }

    // Whether reading should end: a bad polygon or a failure ends the run.
    bool ReadEnds() const { return m_readEnds || m_stopped.load(std::memory_order_relaxed); }

    // Readable once the run has stopped, for a reader waiting on a pipe;
    // -1 where nothing but the reader's own thread can stop the run.
    int StopFd() const { return m_stopFd; }

    TPipelineResult Finish() {
        Flush(true);
        Close();
        if (m_coverage && m_result.code == 0 && !m_stopped) m_coverage->Finish(m_out, m_picture, m_result);
        return m_result;
    }

private:
    struct TSlot {
        TBatch batch;
        TBatchDone out;
        bool done = false;
    };

    void Recycle(TBatch& b) {
        if (m_open) std::swap(b.records[0], b.records[b.count]);
        b.Empty();
    }

    void Close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_forWorkers.notify_all();
        for (std::thread& t : m_workers) t.join();
        m_workers.clear();
    }

    void Work() {
        TWorkBuffers buffers(m_o.passes);
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_forWorkers.wait(lock, [&] { return m_taken < m_filled || m_closed; });
            if (m_taken == m_filled) return;
            TSlot& slot = m_slots[m_taken++ % m_slots.size()];
            lock.unlock();
            if (!m_stopped.load(std::memory_order_relaxed)) {
                try {
                    m_smoother.Process(slot.batch, slot.out, buffers);
                } catch (const std::bad_alloc&) {
                    slot.out.messages.assign(1, TMessage{"out of memory", 0, {}});
                    slot.out.stop = true;
                    slot.out.code = ExitFailed;
                }
            }
            lock.lock();
            slot.done = true;
            if (m_writing) continue;
            // The one writer: the next batches in order, as long as they are done.
            m_writing = true;
            while (m_written < m_filled && m_slots[m_written % m_slots.size()].done) {
                TSlot& next = m_slots[m_written % m_slots.size()];
                lock.unlock();
                Deliver(next.out);
                lock.lock();
                next.done = false;
                ++m_written;
                m_forReader.notify_one();
            }
            m_writing = false;
        }
    }

    // Ends the run at the batch being written: nothing more is written, and
    // a reader waiting for input stops waiting.
    void Stop() {
        m_stopped = true;
        if (m_stopFd >= 0) (void)::eventfd_write(m_stopFd, 1);
    }

    void Deliver(TBatchDone& d) {
        if (m_stopped.load(std::memory_order_relaxed)) return;
        // The format's separator leads each batch's text; the run's first
        // record goes without it.
        const size_t from = m_result.polygons == 0 ? m_format->Separator().size() : 0;
        if ((d.polygons > 0 || d.verbatim) && !m_out.Take(d.text, from)) {
            m_result.code = ExitFailed;
            Stop();
            return;
        }
        for (TRecord& r : d.gathered) {
            r.Number += m_records;
            m_coverage->Add(r);
        }
        for (const TMessage& m : d.messages)
            m_out.Say(m.number > 0 ? m.where + ": " + std::string(m_format->RecordWord()) + " " +
                                         std::to_string(m_records + m.number) + m.what
                                   : m.where + m.what);
        m_records += d.records;
        if (m_picture) m_picture->Add(d.picture);
        m_result.polygons += d.polygons;
        m_result.skipped += d.skipped;
        if (d.stop) {
            m_result.code = d.code;
            Stop();
        }
    }

    const TPipelineOptions& m_o;
    const std::unique_ptr<TRecordFormat> m_format;
    TSmoother m_smoother;
    TPipelineOutput& m_out;
    TSvgPicture* m_picture;
    std::unique_ptr<TCoverageRun> m_coverage;  // --shared-edges
    TPipelineResult m_result;
    int64_t m_records = 0;  // the writer's: polygons read in the batches written

    // The reader's.
    TBatch m_current;
    bool m_open = false;
    bool m_readEnds = false;
    bool m_readEnded = false;  // the batch that ends it was handed on
    // One job: the batch's results and buffers, on the reader's thread.
    TBatchDone m_done;
    TWorkBuffers m_buffers;

    // Several jobs: batch k in slot k mod size, filled by the reader
    // (m_filled of them so far), taken by a worker (m_taken), written
    // (m_written), in that order.
    std::mutex m_mutex;
    std::condition_variable m_forReader, m_forWorkers;
    std::vector<TSlot> m_slots;
    uint64_t m_filled = 0, m_taken = 0, m_written = 0;
    bool m_writing = false;
    bool m_closed = false;
    uint64_t m_batches = 0;  // the reader's: handed on so far
    std::atomic<bool> m_stopped = false;
    int m_stopFd = -1;
    std::vector<std::thread> m_workers;
};

}  // namespace

namespace {

// The reader of one input, in one loop: where the format lets it see where
// records end without reading them (a WKT line, a block's blank line), it
// hands on pieces of whole records for the workers to read; otherwise, or
// once a record outgrows the format's LongestPending (a polygon of too many
// lines, a line too long), it reads the records itself, on its own thread,
// in bounded memory.
class TInputReader {
public:
    // `last`: the run's last input.
    TInputReader(const TPipelineOptions& options, const TRecordFormat& format, TPipeline& pipeline, int fd,
                 int32_t input, const std::string& name, bool last)
        : m_o(options), m_format(format), m_pipeline(pipeline), m_fd(fd), m_input(input), m_name(name), m_last(last) {}

    void Read() {
        const size_t piece = PieceBytes(m_o.passes);
        // Not zero-filled: a small input touches only the pages it fills.
        TBytes pending;   // read and not yet handed on: from the start of a record
        int64_t line = 1;  // pending's first line
        int64_t lines = 0;  // the line breaks in pending
        std::unique_ptr<TRecordReader> reader;  // reading here
        if (m_format.Cut() == TCut::None) reader = m_format.Reader(m_input, m_pipeline, line);
        while (!m_pipeline.ReadEnds()) {
            const size_t old = pending.Size();
            char* const at = pending.Reserve(ReadSize);
            const ssize_t n = ReadSome(at, ReadSize);
            if (n < 0) return;
            if (n == 0) {
                if (reader) {
                    reader->Finish();
                    m_pipeline.Fed(m_last);
                } else if (old > 0) {
                    // The last record may end without its line break.
                    m_pipeline.HandText(pending.View(), m_input, line, m_last);
                }
                return;
            }
            pending.SetEnd(at + n);
            const std::string_view text = pending.View();
            if (!reader) {
                const size_t cut = LastCut(text, old);
                if (cut == 0) {
                    lines += CountLineBreaks(text.substr(old));
                    if (text.size() > m_format.LongestPending() || lines > m_format.LongestPendingLines())
                        reader = m_format.Reader(m_input, m_pipeline, line);
                } else {
                    for (size_t from = 0; from < cut;) {
                        const size_t end = NextCut(text, from + piece, cut);
                        const std::string_view part = text.substr(from, end - from);
                        m_pipeline.HandText(part, m_input, line);
                        line += CountLineBreaks(part);
                        from = end;
                    }
                    pending.Consume(cut);
                    lines = CountLineBreaks(pending.View());
                    continue;
                }
            }
            if (reader) {
                reader->Feed(text);
                m_pipeline.Fed(false);
                pending.Truncate(0);
            }
        }
    }

private:
    // Reads as it comes; 0 at the end, -1 on a failure, which is told, or
    // when the run has stopped meanwhile (a bad polygon found by a worker,
    // a failed write), which a slow producer's pipe must not hold up.
    ssize_t ReadSome(char* into, size_t most) {
        for (;;) {
            if (m_pipeline.StopFd() >= 0) {
                pollfd ready[2] = {{m_fd, POLLIN, 0}, {m_pipeline.StopFd(), POLLIN, 0}};
                if (::poll(ready, 2, -1) < 0 && errno != EINTR) {
                    m_pipeline.Fail(m_name + ": cannot read: " + SystemErrorText(errno));
                    return -1;
                }
                if (m_pipeline.ReadEnds()) return -1;
                if (ready[0].revents == 0) continue;
            }
            const ssize_t n = ::read(m_fd, into, most);
            if (n >= 0) return n;
            if (errno == EINTR) continue;
            m_pipeline.Fail(m_name + ": cannot read: " + SystemErrorText(errno));
            return -1;
        }
    }

    // Whether the line that ends with the LF at `lf` ends a record.
    bool EndsRecord(std::string_view text, size_t lf) const {
        if (m_format.Cut() == TCut::EveryLine) return true;
        const size_t start = lf == 0 ? 0 : text.rfind('\n', lf - 1) + 1;  // npos + 1: 0
        return IsBlankLine(text.substr(start, lf - start));
    }

    // Where the last record that ends at or after `from` ends: just past
    // its line break; 0 where none does.
    size_t LastCut(std::string_view text, size_t from) const {
        for (size_t lf = text.size(); lf > from;) {
            lf = text.rfind('\n', lf - 1);
            if (lf == std::string_view::npos || lf < from) return 0;
            if (EndsRecord(text, lf)) return lf + 1;
        }
        return 0;
    }

    // Where the first record that ends at or after `from` ends, `cut` at the latest.
    size_t NextCut(std::string_view text, size_t from, size_t cut) const {
        for (size_t at = from; at < cut; ++at) {
            at = text.find('\n', at);
            if (at == std::string_view::npos || at + 1 >= cut) return cut;
            if (EndsRecord(text, at)) return at + 1;
        }
        return cut;
    }

    const TPipelineOptions& m_o;
    const TRecordFormat& m_format;
    TPipeline& m_pipeline;
    int m_fd;
    int32_t m_input;
    const std::string& m_name;
    bool m_last;
};

}  // namespace

TPipelineResult RunPipeline(const TPipelineOptions& options, std::span<const std::string> paths,
                            std::span<const std::string> names, TPipelineOutput& out, TSvgPicture* picture) {
    TPipeline pipeline(options, names, out, picture);
    for (size_t k = 0; k < paths.size() && !pipeline.ReadEnds(); ++k) {
        const bool fromStdin = paths[k] == "-";
        const int fd = fromStdin ? STDIN_FILENO : ::open(paths[k].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            pipeline.Fail(names[k] + ": cannot open: " + SystemErrorText(errno));
            break;
        }
        TInputReader(options, pipeline.Format(), pipeline, fd, int32_t(k), names[k], k + 1 == paths.size()).Read();
        if (!fromStdin) ::close(fd);
    }
    TPipelineResult result = pipeline.Finish();
    result.complete = result.code == 0;
    if (result.complete && result.skipped > 0) result.code = ExitFailed;
    return result;
}

}  // namespace lumask
