// SPDX-License-Identifier: MIT
#include "coverage_run.h"

#include <algorithm>
#include <numeric>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <deque>
#include <cstdlib>
#include <exception>
#include <malloc.h>
#include <thread>
#include <vector>

#include "bytes.h"
#include "command.h"
#include "coverage.h"
#include "coverage_arithmetic.h"
#include "orient.h"
#include "polygon.h"
#include "svg.h"

namespace lumask {

namespace {

// Records a worker writes at a time, and chunks in flight a worker: the
// output of a few thousand records is held at once.
constexpr uint32_t ChunkRecords = 256;
// At most workers times this many chunks exist at once, so with 8 jobs that is 32 chunks, or up to
// 8192 items whose text is held before it is written.
constexpr uint32_t ChunksAWorker = 4;
// No pass of the window's cut overflows (its sums of two coordinates)
// within this.
constexpr int64_t GridLimit = int64_t{1} << 30;

// Goes through the double arithmetic's text, which prints the shortest digits that read back as
// the same double, so a refused coordinate is shown exactly.
std::string Coordinates(double x, double y) {
    return TDoubleArithmetic::Text({x, y});
}

// Every record and piece of the output's own text kept, in order, in a
// dozen bytes each: an item's line, number and input as steps from the
// item's before, a step too large for its byte held apart, and every 256th
// item whole, where reading one starts. Blocks of a deque grow with them,
// where a vector would hold twice their size at times.
class TKeptItems {
public:
    struct TItem {
        uint64_t text = 0;  // where its head starts in the text, its tail after
        uint32_t head = 0, tail = 0;
        int64_t line = 0, number = 0;
        int32_t input = 0;
        TGeometryKind kind{};
        // Text between records that passes through as it came: it gets a place here but no number
        // in the coverage, so item and record numbers drift apart and m_index maps between them.
        bool verbatim = false;
    };

    uint32_t Size() const { return uint32_t(m_steps.size()); }
    // Packs one item against m_last. Items must come in text order, each one's head and tail
    // following directly on the item's before, because the text offset is not kept in the step;
    // the reader sums it up from the lengths.
    void Add(const TItem& item) {
        const uint32_t i = Size();
        if (i % Whole == 0) m_whole.push_back(item);
        const auto step = [&](int64_t to, int64_t from, std::vector<std::pair<uint32_t, int64_t>>& apart) {
            if (i % Whole == 0) return uint8_t(0);
            if (to >= from && to - from < Apart) return uint8_t(to - from);
            apart.push_back({i, to});
            return uint8_t(Apart);
        };
        // An input change has no byte of its own, only a flag and an entry in m_inputs. A whole
        // item needs neither, as m_whole already holds its input.
        const bool input = i % Whole != 0 && item.input != m_last.input;
        if (input) m_inputs.push_back({i, item.input});
        m_steps.push_back({item.head, item.tail, step(item.line, m_last.line, m_lines),
                           step(item.number, m_last.number, m_numbers), item.kind,
                           uint8_t((item.verbatim ? Verbatim : 0) | (input ? Input : 0))});
        m_last = item;
    }
    // Items are read in order from any one on.
    class TReader {
    public:
        // Starts at the whole item at or before i and steps forward: for item 600 it takes whole
        // item 2, which is item 512, and makes 88 steps. An index past the end of an empty or
        // exactly filled list leaves a default item.
        TReader(const TKeptItems& items, uint32_t i) : m_items(items), m_i(i / Whole * Whole) {
            if (m_i >= m_items.Size()) return;
            m_item = m_items.m_whole[m_i / Whole];
            while (m_i < i) Next();
        }
        const TItem& operator*() const { return m_item; }
        const TItem* operator->() const { return &m_item; }
        // Moves on one item. The step left behind is needed as well as the new one, since its
        // lengths are what carries the text offset forward. Stepping past the last item leaves the
        // current one as it was, so a loop may call this once more at its end.
        void Next() {
            const TStep& was = m_items.m_steps[m_i];
            ++m_i;
            if (m_i >= m_items.Size()) return;
            // A whole item replaces the running sums altogether; its step bytes were stored as 0
            // and would be wrong to add.
            if (m_i % Whole == 0) {
                m_item = m_items.m_whole[m_i / Whole];
                return;
            }
            const TStep& s = m_items.m_steps[m_i];
            m_item.text += uint64_t(was.head) + was.tail;
            m_item.head = s.head, m_item.tail = s.tail;
            m_item.line = s.line == Apart ? Lookup(m_items.m_lines) : m_item.line + s.line;
            m_item.number = s.number == Apart ? Lookup(m_items.m_numbers) : m_item.number + s.number;
            if (s.flags & Input) m_item.input = int32_t(Lookup(m_items.m_inputs));
            m_item.kind = s.kind;
            m_item.verbatim = (s.flags & Verbatim) != 0;
        }

