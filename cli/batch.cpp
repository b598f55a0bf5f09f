// SPDX-License-Identifier: MIT
#include "batch.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <variant>

#include "checked.h"
#include "curvepoint.h"
#include "polygon.h"
#include "records.h"
#include "resultlist.h"
#include "smooth.h"
#include "subdivide.h"

namespace lumask {

int32_t ProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::clamp(CPU_COUNT(&set), 1, int(MaxJobs));
    return int32_t(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(MaxJobs)));
}

namespace {

// A batch is cut at this many polygons or output points, whichever comes
// first: enough to make the hand-over's cost small, few enough that the
// batches in flight (one a worker and two more) hold a few hundred kilobytes.
constexpr size_t BatchRecords = 512;
constexpr int64_t BatchPoints = 8192;
// Reads of this size: a file is read in few calls, a pipe as it comes.
constexpr size_t ReadSize = size_t{1} << 18;

// Bytes that grow without being zero-filled first.
class TBytes {
public:
    // Room for `more` bytes at the end; returns where they go.
    char* Reserve(size_t more) {
        if (m_size + more > m_capacity) {
            const size_t capacity = std::max(m_size + more, 2 * m_capacity);
            auto data = std::make_unique_for_overwrite<char[]>(capacity);
            if (m_size) std::memcpy(data.get(), m_data.get(), m_size);
            m_data = std::move(data);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void SetEnd(const char* end) { m_size = size_t(end - m_data.get()); }
    void Append(std::string_view s) {
        std::memcpy(Reserve(s.size()), s.data(), s.size());
        m_size += s.size();
    }
    void Truncate(size_t size) { m_size = size; }
    size_t Size() const { return m_size; }
    std::string_view View(size_t from = 0) const { return {m_data.get() + from, m_size - from}; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

struct TBatch {
    std::vector<TRecord> records;  // the first `count` are complete
    size_t count = 0;
    int64_t points = 0;  // the output points they will make
    // What ends the run after the records: an input that cannot be read.
    std::string fatal;
};

// A batch's results, for the writer.
struct TBatchDone {
    // The points; in the own format starting with the blank line that
    // separates them from what comes before, which the first block of a
    // run leaves out.
    TBytes text;
    std::vector<std::string> messages;
    TSvgPicture picture;
    int64_t polygons = 0;
    int64_t skipped = 0;
    bool stop = false;
    int code = 0;
};

// What each worker keeps between polygons.
struct TWorkBuffers {
    std::vector<TPointF> work, next;
    std::vector<TPoint> curve;
    TResultList list;  // a ring's lines in the own format
};

constexpr std::string_view BlockSeparator = "\r\n";

char* FormatInt(char* p, int32_t v) { return std::to_chars(p, p + 11, v).ptr; }

class TSmoother {
public:
    TSmoother(const TBatchOptions& options, std::span<const std::string> names) : m_o(options), m_names(names) {}

    void Process(TBatch& batch, TBatchDone& done, TWorkBuffers& buffers) const {
        done.text.Truncate(0);
        done.messages.clear();
        done.picture.Clear();
        done.polygons = done.skipped = 0;
        done.stop = false;
        done.code = 0;
        if (m_o.format == TFormat::Text) done.text.Append(BlockSeparator);
        for (size_t i = 0; i < batch.count; ++i) {
            TRecord& r = batch.records[i];
            if (!r.Bad) Smooth(r, done, buffers);
            if (r.Bad) {
                done.messages.push_back(Where(r, r.ErrorLine, r.ErrorColumn) + (m_o.skipBad ? " skipped: " : ": ") +
                                        r.Error);
                if (!m_o.skipBad) {
                    done.stop = true;
                    done.code = ExitCodeBadPolygon;
                    return;
                }
                ++done.skipped;
            }
        }
        if (!batch.fatal.empty()) {
            done.messages.push_back(batch.fatal);
            done.stop = true;
            done.code = ExitCodeBadPolygon;
        }
    }

    static constexpr int ExitCodeBadPolygon = 2;

private:
    std::string Where(const TRecord& r, int64_t line, int64_t column) const {
        std::string w = m_names[size_t(r.Input)];
        if (line > 0) w += ":" + std::to_string(line);
        if (column > 0) w += ":" + std::to_string(column);
        return w + ": polygon " + std::to_string(r.Number);
    }

    void Smooth(TRecord& r, TBatchDone& done, TWorkBuffers& buffers) const {
        const size_t mark = done.text.Size();
        buffers.curve.clear();
        int32_t fewest = m_o.passes;
        try {
            if (m_o.format == TFormat::Text) {
                if (done.polygons > 0) done.text.Append(BlockSeparator);
                fewest = Ring(r.Corners.data(), r.RingEnds[0], done.text, buffers);
            } else {
                WriteWkt(r, done.text, buffers, fewest);
            }
        } catch (const CoreError& e) {
            done.text.Truncate(mark);
            r.Fail(r.Line, 0, e.what());
            return;
        }
        if (m_o.passes >= 1 && fewest < m_o.passes)
            done.messages.push_back(Where(r, r.Line, 0) + ": ran " + std::to_string(fewest) + " of " +
                                    std::to_string(m_o.passes) + " passes: more would exceed " +
                                    std::to_string(PointCapacity) + " points");
        if (m_o.picture) {
            size_t at = 0, from = 0;
            for (const int32_t end : r.RingEnds) {
                const size_t n = size_t(end) - from;
                const size_t points = n << PassesThatFit(int32_t(n), m_o.passes);
                done.picture.AddRing({r.Corners.data() + from, n}, false);
                done.picture.AddRing({buffers.curve.data() + at, points}, true);
                at += points;
                from = size_t(end);
            }
        }
        ++done.polygons;
    }

    void WriteWkt(const TRecord& r, TBytes& text, TWorkBuffers& buffers, int32_t& fewest) const {
        const bool multi = r.Kind == TGeometry::MultiPolygon;
        text.Append(multi ? "MULTIPOLYGON(" : "POLYGON");
        const size_t parts = multi ? r.PartEnds.size() : 1;
        size_t ring = 0;
        int32_t from = 0;
        for (size_t q = 0; q < parts; ++q) {
            if (q > 0) text.Append(",");
            text.Append("(");
            const size_t rings = multi ? size_t(r.PartEnds[q]) : r.RingEnds.size();
            for (bool first = true; ring < rings; ++ring, first = false) {
                if (!first) text.Append(",");
                text.Append("(");
                const int32_t end = r.RingEnds[ring];
                fewest = std::min(fewest, Ring(r.Corners.data() + from, end - from, text, buffers));
                from = end;
                text.Append(")");
            }
            text.Append(")");
        }
        text.Append(multi ? ")\n" : "\n");
    }

    // Smooths one ring, as the window smooths its polygon, and writes its
    // points; returns the passes run.
    int32_t Ring(const TPoint* corners, int32_t n, TBytes& text, TWorkBuffers& b) const {
        const size_t points = size_t(n) << PassesThatFit(n, m_o.passes);
        if (b.work.size() < points) {
            b.work.resize(points);
            b.next.resize(points);
        }
        const int32_t run = SubdivideInto(corners, n, m_o.passes, b.work.data(), b.next.data());
        const TPointF* from = b.next.data();
        const size_t curveAt = b.curve.size();
        if (m_o.picture) b.curve.resize(curveAt + points);
        if (m_o.format == TFormat::Text) {
            b.list.Clear();
            for (size_t i = 0; i < points; ++i) {
                const TPoint q = ListPoint(b.list, from[i]);
                if (m_o.picture) b.curve[curveAt + i] = q;
            }
            text.Append(b.list.Text());
        } else {
            // "x y," a point, the first again at the end.
            char* const start = text.Reserve((points + 1) * 24);
            char* p = start;
            for (size_t i = 0; i < points; ++i) {
                const TPoint q{RoundCoord(from[i].X), RoundCoord(from[i].Y)};
                p = FormatInt(p, q.X);
                *p++ = ' ';
                p = FormatInt(p, q.Y);
                *p++ = ',';
                if (m_o.picture) b.curve[curveAt + i] = q;
            }
            // The closing point is the first one's text again.
            const size_t first = size_t(std::find(start, p, ',') - start);
            std::memmove(p, start, first);
            text.SetEnd(p + first);
        }
        return run;
    }

    const TBatchOptions& m_o;
    std::span<const std::string> m_names;
};

// The run: the reader on the calling thread fills batches; with more than
// one job, workers smooth them, and whichever worker finishes the next
// batch in input order writes it and every finished one after it. The
// batches in flight are bounded, so the reader waits for slow writes.
class TPipeline final : public TRecordSink {
public:
    TPipeline(const TBatchOptions& options, std::span<const std::string> names, TBatchOutput& out,
              TSvgPicture* picture)
        : m_o(options), m_smoother(options, names), m_out(out), m_picture(picture) {
        if (m_o.jobs > 1) {
            // One batch a worker, and two more waiting their turn.
            m_slots.resize(size_t(m_o.jobs) + 2);
            for (int i = 0; i < m_o.jobs; ++i) m_workers.emplace_back([this] { Work(); });
        }
    }

    ~TPipeline() { Close(); }

    TRecord& Begin(int32_t input, int64_t line) override {
        if (m_current.count == m_current.records.size()) m_current.records.emplace_back();
        TRecord& r = m_current.records[m_current.count];
        r.Clear();
        r.Input = input;
        r.Number = ++m_number;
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
        int64_t from = 0;
        for (const int32_t end : r.RingEnds) {
            m_current.points += int64_t(end - from) << PassesThatFit(end - int32_t(from), m_o.passes);
            from = end;
        }
        if (r.Bad && !m_o.skipBad) m_readEnds = true;
        if (m_readEnds || m_current.count >= BatchRecords || m_current.points >= BatchPoints) Flush();
    }

    // Hands the complete records on; an open one stays to be completed.
    void Flush() {
        if (m_readEnded || (m_current.count == 0 && m_current.fatal.empty())) return;
        m_readEnded = m_readEnds;
        if (m_o.jobs <= 1) {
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
        m_current.count = 0;
        m_current.points = 0;
        m_current.fatal.clear();
        slot.done = false;
        ++m_filled;
        m_forWorkers.notify_one();
    }

    // Ends the run's input where it stands, with `message` in its place.
    void Fail(std::string message) {
        m_current.fatal = std::move(message);
        m_readEnds = true;
        Flush();
    }

    // Whether reading should end: a bad polygon or a failure ends the run.
    bool ReadEnds() const { return m_readEnds || m_stopped.load(std::memory_order_relaxed); }

    TBatchResult Finish() {
        Flush();
        Close();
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
        b.count = 0;
        b.points = 0;
        b.fatal.clear();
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
        TWorkBuffers buffers;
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
                    slot.out.messages.assign(1, "out of memory");
                    slot.out.stop = true;
                    slot.out.code = 1;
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

    void Deliver(TBatchDone& d) {
        if (m_stopped.load(std::memory_order_relaxed)) return;
        // The own format's separator leads each batch's text; the run's
        // first block goes without it.
        const size_t from = m_o.format == TFormat::Text && m_result.polygons == 0 ? BlockSeparator.size() : 0;
        if (d.polygons > 0 && !m_out.Write(d.text.View(from))) {
            m_result.code = 1;
            m_stopped = true;
            return;
        }
        for (const std::string& m : d.messages) m_out.Say(m);
        if (m_picture) m_picture->Add(d.picture);
        m_result.polygons += d.polygons;
        m_result.skipped += d.skipped;
        if (d.stop) {
            m_result.code = d.code;
            m_stopped = true;
        }
    }

    const TBatchOptions& m_o;
    TSmoother m_smoother;
    TBatchOutput& m_out;
    TSvgPicture* m_picture;
    TBatchResult m_result;

    // The reader's.
    TBatch m_current;
    bool m_open = false;
    bool m_readEnds = false;
    bool m_readEnded = false;  // the batch that ends it was handed on
    int64_t m_number = 0;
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
    std::atomic<bool> m_stopped = false;
    std::vector<std::thread> m_workers;
};

}  // namespace

TBatchResult RunBatch(const TBatchOptions& options, std::span<const std::string> paths,
                      std::span<const std::string> names, TBatchOutput& out, TSvgPicture* picture) {
    TPipeline pipeline(options, names, out, picture);
    // Not zero-filled: a small input touches only the pages it fills.
    const auto buffer = std::make_unique_for_overwrite<char[]>(ReadSize);
    for (size_t k = 0; k < paths.size() && !pipeline.ReadEnds(); ++k) {
        const bool fromStdin = paths[k] == "-";
        const int fd = fromStdin ? STDIN_FILENO : ::open(paths[k].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            pipeline.Fail(names[k] + ": cannot open: " + SystemErrorText(errno));
            break;
        }
        std::variant<TBlockReader, TWktReader> reader =
            options.format == TFormat::Wkt
                ? std::variant<TBlockReader, TWktReader>(std::in_place_type<TWktReader>, int32_t(k), pipeline)
                : std::variant<TBlockReader, TWktReader>(std::in_place_type<TBlockReader>, int32_t(k),
                                                         options.blocks, pipeline);
        while (!pipeline.ReadEnds()) {
            const ssize_t n = ::read(fd, buffer.get(), ReadSize);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                pipeline.Fail(names[k] + ": cannot read: " + SystemErrorText(errno));
                break;
            }
            if (n == 0) {
                std::visit([](auto& r) { r.Finish(); }, reader);
                break;
            }
            std::visit([&](auto& r) { r.Feed(std::string_view(buffer.get(), size_t(n))); }, reader);
            // What a read completed goes on at once: a slow producer's
            // polygons come out as they come in.
            pipeline.Flush();
        }
        if (!fromStdin) ::close(fd);
    }
    TBatchResult result = pipeline.Finish();
    result.complete = result.code == 0;
    if (result.complete && result.skipped > 0) result.code = 1;
    return result;
}

}  // namespace lumask