    private:
        int64_t Lookup(const std::vector<std::pair<uint32_t, int64_t>>& apart) const {
            // The lists are sorted by item, because Add appends in item order, and hold at most
            // one entry an item. INT64_MIN sorts before any value, so the search lands on the
            // entry of m_i itself. There is no check for a miss: call this only where the step
            // says an entry exists.
            return std::lower_bound(apart.begin(), apart.end(), std::pair{m_i, INT64_MIN})->second;
        }
        const TKeptItems& m_items;
        uint32_t m_i;
        TItem m_item;
    };
    // Returned by value, because the reader that holds the item ends with this expression. Each
    // call may take up to 255 steps, so a pass over many items should keep one TReader instead.
    TItem operator[](uint32_t i) const { return *TReader(*this, i); }

private:
    static constexpr uint32_t Whole = 256;
    // Both the mark in a step's byte and the bound on what fits it; it must stay the largest value
    // of uint8_t.
    static constexpr int64_t Apart = 255;
    enum : uint8_t { Verbatim = 1, Input = 2 };
    struct TStep {
        uint32_t head, tail;
        uint8_t line, number;
        TGeometryKind kind;
        uint8_t flags;
    };
    // One step for every item, the whole ones included, so that its size is the item count and an
    // item's index finds its step directly.
    std::deque<TStep> m_steps;
    std::vector<TItem> m_whole;
    std::vector<std::pair<uint32_t, int64_t>> m_lines, m_numbers, m_inputs;
    TItem m_last;
};

// The run in arithmetic A: grid records (the own format, WKT) or real
// ones (WKT with --arithmetic double, GeoJSON, CSV).
template <class A>
class TCoverageRunOf final : public TCoverageRun {
public:
    using P = typename A::Point;
    static constexpr bool Real = std::is_same_v<P, TPointF>;

    // Options, format and names are kept by reference, so the caller's objects must outlive the
    // run.
    TCoverageRunOf(const TPipelineOptions& options, const TRecordFormat& format, std::span<const std::string> names)
        : m_o(options), m_format(format), m_names(names) {}

    // Takes a record in: its text and shape tables are kept here, its corners go to the coverage.
    // The per-item tables must each grow by one entry on every path that keeps the item, verbatim
    // or not, since Rebuild indexes them by item.
    void Add(TRecord& r) override {
        const TGeometry& g = r.Geometry;
        const uint64_t corners = g.Kind == TGeometryKind::Real ? g.Real.Coords.size() / 2 : g.Points.size();
        // Once one record does not fit, all later ones are dropped too, and Finish reports it
        // instead of smoothing a part. Real paths count their closing points here although the
        // coverage leaves them out, so the estimate can only err on the high side.
        if (m_tooMany || m_coverage.CornerCount() + corners >= MaxCoverageCorners) {
            m_tooMany = true;
            return;
        }
        // Must come before the text is appended: the text's size at this moment is where the
        // item's head will start.
        m_kept.Add({m_text.size(), uint32_t(r.Head.size()), uint32_t(r.Tail.size()), r.Line, r.Number, r.Input, g.Kind,
                    r.Verbatim});
        m_text += r.Head;
        m_text += r.Tail;
        if constexpr (Real) {
            m_slots.insert(m_slots.end(), std::make_move_iterator(r.Slots.begin()),
                           std::make_move_iterator(r.Slots.end()));
            m_slotEnd.push_back(uint32_t(m_slots.size()));
        }
        if (r.Verbatim) {
            if constexpr (Real) m_nodeEnd.push_back(uint32_t(m_nodes.size()));
            return;
        }
        // A record is added even for a null geometry, which gets no polygons, so that coverage
        // numbers keep matching the non-verbatim items that Finish counts into m_index.
        m_coverage.AddRecord();
        if (g.Kind == TGeometryKind::Real) {
            AddReal(g.Real);
        } else if (g.Kind != TGeometryKind::Null) {
            const size_t parts = g.Kind == TGeometryKind::MultiPolygon ? g.PartEnds.size() : 1;
            // The ring counter runs on across polygons, as PartEnds holds running ends: with ends
            // 2 and 3, polygon 0 takes rings 0 and 1, and polygon 1 takes ring 2. Any other kind
            // is one polygon with all the paths.
            for (size_t q = 0, ring = 0; q < parts; ++q) {
                m_coverage.AddPolygon();
                const size_t end = g.Kind == TGeometryKind::MultiPolygon ? size_t(g.PartEnds[q]) : g.Paths();
                for (; ring < end; ++ring) AddRing(g.Path(ring));
            }
        }
        if constexpr (Real) m_nodeEnd.push_back(uint32_t(m_nodes.size()));
    }

    void Finish(TPipelineOutput& out, TSvgPicture* picture, TPipelineResult& result) override;

private:
    using TKept = TKeptItems::TItem;

    void AddRing(std::span<const TPoint> corners) {
        if constexpr (Real) {
            m_ring.clear();
            for (const TPoint& p : corners) m_ring.push_back({double(p.X), double(p.Y)});
            m_coverage.AddRing(m_ring);
        } else {
            m_coverage.AddRing(corners);
        }
    }
    // A polygon's rings come as paths closed by their first point again.
    void AddReal(const TRealGeometry& g) {
        m_nodes.insert(m_nodes.end(), g.Nodes.begin(), g.Nodes.end());
        size_t path = 0;
        for (const TShapeNode& node : g.Nodes) {
            // A multipolygon's own node has no rings to add; its polygons follow as nodes of their
            // own. All nodes are kept above, so that Rebuild can give the same structure back.
            if (node.Shape != TShape::Polygon) continue;
            m_coverage.AddPolygon();
            for (int32_t i = 0; i < node.Count; ++i, ++path) {
                if constexpr (Real) {
                    const std::span<const double> c = g.Path(path);
                    m_ring.clear();
                    // Stops short of the last pair, as the coverage takes rings without a closing
                    // point: a square comes as 10 numbers and gives 4 corners. The steps of two
                    // rely on Admit having refused z and m.
                    for (size_t k = 0; k + 2 < c.size(); k += 2) m_ring.push_back({c[k], c[k + 1]});
                    m_coverage.AddRing(m_ring);
                }
            }
        }
    }

    // The input's name, with the line after a colon where the line is above 0.
    std::string Where(const TKept& k) const {
        std::string w = m_names[size_t(k.input)];
        if (k.line > 0) w += ":" + std::to_string(k.line);
        return w;
    }
    // Takes the coverage's record number, not an item index, and so works only once Finish has
    // filled m_index.
    std::string Named(uint32_t record) const {
        return std::string(m_format.RecordWord()) + " " + std::to_string(m_kept[m_index[record]].number);
    }

    // Item i (record `record` of the coverage, where it is one) as the
    // writer takes it, its rings smoothed.
    void Rebuild(uint32_t i, const TKept& k, uint32_t record, A& arith, TRecord& r, TGeometry& g,
                 std::vector<P>& ring) const {
        // Head and tail lie next to each other in the text, in the order Add appended them.
        r.Head.assign(m_text, k.text, k.head);
        r.Tail.assign(m_text, k.text + k.head, k.tail);
        // Each end entry is also the next item's start, and item 0 starts at 0. The nodes below
        // are cut out the same way.
        if constexpr (Real) r.Slots.assign(m_slots.begin() + (i ? m_slotEnd[i - 1] : 0), m_slots.begin() + m_slotEnd[i]);
        r.Input = k.input;
        r.Line = k.line;
        r.Number = k.number;
        r.Geometry.Clear();
        r.Geometry.Kind = k.kind;
        g.Clear();
        g.Kind = k.kind;
        // Returns before the coverage is asked: a verbatim item has no record there, and the
        // number passed with it belongs to the next one.
        if (k.verbatim || k.kind == TGeometryKind::Null) return;
        const auto [q0, q1] = m_coverage.RecordPolygons(record);
        if constexpr (Real) {
            TRealGeometry& real = g.Real;
            real.SetDims(false, false);
            real.Nodes.assign(m_nodes.begin() + (i ? m_nodeEnd[i - 1] : 0), m_nodes.begin() + m_nodeEnd[i]);
            for (uint32_t q = q0; q < q1; ++q) {
                const auto [first, end] = m_coverage.PolygonRings(q);
                for (uint32_t i = first; i < end; ++i) {
                    m_coverage.SmoothRing(i, arith, ring);
                    // One step past the end wraps round to the first point and closes the path
                    // again, undoing what AddReal took off: a ring of 3 points is written as 4.
                    for (size_t n = 0; n <= ring.size(); ++n) {
                        const P& p = ring[n % ring.size()];
                        real.Coords.insert(real.Coords.end(), {double(p.X), double(p.Y)});
                    }
                    real.EndPath(TPathKind::Ring);
                }
            }
        } else {
            for (uint32_t q = q0; q < q1; ++q) {
                const auto [first, end] = m_coverage.PolygonRings(q);
                for (uint32_t i = first; i < end; ++i) {
                    m_coverage.SmoothRing(i, arith, ring);
                    g.Points.insert(g.Points.end(), ring.begin(), ring.end());
                    g.EndPath();
                }
                // Restores the part ends that Add read the polygons from; the other kinds carry
                // none.
                if (k.kind == TGeometryKind::MultiPolygon) g.EndPart();
            }
        }
    }

    // What one chunk yields, held until its turn: workers finish in any order, while output,
    // picture and messages go out in input order.
    struct TChunk {
        TBytes text;
        TSvgPicture picture;
        std::vector<std::string> messages;
    };
    // One for each worker, reused from chunk to chunk. Fill is const and shares the run between
    // threads, so everything it changes must live here or in the chunk.
    struct TScratch {
        A arith;
        TRecord r;
        TGeometry g;
        std::vector<P> ring, corners;
    };
    // Items [from, to) smoothed and written into the chunk.
    void Fill(uint32_t from, uint32_t to, const std::vector<uint32_t>& recordsBefore, TChunk& chunk,
              TScratch& scratch) const {
        // The slot still holds an earlier chunk's results, which were written out before this one
        // could be taken.
        chunk.text.Truncate(0);
        chunk.picture.Clear();
        chunk.messages.clear();
        A& arith = scratch.arith;
        TRecord& r = scratch.r;
        TGeometry& g = scratch.g;
        std::vector<P>& ring = scratch.ring;
        std::vector<P>& corners = scratch.corners;
        TKeptItems::TReader item(m_kept, from);
        for (uint32_t i = from; i < to; ++i, item.Next()) {
            const TKept& k = *item;
            // The count of records before an item is also its own number in the coverage, as both
            // number the non-verbatim items from 0.
            const uint32_t record = recordsBefore[i];
            Rebuild(i, k, record, arith, r, g, ring);
            if (k.verbatim) {
                chunk.text.Append(r.Head);
                continue;
            }
            // Goes before every record but the first. Counting records, not items, keeps a
            // verbatim item at the top from causing a separator.
            if (recordsBefore[i] > 0) chunk.text.Append(m_format.Separator());
            m_format.Write(r, g, chunk.text);
            const auto [q0, q1] = m_coverage.RecordPolygons(record);
            // A record's rings are numbered in a row, from its first polygon's first to its last
            // polygon's end. A record without polygons gets an empty range, which also keeps q1 -
            // 1 from being taken there.
            const uint32_t first = q0 < q1 ? m_coverage.PolygonRings(q0).first : 0;
            const uint32_t end = q0 < q1 ? m_coverage.PolygonRings(q1 - 1).second : 0;
            int32_t fewest = m_o.passes;
            // The record reports its most limited ring. This covers only the point capacity;
            // passes taken back by the crossing check are reported once, at the end of Finish.
            for (uint32_t k2 = first; k2 < end; ++k2) fewest = std::min(fewest, m_coverage.RingPassesAllowed(k2));
            if (m_o.passes >= 1 && fewest < m_o.passes) {
                const std::string what = "ran " + std::to_string(fewest) + " of " +
                                         std::to_string(m_o.passes) + " passes: more would exceed " +
                                         std::to_string(PointCapacity) + " points";
                chunk.messages.push_back(m_o.single ? what : Where(k) + ": " + Named(record) + ": " + what);
            }
            if (!m_o.picture) continue;
            for (uint32_t k2 = first; k2 < end; ++k2) {
                m_coverage.Corners(k2, corners);
                m_coverage.SmoothRing(k2, arith, ring);
                if constexpr (Real) {
                    for (const auto* list : {&corners, &ring}) {
                        std::vector<double> flat;
                        for (size_t n = 0; n <= list->size(); ++n)
                            flat.insert(flat.end(), {(*list)[n % list->size()].X, (*list)[n % list->size()].Y});
                        chunk.picture.AddRealPath(flat, 2, true, list == &ring);
                    }
                } else {
                    chunk.picture.AddRing(corners, false);
                    chunk.picture.AddRing(ring, true);
                }
            }
        }
    }

    const TPipelineOptions& m_o;
    const TRecordFormat& m_format;
    std::span<const std::string> m_names;
    TCoverage<A> m_coverage;
    TKeptItems m_kept;
    // Filled at the start of Finish; empty while records are added.
    std::vector<uint32_t> m_index;  // per coverage record: its place in m_kept
    std::string m_text;
    // Real records' GeoJSON slots and shapes, each item's ending at its end.
    std::vector<TJsonSlot> m_slots;
    // One entry an item, verbatim ones too, but only in a real run; m_nodeEnd likewise.
    std::vector<uint32_t> m_slotEnd;
    std::vector<TShapeNode> m_nodes;
    std::vector<uint32_t> m_nodeEnd;
    std::vector<P> m_ring;
    bool m_tooMany = false;
};

// Runs in three phases: the coverage is prepared as a whole, the items are smoothed and written
// chunk by chunk, and the reduced boundaries are reported. A refused coverage ends with
// ExitBadUsage before any output is written; a failed write ends with ExitFailed, possibly after
// some of it.
template <class A>
void TCoverageRunOf<A>::Finish(TPipelineOutput& out, TSvgPicture* picture, TPipelineResult& result) {
    if (m_tooMany) {
        out.Say("more than " + std::to_string(MaxCoverageCorners) + " corners, more than --shared-edges holds");
        result.code = ExitBadUsage;
        return;
    }
    m_text.shrink_to_fit();
    {
        // Must be done before Prepare, whose errors name coverage records that only m_index can
        // turn back into items.
        TKeptItems::TReader item(m_kept, 0);
        for (uint32_t i = 0; i < m_kept.Size(); ++i, item.Next())
            if (!item->verbatim) m_index.push_back(i);
    }
    try {
        m_coverage.Prepare(m_o.passes, m_o.jobs);
    } catch (const TCoverageError& e) {
        const TKept first = m_kept[m_index[e.First]];
        // Second is NoRecord where one record alone is to blame, and must not be used as an index
        // then.
        if (e.Second == NoRecord)
            out.Say(Where(first) + ": " + Named(e.First) + ": " + e.what());
        else
            out.Say(Where(first) + ": " + Named(e.First) + " and " + Named(e.Second) + " (" +
                    Where(m_kept[m_index[e.Second]]) + ") " + e.what());
        result.code = ExitBadUsage;
        return;
    }

    // Chunks of the output smoothed on every worker, written in order as
    // they are done, a few a worker in flight.
    const uint32_t items = m_kept.Size();
    const uint32_t workers = uint32_t(std::max(m_o.jobs, 1));
    // Rounded up: 600 items make 3 chunks, the last holding items 512 to 599.
    const uint32_t total = (items + ChunkRecords - 1) / ChunkRecords;
    const uint32_t slots = workers * ChunksAWorker;
    std::vector<TChunk> chunks(slots);
    std::vector<uint8_t> done(slots, 0);
    // Records written before each item: the first goes without a separator.
    std::vector<uint32_t> recordsBefore(items + 1, 0);
    // Each record is marked one place after its own, so that the running sum leaves it out of its
    // own count. With a verbatim item followed by two records, the marks 0, 0, 1, 1 sum to 0, 0,
    // 1, 2, and the records get 0 and 1. The extra element takes the last item's mark.
    for (uint32_t r = 0; r < m_index.size(); ++r) recordsBefore[m_index[r] + 1] = 1;
    std::partial_sum(recordsBefore.begin(), recordsBefore.end(), recordsBefore.begin());
    std::mutex lock;
    std::condition_variable forWriter, forWorkers;
    uint32_t next = 0, written = 0;
    bool stop = false;
    std::exception_ptr error;
    const auto work = [&] {
        TScratch scratch;
        for (;;) {
            uint32_t c;
            {
                std::unique_lock hold(lock);
                // A chunk may be taken only once the one before it in the same slot is written.
                // With 2 jobs and 8 slots, chunk 9 uses slot 1 and waits until written reaches 2,
                // when chunk 1 is out.
                forWorkers.wait(hold, [&] { return stop || next >= total || next < written + slots; });
                if (stop || next >= total) return;
                c = next++;
            }
            TChunk& chunk = chunks[c % slots];
            try {
                Fill(c * ChunkRecords, std::min(items, (c + 1) * ChunkRecords), recordsBefore, chunk, scratch);
            } catch (...) {
                // An exception must not leave a thread's function, which would end the program.
                // The first one is kept for the calling thread, and everyone waiting is woken to
                // see the stop.
                std::lock_guard hold(lock);
                if (!error) error = std::current_exception();
                stop = true;
                forWriter.notify_all();
                forWorkers.notify_all();
                return;
            }
            std::lock_guard hold(lock);
            // Set under the lock after the chunk is filled, so the writer that sees it also sees
            // the whole chunk.
            done[c % slots] = 1;
            // The writer waits for the chunk it is to write next only.
            if (c == written) forWriter.notify_one();
        }
    };
    std::vector<std::thread> pool;
    for (uint32_t t = 0; t < workers; ++t) pool.emplace_back(work);
    bool failed = false;
    for (uint32_t c = 0; c < total && !failed; ++c) {
        {
            std::unique_lock hold(lock);
            forWriter.wait(hold, [&] { return stop || done[c % slots]; });
            if (stop) break;
        }
        // Read without the lock: the slot's worker is done with it, and no other may take it until
        // written is raised below.
        TChunk& chunk = chunks[c % slots];
        if (chunk.text.Size() > 0 && !out.Write(chunk.text.View())) failed = true;
        for (const std::string& m : chunk.messages) out.Say(m);
        if (picture) picture->Add(chunk.picture);
        std::lock_guard hold(lock);
        // Cleared together with raising written, under one lock; a flag left set would let the
        // writer take the slot's next chunk before it is filled.
        done[c % slots] = 0;
        ++written;
        stop = stop || failed;
        // One slot is free: one worker may take the next chunk.
        if (stop)
            forWorkers.notify_all();
        else
            forWorkers.notify_one();
    }
    {
        std::lock_guard hold(lock);
        // Reached after the last chunk, a failed write or a worker's error alike; workers still
        // waiting for a slot leave on it.
        stop = true;
    }
    forWorkers.notify_all();
    // Joined before anything is thrown or returned, since the workers use this function's locals
    // and destroying a joinable thread ends the program.
    for (std::thread& t : pool) t.join();
    if (error) std::rethrow_exception(error);
    if (failed) {
        result.code = ExitFailed;
        return;
    }
    // Counts records, null ones included; a multipolygon is one.
    result.polygons = int64_t(m_index.size());
    const TCoverageStats& s = m_coverage.Stats();
    if (s.Reduced > 0) {
        std::string named;
        // Names the first ten records and counts the rest: 13 of them end in "and 3 others".
        for (size_t i = 0; i < s.ReducedRecords.size() && i < 10; ++i)
            named += (i ? ", " : "") + std::to_string(m_kept[m_index[s.ReducedRecords[i]]].number);
        if (s.ReducedRecords.size() > 10) named += " and " + std::to_string(s.ReducedRecords.size() - 10) + " others";
        out.Say(std::to_string(s.Reduced) + (s.Reduced == 1 ? " boundary" : " boundaries") +
                " smoothed with fewer passes, where the curves would have crossed: " +
                std::string(m_format.RecordWord()) + (s.ReducedRecords.size() == 1 ? " " : "s ") + named);
    }
}

}  // namespace

std::unique_ptr<TCoverageRun> TCoverageRun::Make(const TPipelineOptions& options, const TRecordFormat& format,
                                                 std::span<const std::string> names) {
    // The run's large arrays come and go phase by phase. Each mapped from
    // the system on its own, a freed one goes back to it at once, where the
    // heap's sliding threshold would keep it for arrays that may not fit.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    if (options.real) return std::make_unique<TCoverageRunOf<TDoubleArithmetic>>(options, format, names);
    return std::make_unique<TCoverageRunOf<TGridArithmetic>>(options, format, names);
}

// Checks a record before it is added and reports the first reason against it through the record's
// Fail. Add, AddReal and the arithmetics rely on what is refused here.
void TCoverageRun::Admit(TRecord& r) {
    const TGeometry& g = r.Geometry;
    const auto fail = [&](const std::string& what) { r.Fail(TFault::Arithmetic, r.Line, 0, what); };
    if (g.Kind == TGeometryKind::Real) {
        const TRealGeometry& real = g.Real;
        for (size_t i = 0; i < real.Nodes.size(); ++i) {
            const TShape s = real.Nodes[i].Shape;
            // A multipolygon may only be the outermost shape, at node 0, and everything else must
            // be a polygon; so a collection is refused even if it holds nothing but polygons.
            if (s != TShape::Polygon && !(i == 0 && s == TShape::MultiPolygon))
                return fail("only polygons and multipolygons share edges");
        }
        // Has to come before the coordinates are read, as the loop below takes them in pairs.
        if (real.Dims != 2) return fail("shared edges are smoothed in x and y only, without z or m");
        for (size_t k = 0; k + 1 < real.Coords.size(); k += 2)
            if (!CoverageCoordinateExact(real.Coords[k]) || !CoverageCoordinateExact(real.Coords[k + 1]))
                return fail("a coordinate whose magnitude is beyond 2^400 or, but for 0, below 2^-400, "
                            "where shared edges are not smoothed: " + Coordinates(real.Coords[k], real.Coords[k + 1]));
        return;
    }
    for (const TPoint& p : g.Points)
        if (std::abs(int64_t{p.X}) >= GridLimit || std::abs(int64_t{p.Y}) >= GridLimit)
            return fail("a coordinate beyond +-" + std::to_string(GridLimit) + ", where shared boundaries are not "
                        "smoothed: " + std::to_string(p.X) + ", " + std::to_string(p.Y));
}

}  // namespace lumask
