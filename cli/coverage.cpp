// SPDX-License-Identifier: MIT
#include "coverage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>

#include "coverage_arithmetic.h"
#include "orient.h"

namespace lumask {

namespace {

constexpr uint32_t None = UINT32_MAX;
constexpr int32_t NoPolygon = -1;
// Corners a window of an arc holds: long arcs are checked a window at a
// time, each smoothed alone, neighbouring windows sharing two corners and
// so one smoothed segment (SubdivideLineInto).
constexpr uint32_t WindowCorners = 64;

uint64_t Mix(uint64_t v) {
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    v *= 0xc4ceb9fe1a85ec53ULL;
    return v ^ (v >> 33);
}
uint64_t HashPoint(TPoint p) { return Mix((uint64_t(uint32_t(p.X)) << 32) | uint32_t(p.Y)); }
uint64_t HashPoint(TPointF p) {
    // -0 and +0 are one corner: adding +0 makes both +0.
    const double x = p.X + 0.0, y = p.Y + 0.0;
    uint64_t a, b;
    std::memcpy(&a, &x, 8);
    std::memcpy(&b, &y, 8);
    return Mix(a ^ Mix(b));
}

// Runs work(state, i) for i in [0, n) on `threads` threads, each taking
// the next few indices as it finishes; `makeState` makes each thread's own
// scratch. The first exception a thread meets ends its share and is thrown
// again here, once all have stopped.
template <class MakeState, class Work>
void ForEach(size_t n, int threads, MakeState makeState, Work work) {
    const size_t workers = std::min<size_t>(size_t(std::max(threads, 1)), std::max<size_t>(n, 1));
    // Some sixty-four takes a thread: few enough that the counter is not
    // fought over, enough that threads finish together.
    const size_t step = std::max<size_t>(1, n / (workers * 64));
    std::atomic<size_t> next{0};
    std::exception_ptr error;
    std::mutex errorLock;
    const auto run = [&] {
        try {
            auto state = makeState();
            for (size_t from; (from = next.fetch_add(step)) < n;)
                for (size_t i = from; i < std::min(n, from + step); ++i) work(state, i);
        } catch (...) {
            std::lock_guard lock(errorLock);
            if (!error) error = std::current_exception();
            next = n;
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (size_t t = 1; t < workers; ++t) pool.emplace_back(run);
    run();
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
}

// Ranges of [0, n) for `threads` threads, some sixteen each and none
// shorter than `least`: range k is [RangeFrom(n, ranges, k), RangeFrom(n,
// ranges, k + 1)).
size_t Ranges(size_t n, int threads, size_t least = 4096) {
    return std::max<size_t>(1, std::min<size_t>(size_t(std::max(threads, 1)) * 16, n / least));
}
size_t RangeFrom(size_t n, size_t ranges, size_t k) { return size_t(uint64_t(n) * k / ranges); }

// Runs work(k, i) for every i in [0, n), in `ranges` ranges on `threads`
// threads, i in range k: what a range finds goes to its own slot k, and
// the slots taken in turn keep the order of i.
template <class Work>
void ForRanges(size_t n, size_t ranges, int threads, Work work) {
    ForEach(
        ranges, threads, [] { return 0; },
        [&](int, size_t k) {
            for (size_t i = RangeFrom(n, ranges, k), end = RangeFrom(n, ranges, k + 1); i < end; ++i) work(k, i);
        });
}

// Runs work(i) for every i in [0, n), ranges of it on `threads` threads.
template <class Work>
void ForRange(size_t n, int threads, Work work) {
    ForRanges(n, Ranges(n, threads), threads, [&](size_t, size_t i) { work(i); });
}

// Resizes a new array and maps its pages on every thread, each taking
// whole runs of 2 MiB, the span of one page table: threads that fault in
// pages side by side wait on its lock in turn.
template <class T>
void Map(TArray<T>& v, size_t n, int threads) {
    v.resize(n);
    constexpr uintptr_t Page = 4096, Run = uintptr_t{2} << 20;
    const uintptr_t from = reinterpret_cast<uintptr_t>(v.data()), to = from + n * sizeof(T);
    if (from == to) return;
    ForEach(
        (to - 1) / Run - from / Run + 1, threads, [] { return 0; },
        [&](int, size_t r) {
            const uintptr_t run = (from / Run + r) * Run;
            for (uintptr_t at = std::max(from, run); at < std::min(to, run + Run); at = (at / Page + 1) * Page)
                *reinterpret_cast<volatile char*>(at) = 0;
        });
}

// v[i] becomes v[0] + ... + v[i], a range of v on each thread.
template <class Vector>
void PartialSum(Vector& v, int threads) {
    const size_t n = v.size(), ranges = Ranges(n, threads);
    std::vector<uint32_t> base(ranges + 1, 0);
    ForEach(
        ranges, threads, [] { return 0; },
        [&](int, size_t k) {
            uint32_t sum = 0;
            for (size_t i = RangeFrom(n, ranges, k), end = RangeFrom(n, ranges, k + 1); i < end; ++i) sum += v[i];
            base[k + 1] = sum;
        });
    std::partial_sum(base.begin(), base.end(), base.begin());
    ForEach(
        ranges, threads, [] { return 0; },
        [&](int, size_t k) {
            uint32_t sum = base[k];
            for (size_t i = RangeFrom(n, ranges, k), end = RangeFrom(n, ranges, k + 1); i < end; ++i) v[i] = sum += v[i];
        });
}

}  // namespace




template <class A>
void TCoverage<A>::AddRecord() {
    m_recordPolygonEnd.push_back(uint32_t(m_polygonRingEnd.size()));
}

template <class A>
void TCoverage<A>::AddPolygon() {
    m_polygonRingEnd.push_back(uint32_t(m_ringEnd.size()));
    ++m_recordPolygonEnd.back();
}

template <class A>
void TCoverage<A>::AddRing(std::span<const P> corners) {
    // Held as they come, in blocks of a fixed size (a vector would double
    // now and then, holding three times the corners for a moment); the
    // distinct corners are found once all are read (Distinct).
    for (const P& p : corners) {
        if (m_count % RawBlock == 0) {
            m_raw.emplace_back();
            m_raw.back().reserve(RawBlock);
        }
        m_raw.back().push_back(p);
        ++m_count;
    }
    m_ringEnd.push_back(uint32_t(m_count));
    ++m_polygonRingEnd.back();
}

// Every corner's vertex, the vertices numbered in the order the corners
// first meet them, as the walks over them want it. The corners are split
// into shards by their hash, each thread finding the first corner of each
// point of its own shards, in a table of corner numbers that holds no
// point of its own; a corner that is its point's first is then numbered
// by the count of first corners before it.
template <class A>
void TCoverage<A>::Distinct(int threads) {
    const uint32_t count = uint32_t(m_count);
    const auto raw = [&](uint32_t g) { return m_raw[g / RawBlock][g % RawBlock]; };
    // A few shards to a scan of the corners, a scan to a thread.
    constexpr uint32_t ShardsAScan = 4;
    const uint32_t scans = uint32_t(std::clamp(threads, 1, 63)), shards = scans * ShardsAScan;
    TArray<uint8_t> shardOf;
    Map(shardOf, count, threads);
    ForRange(count, threads, [&](size_t g) {
        shardOf[g] = uint8_t((HashPoint(raw(uint32_t(g))) >> 32) * shards >> 32);
    });
    // m_ids[g] becomes the first corner of g's point.
    Map(m_ids, count, threads);
    ForEach(
        scans, threads, [] { return std::array<std::vector<uint32_t>, ShardsAScan>(); },
        [&](std::array<std::vector<uint32_t>, ShardsAScan>& tables, size_t scan) {
            std::array<uint32_t, ShardsAScan> held{};
            for (auto& t : tables) t.assign(1024, 0);
            for (uint32_t g = 0; g < count; ++g) {
                const uint32_t shard = shardOf[g];
                if (shard / ShardsAScan != scan) continue;
                const P p = raw(g);
                std::vector<uint32_t>& slots = tables[shard % ShardsAScan];
                uint32_t& n = held[shard % ShardsAScan];
                if (2 * (n + 1) > slots.size()) {
                    // Twice the room, put back.
                    std::vector<uint32_t> old(2 * slots.size(), 0);
                    old.swap(slots);
                    for (const uint32_t f : old) {
                        if (f == 0) continue;
                        size_t at = HashPoint(raw(f - 1)) & (slots.size() - 1);
                        while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
                        slots[at] = f;
                    }
                }
                const size_t mask = slots.size() - 1;
                size_t at = HashPoint(p) & mask;
                while (slots[at] != 0 && !(raw(slots[at] - 1) == p)) at = (at + 1) & mask;
                if (slots[at] == 0) {
                    slots[at] = g + 1;
                    ++n;
                }
                m_ids[g] = slots[at] - 1;
            }
        });
    TArray<uint8_t>().swap(shardOf);
    // The first corners marked 64 to a word, and counted before each word.
    const uint32_t words = count / 64 + 1;
    std::vector<uint64_t> firsts(words, 0);
    std::vector<uint32_t> before(words + 1, 0);
    ForRange(words, threads, [&](size_t w) {
        uint64_t bits = 0;
        for (uint32_t g = uint32_t(w * 64), end = std::min(count, g + 64); g < end; ++g)
            bits |= uint64_t(m_ids[g] == g) << (g % 64);
        firsts[w] = bits;
        before[w + 1] = uint32_t(std::popcount(bits));
    });
    PartialSum(before, threads);
    const auto number = [&](uint32_t g) {
        return before[g / 64] + uint32_t(std::popcount(firsts[g / 64] & ((uint64_t{1} << (g % 64)) - 1)));
    };
    ForRange(count, threads, [&](size_t g) { m_ids[g] = number(m_ids[g]); });
    // The points, a block of corners at a time, each block let go once its
    // first corners' points are taken: the vertices grow as the corners go.
    Map(m_vertices, before[words], threads);
    for (size_t b = 0; b < m_raw.size(); ++b) {
        const uint32_t from = uint32_t(b * RawBlock), n = uint32_t(m_raw[b].size());
        ForRange(n, threads, [&](size_t k) {
            const uint32_t g = from + uint32_t(k);
            if (firsts[g / 64] >> (g % 64) & 1) m_vertices[m_ids[g]] = m_raw[b][k];
        });
        std::vector<P>().swap(m_raw[b]);
    }
    std::vector<std::vector<P>>().swap(m_raw);
}

template <class A>
std::pair<uint32_t, uint32_t> TCoverage<A>::RecordPolygons(uint32_t r) const {
    return {r == 0 ? 0 : m_recordPolygonEnd[r - 1], m_recordPolygonEnd[r]};
}

template <class A>
std::pair<uint32_t, uint32_t> TCoverage<A>::PolygonRings(uint32_t q) const {
    return {q == 0 ? 0 : m_polygonRingEnd[q - 1], m_polygonRingEnd[q]};
}

template <class A>
uint32_t TCoverage<A>::RingOf(uint32_t occurrence) const {
    return uint32_t(std::upper_bound(m_ringEnd.begin(), m_ringEnd.end(), occurrence) - m_ringEnd.begin());
}

template <class A>
uint32_t TCoverage<A>::PolygonOf(uint32_t ring) const {
    return uint32_t(std::upper_bound(m_polygonRingEnd.begin(), m_polygonRingEnd.end(), ring) -
                    m_polygonRingEnd.begin());
}

template <class A>
uint32_t TCoverage<A>::RecordOf(uint32_t polygon) const {
    return uint32_t(std::upper_bound(m_recordPolygonEnd.begin(), m_recordPolygonEnd.end(), polygon) -
                    m_recordPolygonEnd.begin());
}

template <class A>
std::string TCoverage<A>::Near(P p) const {
    return "near " + A::Text(p);
}

// `pair` reads after two records' names ("cross near 1, 2"), `alone`
// after one's, where both polygons are of one record.
template <class A>
void TCoverage<A>::FailPolygons(uint32_t polygonA, uint32_t polygonB, const std::string& pair,
                                const std::string& alone) const {
    uint32_t a = RecordOf(polygonA);
    uint32_t b = polygonB == None ? a : RecordOf(polygonB);
    if (b < a) std::swap(a, b);
    if (a == b) throw TCoverageError(a, NoRecord, alone);
    throw TCoverageError(a, b, pair);
}

template <class A>
size_t TCoverage<A>::MemoryBytes() const {
    const auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
    return bytes(m_vertices) + bytes(m_ids) + m_count * sizeof(P) + bytes(m_ringEnd) + bytes(m_polygonRingEnd) +
           bytes(m_recordPolygonEnd) + bytes(m_interiorLeft) + bytes(m_arcs) + bytes(m_sides) + bytes(m_ringArcs) +
           bytes(m_ringArcEnd) + bytes(m_partnerStart) + bytes(m_component) + bytes(m_nodes) + bytes(m_through) +
           bytes(m_queries);
}

// Occurrences, as the topology walks them: the corners of the rings in
// order, a run of equal corners standing for one (its head, the first of
// the run), each ring closed on itself. A ring's bounds are looked up only
// at its ends, which a byte marks.
namespace {

// Per occurrence: its ring's last corner (Last), and of a run head's
// edge to the next corner: whether the head is a break (Break), whether
// its ring owns the arc that edge starts (it shares it with no ring or
// with a later one), and whether another ring shares it.
enum : uint8_t { Last = 1, Break = 2, Owned = 4, Shared = 8 };

struct TRingWalk {
    const TArray<uint32_t>& ids;
    const std::vector<uint32_t>& ringEnd;
    const TArray<uint8_t>& flags;
    // The ring of every 64th occurrence, where a lookup of the ring of
    // those after it starts.
    static constexpr uint32_t Step = 6;
    const TArray<uint32_t>& ringAt;

    // The corner loop writes the other flags while others read Last: a
    // byte's relaxed atomic load and store are plain moves, and no race.
    bool last(uint32_t g) const {
        return (std::atomic_ref<uint8_t>(const_cast<uint8_t&>(flags[g])).load(std::memory_order_relaxed) & Last) != 0;
    }
    uint32_t Ring(uint32_t g) const {
        uint32_t r = ringAt[g >> Step];
        while (ringEnd[r] <= g) ++r;
        return r;
    }
    uint32_t NextOcc(uint32_t g) const {
        if (!last(g)) return g + 1;
        const uint32_t r = Ring(g);
        return r == 0 ? 0 : ringEnd[r - 1];
    }
    uint32_t PrevOcc(uint32_t g) const { return g == 0 || last(g - 1) ? ringEnd[Ring(g)] - 1 : g - 1; }
    bool IsHead(uint32_t g) const { return ids[PrevOcc(g)] != ids[g]; }
    // The head of the next run.
    uint32_t NextHead(uint32_t g) const {
        uint32_t j = NextOcc(g);
        while (ids[j] == ids[g]) j = NextOcc(j);
        return j;
    }
    uint32_t NextId(uint32_t g) const { return ids[NextHead(g)]; }
    uint32_t PrevId(uint32_t g) const { return ids[PrevOcc(g)]; }
};

// Union-find that threads may join into at once: a root is linked under
// the smaller one by a compare-and-swap, which fails, and is tried again
// from the new roots, where another thread linked it first.
struct TConcurrentUnionFind {
    std::vector<std::atomic<uint32_t>> parent;
    TConcurrentUnionFind(size_t n, int threads) : parent(n) {
        ForRange(n, threads, [&](size_t i) { parent[i].store(uint32_t(i), std::memory_order_relaxed); });
    }
    uint32_t Find(uint32_t x) {
        for (;;) {
            const uint32_t p = parent[x].load(std::memory_order_relaxed);
            if (p == x) return x;
            const uint32_t g = parent[p].load(std::memory_order_relaxed);
            // Halving the path is a shortcut to an ancestor: harmless if lost.
            uint32_t expected = p;
            if (g != p) parent[x].compare_exchange_weak(expected, g, std::memory_order_relaxed);
            x = g;
        }
    }
    void Unite(uint32_t a, uint32_t b) {
        for (;;) {
            a = Find(a), b = Find(b);
            if (a == b) return;
            if (a > b) std::swap(a, b);
            uint32_t expected = b;
            if (parent[b].compare_exchange_strong(expected, a, std::memory_order_relaxed)) return;
        }
    }
};

}  // namespace

template <class A>
void TCoverage<A>::CheckRings(int threads) {
    // A ring needs three distinct corners in a row and a turn at its least
    // corner, which gives its direction: a ring whose least corner's
    // neighbours lie on one line with it runs back along itself there.
    // Polygons a range at a time, the first fault by polygon told.
    m_interiorLeft.assign(m_ringEnd.size(), 0);
    const size_t polygons = m_polygonRingEnd.size(), ranges = Ranges(polygons, threads);
    std::vector<std::pair<uint32_t, std::string>> faults(ranges, {None, ""});
    ForEach(
        ranges, threads, [] { return 0; },
        [&](int, size_t k) {
            for (uint32_t q = uint32_t(RangeFrom(polygons, ranges, k)), to = uint32_t(RangeFrom(polygons, ranges, k + 1));
                 q < to; ++q) {
                const auto [first, end] = PolygonRings(q);
                for (uint32_t ring = first; ring < end; ++ring) {
                    const uint32_t start = RingStart(ring), n = RingLength(ring);
                    uint32_t least = None, distinct = 0;
                    for (uint32_t i = 0; i < n; ++i) {
                        const uint32_t g = start + i, prev = start + (i + n - 1) % n;
                        if (m_ids[g] == m_ids[prev]) continue;
                        ++distinct;
                        if (least == None || Before(Vertex(g), Vertex(least))) least = g;
                    }
                    if (distinct < 3) {
                        faults[k] = {q, "a ring with fewer than three corners"};
                        return;
                    }
                    uint32_t prev = least, next = least;
                    do prev = start + (prev - start + n - 1) % n; while (m_ids[prev] == m_ids[least]);
                    do next = start + (next - start + 1) % n; while (m_ids[next] == m_ids[least]);
                    const int turn = Orient(Vertex(prev), Vertex(least), Vertex(next));
                    if (turn == 0) {
                        faults[k] = {q, "a ring that runs back along itself " + Near(Vertex(least))};
                        return;
                    }
                    // A shell's polygon lies inside it, a hole's outside.
                    m_interiorLeft[ring] = (turn > 0) == (ring == first);
                }
            }
        });
    for (const auto& [q, what] : faults)
        if (q != None) FailPolygons(q, None, "", what);
}

template <class A>
void TCoverage<A>::Prepare(int32_t passes, int threads) {
    m_passes = std::max(passes, 0);
    // The run is read: what grew as it came is cut to size.
    Distinct(threads);
    m_ringEnd.shrink_to_fit();
    m_polygonRingEnd.shrink_to_fit();
    m_recordPolygonEnd.shrink_to_fit();
    CheckRings(threads);
    BuildTopology(threads);
    Sides(threads);
    CheckInput(threads);
    // What only the input's check wants.
    TArray<TSides>().swap(m_sides);
    TArray<uint32_t>().swap(m_component);
    std::vector<uint8_t>().swap(m_interiorLeft);
    std::vector<uint8_t> asked(m_arcs.size());
    ForRange(m_arcs.size(), threads, [&](size_t i) {
        TArc& arc = m_arcs[i];
        arc.Passes = uint32_t(PassesAllowed(arc));
        arc.Changed = true;
        asked[i] = uint8_t(arc.Passes);
    });
    m_stats = {};
    m_stats.Arcs = int64_t(m_arcs.size());
    m_stats.SharedArcs = std::count_if(m_arcs.begin(), m_arcs.end(), [](const TArc& a) { return a.Shared; });
    for (bool clean = false; !clean; ++m_stats.Rounds) clean = CheckSmoothed(threads);
    // The records of the rings on either side of such an arc.
    for (size_t i = 0; i < m_arcs.size(); ++i) m_stats.Reduced += m_arcs[i].Passes != asked[i];
    if (m_stats.Reduced == 0) return;
    std::vector<uint8_t> reduced(Records(), 0);
    ForRange(Records(), threads, [&](size_t r) {
        const auto [q0, q1] = RecordPolygons(uint32_t(r));
        const uint32_t first = q0 < q1 ? PolygonRings(q0).first : 0, end = q0 < q1 ? PolygonRings(q1 - 1).second : 0;
        for (uint32_t slot = first == 0 ? 0 : m_ringArcEnd[first - 1]; first < end && slot < m_ringArcEnd[end - 1]; ++slot)
            if (m_arcs[m_ringArcs[slot] / 2].Passes != asked[m_ringArcs[slot] / 2]) reduced[r] = 1;
    });
    for (uint32_t r = 0; r < Records(); ++r)
        if (reduced[r]) m_stats.ReducedRecords.push_back(r);
}

template <class A>
void TCoverage<A>::BuildTopology(int threads) {
    const uint32_t occurrences = uint32_t(m_ids.size());
    const uint32_t rings = uint32_t(m_ringEnd.size());
    TArray<uint8_t> edges;
    TArray<uint32_t> ringPolygon, ringAt;
    Map(edges, occurrences, threads);
    Map(ringPolygon, rings, threads);
    Map(ringAt, (occurrences >> TRingWalk::Step) + 1, threads);
    ForRange(occurrences, threads, [&](size_t g) { edges[g] = Owned; });
    ForRange(rings, threads, [&](size_t ring) {
        if (m_ringEnd[ring] > RingStart(uint32_t(ring))) edges[m_ringEnd[ring] - 1] |= Last;
    });
    ForRange(m_polygonRingEnd.size(), threads, [&](size_t q) {
        const auto [first, end] = PolygonRings(uint32_t(q));
        std::fill(ringPolygon.begin() + first, ringPolygon.begin() + end, uint32_t(q));
    });
    ForRange(ringAt.size(), threads, [&](size_t k) {
        ringAt[k] = uint32_t(std::upper_bound(m_ringEnd.begin(), m_ringEnd.end(), uint32_t(k << TRingWalk::Step)) -
                             m_ringEnd.begin());
    });
    const TRingWalk walk{m_ids, m_ringEnd, edges, ringAt};

    // Each vertex's run heads in order, runHeads[headStart[v] ..
    // headStart[v + 1]): counted, placed, and each vertex's few sorted.
    const uint32_t vertices = uint32_t(m_vertices.size());
    TArray<uint32_t> headStart;
    Map(headStart, vertices + 1, threads);
    ForRange(vertices + 1, threads, [&](size_t v) { headStart[v] = 0; });
    const auto count = [](uint32_t& n) { return std::atomic_ref<uint32_t>(n).fetch_add(1, std::memory_order_relaxed); };
    ForRange(occurrences, threads, [&](size_t g) {
        if (walk.IsHead(uint32_t(g))) count(headStart[m_ids[g] + 1]);
    });
    PartialSum(headStart, threads);
    TArray<uint32_t> runHeads;
    Map(runHeads, headStart.back(), threads);
    ForRange(occurrences, threads, [&](size_t g) {
        if (walk.IsHead(uint32_t(g))) runHeads[count(headStart[m_ids[g]])] = uint32_t(g);
    });
    // Placing moved each vertex's start to the next one's.
    std::copy_backward(headStart.begin(), headStart.end() - 1, headStart.end());
    headStart[0] = 0;
    ForRange(vertices, threads, [&](size_t v) {
        std::sort(runHeads.begin() + headStart[v], runHeads.begin() + headStart[v + 1]);
    });
    const auto headsOf = [&](uint32_t v) {
        return std::span<const uint32_t>(runHeads.data() + headStart[v], headStart[v + 1] - headStart[v]);
    };

    // Where a ring shares an edge: the other run head at the same vertex
    // that has the edge's far end for a neighbour (`three` where two do).
    const auto partner = [&](uint32_t g, uint32_t far, bool* three = nullptr) {
        uint32_t found = None;
        for (const uint32_t h : headsOf(m_ids[g])) {
            if (h == g || (walk.NextId(h) != far && walk.PrevId(h) != far)) continue;
            if (found != None && three) *three = true;
            found = h;
        }
        return found;
    };

    // Round every shared corner: the polygons' claims on each side of each
    // edge and on each angle between edges agree, and where a ring's two
    // edges there have different partners (one of them none, maybe), what
    // lies beside it changes: the corner is a node of the ring (a break).
    // The first fault by vertex is told, whatever the threads.
    struct TFault {
        uint32_t vertex = None;
        uint32_t a = 0, b = None;
        std::string pair, alone;
    };
    const auto isBreak = [&](uint32_t g) { return (edges[g] & Break) != 0; };
    TConcurrentUnionFind components(rings, threads);
    std::mutex faultLock;
    TFault fault;
    const uint32_t blocks = std::min<uint32_t>(uint32_t(std::max(threads, 1)) * 16, std::max(vertices, 1u));
    struct TRay {
        uint32_t target;
        int32_t ccw = NoPolygon, cw = NoPolygon;
    };
    struct THead {
        uint32_t g, ring, prev, next;
    };
    struct TCorner {
        std::vector<TRay> rays;
        std::vector<THead> heads;
    };
    ForEach(
        blocks, threads, [] { return TCorner{}; },
        [&](TCorner& corner, size_t block) {
            auto& rays = corner.rays;
            auto& heads = corner.heads;
            const uint32_t from = uint32_t(uint64_t(vertices) * block / blocks);
            const uint32_t to = uint32_t(uint64_t(vertices) * (block + 1) / blocks);
            TFault found;
            const auto fail = [&](uint32_t v, int32_t a, int32_t b, std::string pair, std::string alone) {
                if (found.vertex != None) return;
                found = {v, uint32_t(a), b == NoPolygon ? None : uint32_t(b), std::move(pair), std::move(alone)};
            };
            for (uint32_t v = from; v < to && found.vertex == None; ++v) {
                if (headStart[v + 1] - headStart[v] < 2) continue;
                const P at = m_vertices[v];
                rays.clear();
                const auto ray = [&](uint32_t target) -> TRay& {
                    for (TRay& r : rays)
                        if (r.target == target) return r;
                    rays.push_back({target});
                    return rays.back();
                };
                const auto claim = [&](int32_t& side, int32_t polygon) {
                    if (side != NoPolygon) fail(v, side, polygon, "overlap " + Near(at), "overlaps itself " + Near(at));
                    side = polygon;
                };
                // The heads here with their rings and neighbours, and each
                // edge's partner among them.
                heads.clear();
                for (const uint32_t g : headsOf(v)) heads.push_back({g, walk.Ring(g), walk.PrevId(g), walk.NextId(g)});
                const auto partnerOf = [&](size_t i, uint32_t far, bool& three) {
                    size_t found = None;
                    for (size_t j = 0; j < heads.size(); ++j) {
                        if (j == i || (heads[j].prev != far && heads[j].next != far)) continue;
                        three |= found != None;
                        found = j;
                    }
                    return found;
                };
                for (size_t i = 0; i < heads.size(); ++i) {
                    const THead& h = heads[i];
                    components.Unite(heads[0].ring, h.ring);
                    bool three = false;
                    const size_t in = partnerOf(i, h.prev, three), out = partnerOf(i, h.next, three);
                    const int32_t polygon = int32_t(ringPolygon[h.ring]);
                    if (three)
                        fail(v, polygon, int32_t(ringPolygon[heads[in != None ? in : out].ring]),
                             "overlap along a boundary that three rings share " + Near(at),
                             "has rings that overlap along a boundary " + Near(at));
                    const uint32_t outRing = out == None ? None : heads[out].ring;
                    std::atomic_ref<uint8_t>(edges[h.g])
                        .store(uint8_t((edges[h.g] & Last) | (in != out ? Break : 0) | (outRing >= h.ring ? Owned : 0) |
                                       (out != None ? Shared : 0)),
                               std::memory_order_relaxed);
                    // The polygon lies on the ring's left or right: for the ray
                    // to the next corner its counterclockwise or clockwise
                    // side, for the ray back to the previous corner the other.
                    const bool left = m_interiorLeft[h.ring];
                    TRay& next = ray(h.next);
                    claim(left ? next.ccw : next.cw, polygon);
                    TRay& prev = ray(h.prev);
                    claim(left ? prev.cw : prev.ccw, polygon);
                }
                std::sort(rays.begin(), rays.end(), [&](const TRay& a, const TRay& b) {
                    return AngleBefore(at, m_vertices[a.target], m_vertices[b.target]);
                });
                const auto owner = [](const TRay& r) { return r.ccw != NoPolygon ? r.ccw : r.cw; };
                for (size_t i = 0; i < rays.size(); ++i) {
                    const TRay& a = rays[i];
                    const TRay& b = rays[(i + 1) % rays.size()];
                    if (a.ccw != NoPolygon && a.ccw == a.cw)
                        fail(v, a.ccw, NoPolygon, "", "lies on both sides of a boundary " + Near(at));
                    const P pa = m_vertices[a.target], pb = m_vertices[b.target];
                    if (!AngleBefore(at, pa, pb) && !AngleBefore(at, pb, pa) && a.target != b.target)
                        fail(v, owner(a), owner(b), "overlap along a boundary " + Near(at),
                             "has rings that overlap along a boundary " + Near(at));
                    // Each angle between two rays belongs to one polygon or to
                    // none, as seen from both.
                    if (a.ccw != b.cw)
                        fail(v, a.ccw != NoPolygon ? a.ccw : owner(a), b.cw != NoPolygon ? b.cw : owner(b),
                             "overlap " + Near(at), "overlaps itself " + Near(at));
                }
            }
            if (found.vertex == None) return;
            std::lock_guard lock(faultLock);
            if (found.vertex < fault.vertex) fault = std::move(found);
        });
    if (fault.vertex != None) FailPolygons(fault.a, fault.b, fault.pair, fault.alone);
    Map(m_component, rings, threads);
    ForRange(rings, threads, [&](size_t ring) { m_component[ring] = components.Find(uint32_t(ring)); });
    std::vector<std::atomic<uint32_t>>().swap(components.parent);
    TArray<uint32_t>().swap(ringPolygon);

    // The arcs, ring by ring: a shared arc is the first ring's of its two
    // (it owns it); the second finds it in the first at the same node,
    // starting there where both run the same way, ending there where not.
    // Counted while the heads are at hand, and each slot of an arc a ring
    // does not own given the head of the ring it shares the arc with; then,
    // the heads gone, the arcs made by their owners and found by the others.
    const auto otherRing = [&](uint32_t g) {
        const uint32_t h = partner(g, walk.NextId(g));
        return std::pair{h, h == None ? None : walk.Ring(h)};
    };
    const auto firstHead = [&](uint32_t ring) {
        uint32_t g = RingStart(ring);
        while (!walk.IsHead(g)) ++g;
        return g;
    };
    const auto slotsFrom = [&](uint32_t ring) { return ring == 0 ? 0u : m_ringArcEnd[ring - 1]; };
    // owned[ring]: the arcs of the rings before it.
    TArray<uint32_t> owned;
    Map(owned, rings + 1, threads);
    owned[0] = 0;
    Map(m_ringArcEnd, rings, threads);
    ForRange(rings, threads, [&](size_t r) {
        const uint32_t ring = uint32_t(r);
        uint32_t breaks = 0, own = 0;
        for (uint32_t g = RingStart(ring); g < m_ringEnd[ring]; ++g) {
            if (!isBreak(g)) continue;
            ++breaks;
            own += (edges[g] & Owned) != 0;
        }
        if (breaks == 0) own = (edges[firstHead(ring)] & Owned) != 0;
        m_ringArcEnd[ring] = std::max(breaks, 1u);
        owned[ring + 1] = own;
    });
    PartialSum(m_ringArcEnd, threads);
    PartialSum(owned, threads);
    Map(m_ringArcs, rings == 0 ? 0 : m_ringArcEnd.back(), threads);
    ForRange(rings, threads, [&](size_t r) {
        const uint32_t ring = uint32_t(r);
        uint32_t slot = slotsFrom(ring);
        bool any = false;
        for (uint32_t g = RingStart(ring); g < m_ringEnd[ring]; ++g) {
            if (!isBreak(g)) continue;
            any = true;
            m_ringArcs[slot++] = edges[g] & Owned ? None : otherRing(g).first;
        }
        if (!any) m_ringArcs[slot] = edges[firstHead(ring)] & Owned ? None : otherRing(firstHead(ring)).first;
    });

    // The closed arcs' stand-ins: a corner that no other arc touches where
    // there is one among its first (the window that smooths it then has its
    // smoothed point too), that is, one whose every head is of the arc's
    // own ring or of the ring that shares it. A ring without a break that
    // owns its arc owns it closed, the first of its own.
    const size_t ringRanges = Ranges(rings, threads);
    std::vector<std::vector<TQuery>> rangeQueries(ringRanges);
    ForRanges(rings, ringRanges, threads, [&](size_t k, size_t index) {
        const uint32_t ring = uint32_t(index);
        if (owned[ring + 1] == owned[ring] || m_ringArcEnd[ring] - slotsFrom(ring) != 1) return;
        const uint32_t start = RingStart(ring), n = RingLength(ring);
        bool any = false;
        for (uint32_t g = start; g < start + n && !any; ++g) any = isBreak(g);
        if (any) return;
        const uint32_t other = otherRing(firstHead(ring)).second;
        uint32_t corner = 0;
        for (uint32_t i = 0; i < std::min(n, WindowCorners - 2); ++i) {
            bool alone = true;
            for (const uint32_t h : headsOf(m_ids[start + i])) {
                const uint32_t r = walk.Ring(h);
                alone = r == ring || r == other;
                if (!alone) break;
            }
            if (alone) {
                corner = i;
                break;
            }
        }
        rangeQueries[k].push_back({m_ids[start + corner], owned[ring], corner});
    });
    m_queries.clear();
    for (auto& q : rangeQueries) m_queries.insert(m_queries.end(), q.begin(), q.end());
    std::vector<std::vector<TQuery>>().swap(rangeQueries);

    // The nodes, and what meets at each: the ends of arcs, and the arcs
    // that pass through without a node of their own (a ring touching
    // there), in vertex order: the vertices with a break among their heads,
    // a block of vertices a take, and the other heads there, each to be
    // found its arc once the arcs are made (in Arc meanwhile).
    m_nodes.clear();
    m_through.clear();
    const size_t vertexRanges = Ranges(vertices, threads);
    std::vector<std::vector<uint32_t>> rangeNodes(vertexRanges);
    std::vector<std::vector<TThrough>> rangeThrough(vertexRanges);
    ForRanges(vertices, vertexRanges, threads, [&](size_t k, size_t v) {
        const std::span<const uint32_t> here = headsOf(uint32_t(v));
        if (std::none_of(here.begin(), here.end(), isBreak)) return;
        rangeNodes[k].push_back(uint32_t(v));
        for (const uint32_t g : here)
            if (!isBreak(g)) rangeThrough[k].push_back({uint32_t(rangeNodes[k].size() - 1), g, walk.PrevId(g), walk.NextId(g)});
    });
    for (size_t k = 0; k < vertexRanges; ++k) {
        for (TThrough& t : rangeThrough[k]) t.Node += uint32_t(m_nodes.size());
        m_nodes.insert(m_nodes.end(), rangeNodes[k].begin(), rangeNodes[k].end());
        m_through.insert(m_through.end(), rangeThrough[k].begin(), rangeThrough[k].end());
    }
    std::vector<std::vector<uint32_t>>().swap(rangeNodes);
    std::vector<std::vector<TThrough>>().swap(rangeThrough);
    // The heads, the largest of the topology's arrays, are done with.
    TArray<uint32_t>().swap(runHeads);
    TArray<uint32_t>().swap(headStart);

    Map(m_arcs, owned[rings], threads);
    ForEach(
        rings, threads, [] { return std::vector<uint32_t>(); },
        [&](std::vector<uint32_t>& breaks, size_t r) {
            const uint32_t ring = uint32_t(r), start = RingStart(ring), n = RingLength(ring);
            uint32_t slot = slotsFrom(ring), arc = owned[ring];
            const auto make = [&](uint32_t from, uint32_t count, bool closed, bool shared) {
                m_arcs[arc] = {ring, from, count, 0, closed, shared, true};
                m_ringArcs[slot] = 2 * arc++;
            };
            breaks.clear();
            for (uint32_t g = start; g < m_ringEnd[ring]; ++g)
                if (isBreak(g)) breaks.push_back(g);
            if (breaks.empty()) {
                const uint8_t e = edges[firstHead(ring)];
                if (e & Owned) make(start, n, true, (e & Shared) != 0);
                return;
            }
            for (size_t k = 0; k < breaks.size(); ++k, ++slot) {
                const uint32_t from = breaks[k], to = breaks[(k + 1) % breaks.size()];
                // A ring with one node is one arc from it round to it again.
                if (edges[from] & Owned)
                    make(from, (to - from + n) % n + 1 + (breaks.size() == 1 ? n : 0), false, (edges[from] & Shared) != 0);
            }
        });
    std::vector<std::pair<uint32_t, uint32_t>> partnerStarts;
    std::mutex partnerLock;
    ForRange(rings, threads, [&](size_t r) {
        const uint32_t ring = uint32_t(r);
        uint32_t slot = slotsFrom(ring);
        const auto find = [&](uint32_t g, bool closed) {
            const uint32_t h = m_ringArcs[slot], other = walk.Ring(h);
            const bool against = walk.NextId(h) != walk.NextId(g);
            // The other ring's own arcs, which the other rings only read now.
            for (uint32_t a = owned[other]; a < owned[other + 1]; ++a) {
                const TArc& arc = m_arcs[a];
                const uint32_t s = RingStart(other);
                const uint32_t end = s + (arc.Start - s + arc.Count - 1) % RingLength(other);
                if (!closed && (against ? end : arc.Start) != h) continue;
                m_ringArcs[slot] = 2 * a + (against ? 1 : 0);
                if (closed) {
                    std::lock_guard lock(partnerLock);
                    partnerStarts.push_back({ring, h - s});
                }
                return;
            }
        };
        bool any = false;
        for (uint32_t g = RingStart(ring); g < m_ringEnd[ring]; ++g) {
            if (!isBreak(g)) continue;
            any = true;
            if (!(edges[g] & Owned)) find(g, false);
            ++slot;
        }
        if (!any && !(edges[firstHead(ring)] & Owned)) find(firstHead(ring), true);
    });
    m_partnerStart = std::move(partnerStarts);
    std::sort(m_partnerStart.begin(), m_partnerStart.end());

    // Each head through a node: the arc of its ring that holds it, the one
    // from its last break before it (from its last one of all, before the
    // first); once an arc, from the ring that owns it.
    ForRange(m_through.size(), threads, [&](size_t t) {
        const uint32_t g = m_through[t].Arc, ring = walk.Ring(g);
        uint32_t slot = m_ringArcEnd[ring] - 1;
        for (uint32_t k = RingStart(ring), seen = 0; k <= g; ++k)
            if (isBreak(k)) slot = slotsFrom(ring) + seen++;
        const uint32_t arc = m_ringArcs[slot] / 2;
        m_through[t].Arc = m_arcs[arc].Ring == ring ? arc : None;
    });
    std::erase_if(m_through, [](const TThrough& t) { return t.Arc == None; });
}

// Each arc's polygons on either side, from the rings that take it: its
// owner in its direction, the ring that shares it either way.
template <class A>
void TCoverage<A>::Sides(int threads) {
    Map(m_sides, m_arcs.size(), threads);
    ForRange(m_arcs.size(), threads, [&](size_t a) { m_sides[a] = {NoPolygon, NoPolygon}; });
    ForRange(m_polygonRingEnd.size(), threads, [&](size_t q) {
        const auto [first, end] = PolygonRings(uint32_t(q));
        for (uint32_t ring = first; ring < end; ++ring)
            for (uint32_t slot = ring == 0 ? 0 : m_ringArcEnd[ring - 1]; slot < m_ringArcEnd[ring]; ++slot) {
                TSides& sides = m_sides[m_ringArcs[slot] / 2];
                (m_interiorLeft[ring] != ((m_ringArcs[slot] & 1) != 0) ? sides.Left : sides.Right) = int32_t(q);
            }
    });
}

template <class A>
void TCoverage<A>::ArcCorners(const TArc& arc, uint32_t from, uint32_t count, std::vector<P>& out) const {
    const uint32_t start = RingStart(arc.Ring), n = RingLength(arc.Ring);
    out.resize(count);
    uint32_t i = (arc.Start - start + from) % n;
    for (uint32_t k = 0; k < count; ++k) {
        out[k] = m_vertices[m_ids[start + i]];
        if (++i == n) i = 0;
    }
}

template <class A>
uint32_t TCoverage<A>::ArcEndVertex(const TArc& arc) const {
    const uint32_t start = RingStart(arc.Ring);
    return m_ids[start + (arc.Start - start + arc.Count - 1) % RingLength(arc.Ring)];
}

template <class A>
void TCoverage<A>::SmoothArc(const TArc& arc, A& arith, std::vector<P>& out) const {
    thread_local std::vector<P> corners;
    ArcCorners(arc, 0, arc.Count, corners);
    if (arc.Closed)
        arith.Ring(corners, arc.Passes, out);
    else
        arith.Line(corners, arc.Passes, true, true, out);
}

template <class A>
void TCoverage<A>::Corners(uint32_t ring, std::vector<P>& out) const {
    out.resize(RingLength(ring));
    for (uint32_t i = 0; i < out.size(); ++i) out[i] = m_vertices[m_ids[RingStart(ring) + i]];
}

template <class A>
int32_t TCoverage<A>::PassesAllowed(const TArc& arc) const {
    const int32_t n = int32_t(arc.Count);
    return arc.Closed ? A::RingPasses(n, m_passes) : A::LinePasses(n, m_passes);
}

template <class A>
int32_t TCoverage<A>::RingPassesAllowed(uint32_t ring) const {
    int32_t fewest = m_passes;
    for (uint32_t slot = ring == 0 ? 0 : m_ringArcEnd[ring - 1]; slot < m_ringArcEnd[ring]; ++slot)
        fewest = std::min(fewest, PassesAllowed(m_arcs[m_ringArcs[slot] / 2]));
    return fewest;
}

template <class A>
void TCoverage<A>::SmoothRing(uint32_t ring, A& arith, std::vector<P>& out) const {
    const uint32_t lo = ring == 0 ? 0 : m_ringArcEnd[ring - 1], hi = m_ringArcEnd[ring];
    const TArc& first = m_arcs[m_ringArcs[lo] / 2];
    if (first.Closed && first.Ring != ring) {
        // A closed ring another ring owns: its points, from where this
        // ring starts, in this ring's direction. A pass of the cut makes
        // point 2i of edge i from corner i, so the owner's corner s leads
        // to its point s 2^p; the same ring the other way round runs the
        // points backwards, each edge's two swapping places, so a pass
        // takes point c - i to c' - i with c' = 2c - 1.
        thread_local std::vector<P> points;
        SmoothArc(first, arith, points);
        const int64_t n = int64_t(points.size());
        const auto at = std::lower_bound(m_partnerStart.begin(), m_partnerStart.end(),
                                         std::pair{ring, uint32_t{0}});
        const int64_t s = at->second, grow = int64_t{1} << first.Passes;
        const bool against = (m_ringArcs[lo] & 1) != 0;
        const int64_t c = against ? (s * grow - (grow - 1)) % n + n : (s * grow) % n;
        out.resize(size_t(n));
        for (int64_t i = 0; i < n; ++i) out[size_t(i)] = points[size_t(against ? (c - i % n + n) % n : (c + i) % n)];
        return;
    }
    if (first.Closed) {
        SmoothArc(first, arith, out);
        return;
    }
    out.clear();
    thread_local std::vector<P> points;
    for (uint32_t slot = lo; slot < hi; ++slot) {
        const TArc& arc = m_arcs[m_ringArcs[slot] / 2];
        SmoothArc(arc, arith, points);
        if (m_ringArcs[slot] & 1) std::reverse(points.begin(), points.end());
        // The last point is the next arc's first, the node between them.
        out.insert(out.end(), points.begin(), points.end() - 1);
    }
}

// A segment of an arc as a window gives it: its place among the arc's
// segments of positive length is its window and its rank there, of
// `count`. A closed arc's first window also gives a stand-in segment from
// the corner that stands for the arc to the smoothed point that does.
template <class A>
struct TCoverage<A>::TSegment {
    P a, b;
    uint32_t arc, window, rank, count;
    bool standIn;
};

namespace {

template <class P>
double X(P p) { return double(p.X); }
template <class P>
double Y(P p) { return double(p.Y); }

// Whether s lies above t where both cross the vertical line they share,
// for segments that do not cross: an end of one within the other's span
// tells which side it is on.
template <class P>
bool Higher(P sa, P sb, P ta, P tb) {
    if (sb.X < sa.X) std::swap(sa, sb);
    if (tb.X < ta.X) std::swap(ta, tb);
    for (const P& p : {sa, sb})
        if (ta.X <= p.X && p.X <= tb.X)
            if (const int o = Orient(ta, tb, p)) return o > 0;
    for (const P& p : {ta, tb})
        if (sa.X <= p.X && p.X <= sb.X)
            if (const int o = Orient(sa, sb, p)) return o < 0;
    return false;
}

template <class P>
bool OnSegment(P a, P b, P q) {
    return Orient(a, b, q) == 0 && std::min(a.X, b.X) <= q.X && q.X <= std::max(a.X, b.X) &&
           std::min(a.Y, b.Y) <= q.Y && q.Y <= std::max(a.Y, b.Y);
}

// How often the edge a -> b winds round q, counted where it crosses the
// horizontal through q (upwards +1, downwards -1); `on` where q lies on it.
template <class P>
int Winding(P a, P b, P q, bool& on) {
    if (OnSegment(a, b, q)) {
        on = true;
        return 0;
    }
    if (a.Y <= q.Y && q.Y < b.Y && Orient(a, b, q) > 0) return 1;
    if (b.Y <= q.Y && q.Y < a.Y && Orient(a, b, q) < 0) return -1;
    return 0;
}

}  // namespace

// The coverage's boundaries swept a column of tiles at a time, top down:
// every two segments that may meet are tested once (in the tile that holds
// the low corner of their boxes' overlap). The boundaries are those of the
// input, or the smoothed ones, each arc a window at a time, smoothed again
// in each tile it lies in, so that only a tile's segments are held at once.
//
// In the input, each ray finds the first segment below its point. In the
// smoothed coverage, each point that must keep its place (a node, a
// corner standing for a closed arc) is tested against every arc that was
// smoothed near it: the arc's corners, then its smoothed points back,
// make a loop (a window's loop closed by two short joins that the next
// window's loop runs the other way), and where the loops of one arc wind
// round the point, the smoothing swept the arc across it.
template <class A>
class TCoverage<A>::TSweep {
public:
    struct TRay {
        P At;
        uint32_t SkipComponent;
    };
    struct TFault {
        uint32_t ArcA, ArcB;
        TMeet Kind;
        P At;
    };

    TSweep(const TCoverage& c, bool smoothed, int threads) : m_c(c), m_smoothed(smoothed), m_threads(threads) {
        const auto& arcs = c.m_arcs;
        m_windowBase.resize(arcs.size() + 1);
        m_windowBase[0] = 0;
        for (size_t a = 0; a < arcs.size(); ++a) m_windowBase[a + 1] = m_windowBase[a] + Windows(arcs[a]);
        m_windowArc.resize(m_windowBase.back());
        for (uint32_t a = 0; a < arcs.size(); ++a)
            std::fill(m_windowArc.begin() + m_windowBase[a], m_windowArc.begin() + m_windowBase[a + 1], a);
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (const P& p : c.m_vertices) {
            minX = std::min(minX, X(p)), maxX = std::max(maxX, X(p));
            minY = std::min(minY, Y(p)), maxY = std::max(maxY, Y(p));
        }
        if (c.m_vertices.empty()) minX = minY = maxX = maxY = 0;
        const double magnitude = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY), 1.0});
        m_margin = smoothed ? A::Margin(magnitude, c.m_passes) : 0.0;
        minX -= m_margin, minY -= m_margin, maxX += m_margin, maxY += m_margin;
        // About 32 windows a tile: few windows lie in more than one.
        const double tiles = std::max(1.0, double(m_windowBase.back()) / 32.0);
        const double w = maxX - minX, h = maxY - minY;
        double size = std::sqrt(w * h / tiles);
        if (!(size > 0)) size = std::max(w, h) / tiles;
        if (!(size > 0)) size = 1;
        m_minX = minX, m_minY = minY, m_perSize = 1 / size;
        m_cols = uint32_t(std::min(w / size, 4 * tiles)) + 1;
        m_rows = uint32_t(std::min(h / size, 4 * tiles)) + 1;
    }

    // The input's rays, and the polygon above the first segment below each.
    std::vector<TRay> Rays;
    std::vector<int32_t> Claims;
    std::vector<TFault> Faults;
    // The smoothed coverage's points, the nodes' and then the closed arcs'
    // stand-ins', by number: each one's corner, and for a closed arc's
    // stand-in (in To, by the closed arc's query) the smoothed point that
    // stands for it after.
    P From(uint32_t q) const {
        const size_t nodes = m_c.m_nodes.size();
        return m_c.m_vertices[q < nodes ? m_c.m_nodes[q] : m_c.m_queries[q - nodes].Vertex];
    }
    std::vector<P> To;
    // Arcs to smooth with a pass fewer.
    std::vector<uint32_t> Culprits;

    static uint32_t Windows(const TArc& arc) {
        const uint32_t n = arc.Count + (arc.Closed ? 2 : 0);
        return n <= WindowCorners ? 1 : (n - 2 + WindowCorners - 3) / (WindowCorners - 2);
    }

    // Window k of the arc: its corners, and its points as the sweep sees
    // them (smoothed, or its corners).
    void WindowPoints(uint32_t a, uint32_t k, A& arith, std::vector<P>& corners, std::vector<P>& out) const {
        const TArc& arc = m_c.m_arcs[a];
        const uint32_t n = arc.Count + (arc.Closed ? 2 : 0);
        const uint32_t from = k * (WindowCorners - 2), count = std::min(WindowCorners, n - from);
        m_c.ArcCorners(arc, from, count, corners);
        if (!m_smoothed) {
            out = corners;
            return;
        }
        const uint32_t windows = Windows(arc);
        arith.Line(corners, arc.Passes, !arc.Closed && k == 0, !arc.Closed && k + 1 == windows, out);
    }

    void Run() {
        Register();
        std::vector<uint32_t> byTile, tileStart;
        if (m_smoothed) {
            const uint32_t nodes = uint32_t(m_c.m_nodes.size());
            Sort(nodes + m_c.m_queries.size(), byTile, tileStart, [&](uint32_t q) { return Tile(From(q)); },
                 size_t(m_cols) * m_rows);
            m_standIn.assign(m_c.m_arcs.size(), None);
            for (uint32_t q = 0; q < m_c.m_queries.size(); ++q)
                if (!(From(nodes + q) == To[q])) m_standIn[m_c.m_queries[q].Arc] = q;
        } else {
            // Rays by column, each column's from the top down.
            Sort(Rays.size(), byTile, tileStart, [&](uint32_t r) { return Col(X(Rays[r].At)); }, m_cols);
            for (uint32_t col = 0; col < m_cols; ++col)
                std::sort(byTile.begin() + tileStart[col], byTile.begin() + tileStart[col + 1],
                          [&](uint32_t i, uint32_t j) { return Row(Y(Rays[i].At)) > Row(Y(Rays[j].At)); });
            m_componentOf.resize(m_c.m_arcs.size());
            for (size_t a = 0; a < m_c.m_arcs.size(); ++a)
                m_componentOf[a] = m_c.m_component[m_c.m_arcs[a].Ring];
            Claims.assign(Rays.size(), NoPolygon);
        }
        std::mutex merge;
        ForEach(
            m_cols, m_threads, [] { return TColumnState{}; },
            [&](TColumnState& s, size_t col) {
                Column(uint32_t(col), byTile, tileStart, s);
                if (s.faults.empty() && s.culprits.empty()) return;
                std::lock_guard lock(merge);
                Faults.insert(Faults.end(), s.faults.begin(), s.faults.end());
                Culprits.insert(Culprits.end(), s.culprits.begin(), s.culprits.end());
                s.faults.clear();
                s.culprits.clear();
            });
        // The tiles' windows are done with; WindowPoints stays of use.
        std::vector<uint32_t>().swap(m_items);
        std::vector<uint32_t>().swap(m_tileStart);
    }

private:
    struct TPending {
        uint32_t ray;
        bool found = false;
        TSegment best;
    };
    // A point's count of one arc's loops so far, in its tile.
    struct TPointCount {
        uint32_t query;
        uint32_t arc = None;
        int winding = 0;
        bool skip = false;
    };
    // A segment's box, the cells of the tile's fine grid where it starts,
    // and whether it starts in the tile's column and row.
    struct TBox {
        double lo, hi, bottom, top;
        uint16_t cellX, cellY;
        bool fromCol, fromRow;
    };
    struct TColumnState {
        A arith;
        std::vector<P> corners, points;
        std::vector<TSegment> segments;
        std::vector<TBox> boxes;
        std::vector<uint32_t> cellStart, cellItems;
        std::vector<TPending> pending;
        std::vector<TPointCount> counts;
        std::vector<TFault> faults;
        std::vector<uint32_t> culprits;
    };

    // The one map from a coordinate to its tile, monotone, which every
    // placing of a point, box or segment goes through.
    uint32_t Col(double x) const {
        const double c = (x - m_minX) * m_perSize;
        return c < 1 ? 0 : c >= m_cols - 1 ? m_cols - 1 : uint32_t(c);
    }
    uint32_t Row(double y) const {
        const double r = (y - m_minY) * m_perSize;
        return r < 1 ? 0 : r >= m_rows - 1 ? m_rows - 1 : uint32_t(r);
    }
    size_t Tile(P p) const { return size_t(Col(X(p))) * m_rows + Row(Y(p)); }

    // The numbers below `items` grouped by key (below `keys`): byKey, and
    // where each key's start there.
    template <class Key>
    static void Sort(size_t items, std::vector<uint32_t>& byKey, std::vector<uint32_t>& start, Key key, size_t keys) {
        start.assign(keys + 1, 0);
        for (uint32_t i = 0; i < items; ++i) ++start[key(i) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        byKey.resize(items);
        std::vector<uint32_t> at(start.begin(), start.end() - 1);
        for (uint32_t i = 0; i < items; ++i) byKey[at[key(i)]++] = i;
    }

    // The box a window lies in: its corners' box, grown by how far the
    // smoothing may stray.
    std::array<double, 4> Box(uint32_t a, uint32_t k, std::vector<P>& corners) const {
        const TArc& arc = m_c.m_arcs[a];
        const uint32_t n = arc.Count + (arc.Closed ? 2 : 0);
        const uint32_t from = k * (WindowCorners - 2), count = std::min(WindowCorners, n - from);
        m_c.ArcCorners(arc, from, count, corners);
        std::array<double, 4> box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const P& p : corners) {
            box[0] = std::min(box[0], X(p)), box[1] = std::min(box[1], Y(p));
            box[2] = std::max(box[2], X(p)), box[3] = std::max(box[3], Y(p));
        }
        return {box[0] - m_margin, box[1] - m_margin, box[2] + m_margin, box[3] + m_margin};
    }

    void Register() {
        // Each window's tiles found once and held packed, a window that
        // spans more than 255 tiles a way found again; then counted, placed,
        // and each tile's windows put in order, whatever the threads did, so
        // that an arc's windows come one after another.
        const uint32_t windows = m_windowBase.back();
        const size_t tiles = size_t(m_cols) * m_rows;
        std::vector<uint64_t> span(windows);
        std::vector<std::atomic<uint32_t>> at(tiles + 1);
        const auto range = [&](uint32_t w, std::vector<P>& corners) {
            const uint32_t a = m_windowArc[w];
            const auto box = Box(a, w - m_windowBase[a], corners);
            return std::array<uint32_t, 4>{Col(box[0]), Col(box[2]), Row(box[1]), Row(box[3])};
        };
        ForEach(
            windows, m_threads, [] { return std::vector<P>(); },
            [&](std::vector<P>& corners, size_t w) {
                const auto [c0, c1, r0, r1] = range(uint32_t(w), corners);
                span[w] = c1 - c0 > 255 || r1 - r0 > 255 ? UINT64_MAX
                                                         : uint64_t(c0) << 40 | uint64_t(r0) << 16 | (c1 - c0) << 8 | (r1 - r0);
                for (uint32_t col = c0; col <= c1; ++col)
                    for (uint32_t row = r0; row <= r1; ++row)
                        at[size_t(col) * m_rows + row].fetch_add(1, std::memory_order_relaxed);
            });
        m_tileStart.resize(tiles + 1);
        uint32_t sum = 0;
        for (size_t t = 0; t <= tiles; ++t) {
            m_tileStart[t] = sum;
            sum += t < tiles ? at[t].load(std::memory_order_relaxed) : 0;
            at[t].store(m_tileStart[t], std::memory_order_relaxed);
        }
        m_items.resize(sum);
        ForEach(
            windows, m_threads, [] { return std::vector<P>(); },
            [&](std::vector<P>& corners, size_t w) {
                std::array<uint32_t, 4> r;
                if (span[w] == UINT64_MAX) {
                    r = range(uint32_t(w), corners);
                } else {
                    const uint64_t v = span[w];
                    const uint32_t c0 = uint32_t(v >> 40), r0 = uint32_t(v >> 16) & 0xFFFFFF;
                    r = {c0, c0 + uint32_t(v >> 8 & 0xFF), r0, r0 + uint32_t(v & 0xFF)};
                }
                for (uint32_t col = r[0]; col <= r[1]; ++col)
                    for (uint32_t row = r[2]; row <= r[3]; ++row)
                        m_items[at[size_t(col) * m_rows + row].fetch_add(1, std::memory_order_relaxed)] = uint32_t(w);
            });
        ForEach(
            tiles, m_threads, [] { return 0; },
            [&](int, size_t t) { std::sort(m_items.begin() + m_tileStart[t], m_items.begin() + m_tileStart[t + 1]); });
    }

    bool InTile(const TSegment& s, uint32_t col, uint32_t row) const {
        return Col(std::min(X(s.a), X(s.b))) <= col && col <= Col(std::max(X(s.a), X(s.b))) &&
               Row(std::min(Y(s.a), Y(s.b))) <= row && row <= Row(std::max(Y(s.a), Y(s.b)));
    }

    void Column(uint32_t col, const std::vector<uint32_t>& byTile, const std::vector<uint32_t>& tileStart,
                TColumnState& s) {
        s.pending.clear();
        uint32_t nextRay = m_smoothed ? 0 : tileStart[col];
        for (uint32_t row = m_rows; row-- > 0;) {
            const size_t tile = size_t(col) * m_rows + row;
            s.segments.clear();
            s.counts.clear();
            if (m_smoothed)
                for (uint32_t i = tileStart[tile]; i < tileStart[tile + 1]; ++i) s.counts.push_back({byTile[i]});
            for (uint32_t i = m_tileStart[tile]; i < m_tileStart[tile + 1]; ++i) {
                const uint32_t a = m_windowArc[m_items[i]], k = m_items[i] - m_windowBase[a];
                Segments(a, k, s, col, row);
            }
            for (TPointCount& c : s.counts) Judge(c, s);
            Pairs(col, row, s);
            if (m_smoothed) continue;
            while (nextRay < tileStart[col + 1] && Row(Y(Rays[byTile[nextRay]].At)) == row)
                s.pending.push_back({byTile[nextRay++], false, {}});
            Trace(row, s);
        }
        for (const TPending& p : s.pending) Answer(p);
    }

    void Segments(uint32_t a, uint32_t k, TColumnState& s, uint32_t col, uint32_t row) const {
        const TArc& arc = m_c.m_arcs[a];
        WindowPoints(a, k, s.arith, s.corners, s.points);
        // A window gives its segments but the last, which the next window
        // gives as its first; the last window of an open arc gives all.
        const bool last = k + 1 == Windows(arc);
        const size_t end = s.points.size() - (last && !arc.Closed ? 1 : 2);
        double box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const auto* list : {&s.corners, &s.points})
            for (const P& p : *list) {
                box[0] = std::min(box[0], X(p)), box[1] = std::min(box[1], Y(p));
                box[2] = std::max(box[2], X(p)), box[3] = std::max(box[3], Y(p));
            }
        // A window inside the tile gives it all its segments.
        const bool inside = Col(box[0]) == col && Col(box[2]) == col && Row(box[1]) == row && Row(box[3]) == row;
        const size_t first = s.segments.size();
        uint32_t rank = 0;
        for (size_t i = 0; i < end; ++i) {
            if (s.points[i] == s.points[i + 1]) continue;
            const TSegment seg{s.points[i], s.points[i + 1], a, k, rank++, 0, false};
            if (inside || InTile(seg, col, row)) s.segments.push_back(seg);
        }
        for (size_t i = first; i < s.segments.size(); ++i) s.segments[i].count = rank;
        if (!m_smoothed) return;
        if (k == 0 && m_standIn[a] != None) {
            const uint32_t q = m_standIn[a];
            const TSegment seg{From(uint32_t(m_c.m_nodes.size()) + q), To[q], a, 0, 0, 0, true};
            if (InTile(seg, col, row)) s.segments.push_back(seg);
        }
        // An arc that did not change swept nothing the last time.
        if (s.counts.empty() || arc.Passes == 0 || !arc.Changed) return;

        // The window's loop: its corners up to where the next window's
        // start, then its points from there back.
        const uint32_t n = arc.Count + (arc.Closed ? 2 : 0), from = k * (WindowCorners - 2);
        const uint32_t toCorner = !last ? WindowCorners - 2 : arc.Closed ? n - 2 - from : uint32_t(s.corners.size()) - 1;
        const size_t toPoint = !last || arc.Closed ? size_t(toCorner) << arc.Passes : s.points.size() - 1;
        for (TPointCount& c : s.counts) {
            const P q = From(c.query);
            if (X(q) < box[0] || X(q) > box[2] || Y(q) < box[1] || Y(q) > box[3]) continue;
            if (c.arc != a) {
                Judge(c, s);
                c = {c.query, a, 0, Exempt(c.query, a)};
            }
            if (c.skip) continue;
            bool on = false;
            int w = 0;
            for (uint32_t i = 0; i < toCorner; ++i) w += Winding(s.corners[i], s.corners[i + 1], q, on);
            w += Winding(s.corners[toCorner], s.points[toPoint], q, on);
            for (size_t i = toPoint; i > 0; --i) w += Winding(s.points[i], s.points[i - 1], q, on);
            w += Winding(s.points[0], s.corners[0], q, on);
            c.winding += on ? 1 << 20 : w;
        }
    }

    // The arcs a point's loops say nothing of: those it lies on (the
    // node's own, a ring through it, the closed arc it stands for).
    bool Exempt(uint32_t query, uint32_t a) const {
        const uint32_t node = query;
        if (node >= m_c.m_nodes.size()) return m_c.m_queries[query - m_c.m_nodes.size()].Arc == a;
        const TArc& arc = m_c.m_arcs[a];
        const uint32_t vertex = m_c.m_nodes[node];
        if (!arc.Closed && (m_c.m_ids[arc.Start] == vertex || m_c.ArcEndVertex(arc) == vertex)) return true;
        const auto through = std::equal_range(m_c.m_through.begin(), m_c.m_through.end(), TThrough{node, 0, 0, 0},
                                              [](const TThrough& x, const TThrough& y) { return x.Node < y.Node; });
        return std::any_of(through.first, through.second, [&](const TThrough& t) { return t.Arc == a; });
    }
    void Judge(TPointCount& c, TColumnState& s) const {
        if (c.arc != None && !c.skip && c.winding != 0) s.culprits.push_back(c.arc);
        c.arc = None;
    }

    // Whether two segments of one arc follow each other, as far as the
    // windows they come from can tell.
    bool Adjacent(TSegment s, TSegment t) const {
        if (s.window > t.window || (s.window == t.window && s.rank > t.rank)) std::swap(s, t);
        const TArc& arc = m_c.m_arcs[s.arc];
        if (s.window == t.window && t.rank == s.rank + 1) return true;
        if (t.window == s.window + 1 && s.rank + 1 == s.count && t.rank == 0) return true;
        return arc.Closed && s.window == 0 && s.rank == 0 && t.window + 1 == Windows(arc) && t.rank + 1 == t.count;
    }
    // Whether a smoothed segment may touch another at its end `at`: the
    // arc's first or last, there at the node it keeps, or an arc left as
    // it was.
    bool Anchored(const TSegment& s, P at) const {
        const TArc& arc = m_c.m_arcs[s.arc];
        if (arc.Passes == 0) return true;
        if (arc.Closed) return false;
        if (s.window == 0 && s.rank == 0 && at == m_c.m_vertices[m_c.m_ids[arc.Start]]) return true;
        return s.window + 1 == Windows(arc) && s.rank + 1 == s.count && at == m_c.m_vertices[m_c.ArcEndVertex(arc)];
    }

    // Every two segments of the tile whose boxes overlap, tested once: in
    // the tile, and the cell of a fine grid over it, that hold the low
    // corner of the overlap. Each map from a coordinate to its tile or cell
    // is monotone, so that corner's are the later of the two boxes' first
    // ones, and each box is held in the cells it spans.
    void Pairs(uint32_t col, uint32_t row, TColumnState& s) const {
        const auto& seg = s.segments;
        const uint32_t n = uint32_t(seg.size());
        if (n < 2) return;
        // Some one segment a cell.
        const uint32_t side = std::clamp(uint32_t(std::sqrt(double(n))), 1u, 64u);
        const auto cell = [&](double v, double low, uint32_t at) {
            const double c = ((v - low) * m_perSize - at) * side;
            return c < 1 ? 0u : c >= side - 1 ? side - 1 : uint32_t(c);
        };
        auto& boxes = s.boxes;
        auto& start = s.cellStart;
        auto& items = s.cellItems;
        boxes.resize(n);
        start.assign(side * side + 1, 0);
        std::array<uint32_t, 4> span;  // the last box's cells
        const auto cells = [&](const TBox& b) {
            return std::array<uint32_t, 4>{b.cellX, cell(b.hi, m_minX, col), b.cellY, cell(b.top, m_minY, row)};
        };
        for (uint32_t i = 0; i < n; ++i) {
            const P a = seg[i].a, b = seg[i].b;
            TBox& box = boxes[i];
            box.lo = std::min(X(a), X(b)), box.hi = std::max(X(a), X(b));
            box.bottom = std::min(Y(a), Y(b)), box.top = std::max(Y(a), Y(b));
            box.cellX = uint16_t(cell(box.lo, m_minX, col)), box.cellY = uint16_t(cell(box.bottom, m_minY, row));
            box.fromCol = Col(box.lo) == col, box.fromRow = Row(box.bottom) == row;
            span = cells(box);
            for (uint32_t y = span[2]; y <= span[3]; ++y)
                for (uint32_t x = span[0]; x <= span[1]; ++x) ++start[y * side + x + 1];
        }
        std::partial_sum(start.begin(), start.end(), start.begin());
        items.resize(start.back());
        for (uint32_t i = 0; i < n; ++i) {
            span = cells(boxes[i]);
            for (uint32_t y = span[2]; y <= span[3]; ++y)
                for (uint32_t x = span[0]; x <= span[1]; ++x) items[start[y * side + x]++] = i;
        }
        // Each cell's items now end where the next cell's start.
        for (uint32_t c = 0, from = 0; c < side * side; ++c) {
            const uint32_t to = start[c], cx = c % side, cy = c / side;
            for (uint32_t x = from; x < to; ++x) {
                const TBox& p = boxes[items[x]];
                for (uint32_t y = x + 1; y < to; ++y) {
                    const TBox& q = boxes[items[y]];
                    if (std::max(p.cellX, q.cellX) != cx || std::max(p.cellY, q.cellY) != cy) continue;
                    if (!(p.fromCol || q.fromCol) || !(p.fromRow || q.fromRow)) continue;
                    if (q.lo > p.hi || p.lo > q.hi || q.bottom > p.top || p.bottom > q.top) continue;
                    Pair(seg[items[x]], seg[items[y]], s);
                }
            }
            from = to;
        }
    }

    void Pair(const TSegment& p, const TSegment& q, TColumnState& s) const {
        const TArc& ap = m_c.m_arcs[p.arc];
        const TArc& aq = m_c.m_arcs[q.arc];
        if (m_smoothed && (p.standIn || q.standIn)) {
            // A stand-in meets nothing but its own arc.
            if (p.arc != q.arc && (ap.Changed || aq.Changed) && Meet(p.a, p.b, q.a, q.b).Kind != TMeet::None)
                Blame(p.arc, q.arc, s);
            return;
        }
        if (m_smoothed && ((!ap.Changed && !aq.Changed) || (ap.Passes == 0 && aq.Passes == 0))) return;
        if (p.arc == q.arc && p.window == q.window && (p.rank + 1 == q.rank || q.rank + 1 == p.rank)) {
            // One after the other, sharing a point: they meet elsewhere only
            // where the second runs back along the first.
            const TSegment& first = p.rank < q.rank ? p : q;
            const TSegment& second = p.rank < q.rank ? q : p;
            if (Orient(first.a, first.b, second.b) != 0 || Before(first.a, first.b) == Before(first.b, second.b))
                return;
            if (!m_smoothed)
                s.faults.push_back({p.arc, q.arc, TMeet::Overlap, first.b});
            else
                Blame(p.arc, q.arc, s);
            return;
        }
        const TMeeting<P> m = Meet(p.a, p.b, q.a, q.b);
        if (m.Kind == TMeet::None) return;
        if (m.Kind == TMeet::Touch && m.EndOfBoth) {
            // The input's boundaries meet at shared corners; the smoothed
            // ones only where one follows the other, or at a kept node.
            if (!m_smoothed) return;
            if (p.arc == q.arc && Adjacent(p, q)) return;
            if (Anchored(p, m.At) && Anchored(q, m.At)) return;
        }
        if (!m_smoothed)
            s.faults.push_back({p.arc, q.arc, m.Kind, m.At});
        else
            Blame(p.arc, q.arc, s);
    }
    void Blame(uint32_t a, uint32_t b, TColumnState& s) const {
        for (const uint32_t arc : {a, b})
            if (m_c.m_arcs[arc].Passes > 0) s.culprits.push_back(arc);
    }

    void Trace(uint32_t row, TColumnState& s) {
        for (size_t i = 0; i < s.pending.size();) {
            TPending& pending = s.pending[i];
            const TRay& ray = Rays[pending.ray];
            const P v = ray.At;
            for (const TSegment& seg : s.segments) {
                if (!(seg.a.X <= v.X && v.X < seg.b.X) && !(seg.b.X <= v.X && v.X < seg.a.X)) continue;
                if (m_componentOf[seg.arc] == ray.SkipComponent) continue;
                const int side = seg.a.X < seg.b.X ? Orient(seg.a, seg.b, v) : Orient(seg.b, seg.a, v);
                if (side <= 0) continue;
                if (!pending.found || Higher(seg.a, seg.b, pending.best.a, pending.best.b)) {
                    pending.best = seg;
                    pending.found = true;
                }
            }
            // Found for good once no tile below can hold a higher segment:
            // any such crosses the ray above this one's lower end.
            if (pending.found && Row(std::min(Y(pending.best.a), Y(pending.best.b))) >= row) {
                Answer(pending);
                pending = s.pending.back();
                s.pending.pop_back();
                continue;
            }
            ++i;
        }
    }

    // Each ray is answered by the one column it lies in.
    void Answer(const TPending& p) {
        if (!p.found) return;
        const TSides& sides = m_c.m_sides[p.best.arc];
        // Above a segment that runs to the right lies its arc's left.
        Claims[p.ray] = p.best.a.X < p.best.b.X ? sides.Left : sides.Right;
    }

    const TCoverage& m_c;
    bool m_smoothed;
    int m_threads;
    std::vector<uint32_t> m_windowBase;
    std::vector<uint32_t> m_componentOf;
    std::vector<uint32_t> m_standIn;  // per arc: the query it stands in for
    double m_minX = 0, m_minY = 0, m_perSize = 1, m_margin = 0;
    uint32_t m_cols = 1, m_rows = 1;
    std::vector<uint32_t> m_tileStart;
    std::vector<uint32_t> m_items;      // the tiles' windows
    std::vector<uint32_t> m_windowArc;  // each window's arc
};

template <class A>
void TCoverage<A>::CheckInput(int threads) {
    // Each group of touching boundaries lies in the polygon that has a hole
    // among them (its shell not among them), or in none.
    std::vector<int32_t> expected(m_ringEnd.size(), NoPolygon);
    for (uint32_t q = 0; q < m_polygonRingEnd.size(); ++q) {
        const auto [shell, end] = PolygonRings(q);
        for (uint32_t hole = shell + 1; hole < end; ++hole) {
            const uint32_t group = m_component[hole];
            if (group == m_component[shell]) continue;
            const std::string near = Near(Vertex(RingStart(hole)));
            if (expected[group] != NoPolygon && expected[group] != int32_t(q))
                FailPolygons(uint32_t(expected[group]), q, "overlap: both have a hole there " + near,
                             "has holes that overlap " + near);
            expected[group] = int32_t(q);
        }
    }
    TSweep sweep(*this, false, threads);
    std::vector<uint32_t> groups;
    for (uint32_t ring = 0; ring < m_ringEnd.size(); ++ring)
        if (m_component[ring] == ring) {
            groups.push_back(ring);
            sweep.Rays.push_back({Vertex(RingStart(ring)), ring});
        }
    sweep.Run();

    const auto polygon = [&](uint32_t a) {
        return uint32_t(m_sides[a].Left != NoPolygon ? m_sides[a].Left : m_sides[a].Right);
    };
    if (!sweep.Faults.empty()) {
        // The first by records, then by place, whatever the threads found first.
        const auto records = [&](const typename TSweep::TFault& f) {
            const uint32_t x = RecordOf(polygon(f.ArcA)), y = RecordOf(polygon(f.ArcB));
            return std::pair{std::min(x, y), std::max(x, y)};
        };
        const auto& f = *std::min_element(sweep.Faults.begin(), sweep.Faults.end(), [&](const auto& a, const auto& b) {
            return records(a) != records(b) ? records(a) < records(b) : Before(a.At, b.At);
        });
        const std::string near = Near(f.At);
        if (f.Kind == TMeet::Cross)
            FailPolygons(polygon(f.ArcA), polygon(f.ArcB), "cross " + near, "has boundaries that cross " + near);
        if (f.Kind == TMeet::Overlap)
            FailPolygons(polygon(f.ArcA), polygon(f.ArcB), "overlap along a boundary " + near,
                         "has boundaries that overlap " + near);
        FailPolygons(polygon(f.ArcA), polygon(f.ArcB), "meet " + near + " at a corner of only one of them",
                     "has boundaries that meet " + near + " at a corner of only one of them");
    }
    for (size_t i = 0; i < groups.size(); ++i) {
        const int32_t found = sweep.Claims[i], want = expected[groups[i]];
        if (found == want) continue;
        const std::string near = Near(sweep.Rays[i].At);
        if (want == NoPolygon)
            FailPolygons(uint32_t(found), PolygonOf(groups[i]), "overlap: one lies inside the other " + near,
                         "has a part inside another " + near);
        FailPolygons(uint32_t(want), found == NoPolygon ? None : uint32_t(found),
                     "overlap: a hole of one lies in the other " + near,
                     "has a hole outside its shell or inside another hole " + near);
    }
}

template <class A>
bool TCoverage<A>::CheckSmoothed(int threads) {
    TSweep sweep(*this, true, threads);
    std::mutex merge;
    std::vector<uint32_t> culprits;
    const auto blame = [&](const std::vector<uint32_t>& arcs) {
        if (arcs.empty()) return;
        std::lock_guard lock(merge);
        culprits.insert(culprits.end(), arcs.begin(), arcs.end());
    };
    struct TState {
        A arith;
        std::vector<P> corners, points;
        std::vector<uint32_t> culprits;
        std::vector<std::pair<P, uint32_t>> before, after;
    };

    // A closed arc's corner that stands for it, and its smoothed point;
    // one that smooths to fewer than three distinct points has gone.
    sweep.To.resize(m_queries.size());
    ForEach(
        m_queries.size(), threads, [] { return TState{}; },
        [&](TState& s, size_t i) {
            const TQuery& q = m_queries[i];
            P& to = sweep.To[i];
            to = m_vertices[q.Vertex];
            const TArc& arc = m_arcs[q.Arc];
            if (arc.Passes == 0) return;
            sweep.WindowPoints(q.Arc, 0, s.arith, s.corners, s.points);
            to = s.points[size_t(q.Corner) << arc.Passes];
            if (arc.Changed && TSweep::Windows(arc) == 1) {
                std::sort(s.points.begin(), s.points.end(), [](P a, P b) { return Before(a, b); });
                if (std::unique(s.points.begin(), s.points.end()) - s.points.begin() < 3) {
                    s.culprits.assign(1, q.Arc);
                    blame(s.culprits);
                }
            }
        });
    sweep.Run();
    blame(sweep.Culprits);

    // What meets at each node: the arcs' ends (arc index times two plus the
    // end), node k's from nodeItemEnd[k - 1] on, in arc order. Each node is
    // found from its vertex by counting the nodes before it, 64 vertices a
    // word of marks.
    const size_t words = m_vertices.size() / 64 + 1;
    std::vector<uint64_t> isNode(words, 0);
    std::vector<uint32_t> nodesBefore(words + 1, 0);
    ForRange(m_nodes.size(), threads, [&](size_t node) {
        const uint32_t v = m_nodes[node];
        std::atomic_ref<uint64_t>(isNode[v / 64]).fetch_or(uint64_t{1} << (v % 64), std::memory_order_relaxed);
    });
    ForRange(words, threads, [&](size_t w) { nodesBefore[w + 1] = uint32_t(std::popcount(isNode[w])); });
    PartialSum(nodesBefore, threads);
    const auto nodeOf = [&](uint32_t v) {
        return nodesBefore[v / 64] + uint32_t(std::popcount(isNode[v / 64] & ((uint64_t{1} << (v % 64)) - 1)));
    };
    const auto count = [](uint32_t& n) { return std::atomic_ref<uint32_t>(n).fetch_add(1, std::memory_order_relaxed); };
    std::vector<uint32_t> nodeItemEnd(m_nodes.size() + 1, 0);
    ForRange(m_arcs.size(), threads, [&](size_t a) {
        const TArc& arc = m_arcs[a];
        if (arc.Closed) return;
        count(nodeItemEnd[nodeOf(m_ids[arc.Start]) + 1]);
        count(nodeItemEnd[nodeOf(ArcEndVertex(arc)) + 1]);
    });
    PartialSum(nodeItemEnd, threads);
    TArray<uint32_t> nodeItems;
    Map(nodeItems, nodeItemEnd.back(), threads);
    ForRange(m_arcs.size(), threads, [&](size_t a) {
        const TArc& arc = m_arcs[a];
        if (arc.Closed) return;
        nodeItems[count(nodeItemEnd[nodeOf(m_ids[arc.Start])])] = uint32_t(2 * a);
        nodeItems[count(nodeItemEnd[nodeOf(ArcEndVertex(arc))])] = uint32_t(2 * a + 1);
    });
    // Placing moved each node's start to its end.
    nodeItemEnd.pop_back();
    ForRange(m_nodes.size(), threads, [&](size_t node) {
        std::sort(nodeItems.begin() + (node == 0 ? 0 : nodeItemEnd[node - 1]), nodeItems.begin() + nodeItemEnd[node]);
    });

    // Round each node the arcs must leave in the order they did, each its
    // own way.
    ForEach(
        m_nodes.size(), threads, [] { return TState{}; },
        [&](TState& s, size_t node) {
            const uint32_t lo = node == 0 ? 0 : nodeItemEnd[node - 1], hi = nodeItemEnd[node];
            const auto through = std::equal_range(m_through.begin(), m_through.end(), TThrough{uint32_t(node), 0, 0, 0},
                                                  [](const TThrough& a, const TThrough& b) { return a.Node < b.Node; });
            bool changed = false;
            for (uint32_t i = lo; i < hi; ++i) changed |= m_arcs[nodeItems[i] / 2].Changed;
            for (auto t = through.first; t != through.second; ++t) changed |= m_arcs[t->Arc].Changed;
            if (!changed) return;
            const P at = m_vertices[m_nodes[node]];
            auto& before = s.before;
            auto& after = s.after;
            before.clear();
            after.clear();
            const auto firstAway = [&](const std::vector<P>& points, bool fromEnd, P& out) {
                for (size_t k = 0; k < points.size(); ++k) {
                    const P p = points[fromEnd ? points.size() - 1 - k : k];
                    if (!(p == at)) {
                        out = p;
                        return true;
                    }
                }
                return false;
            };
            bool fault = false;
            for (uint32_t i = lo; i < hi; ++i) {
                const uint32_t a = nodeItems[i] / 2;
                const bool end = nodeItems[i] & 1;
                const TArc& arc = m_arcs[a];
                P in{}, out{};
                // The first point away is the smoothing of the three
                // corners at the end alone (each point of the cut depends on
                // an edge's two ends only); where those all smooth onto the
                // node, of the whole end window.
                const uint32_t few = std::min<uint32_t>(arc.Count, 3);
                ArcCorners(arc, end ? arc.Count - few : 0, few, s.corners);
                if (!firstAway(s.corners, end, in)) {
                    std::vector<P> all;
                    ArcCorners(arc, 0, arc.Count, all);
                    firstAway(all, end, in);
                }
                before.push_back({in, i});
                s.arith.Line(s.corners, arc.Passes, !end || few == arc.Count, end || few == arc.Count, s.points);
                if (!firstAway(s.points, end, out)) {
                    sweep.WindowPoints(a, end ? TSweep::Windows(arc) - 1 : 0, s.arith, s.corners, s.points);
                    fault |= !firstAway(s.points, end, out);
                }
                after.push_back({out, i});
            }
            for (auto t = through.first; t != through.second; ++t) {
                // A ring through the node that was smoothed has left it.
                if (m_arcs[t->Arc].Passes > 0) continue;
                const uint32_t label = hi + 2 * uint32_t(t - through.first);
                for (auto* list : {&before, &after}) {
                    list->push_back({m_vertices[t->Before], label});
                    list->push_back({m_vertices[t->After], label + 1});
                }
            }
            const auto byAngle = [&](const auto& u, const auto& v) { return AngleBefore(at, u.first, v.first); };
            if (!fault) {
                std::sort(before.begin(), before.end(), byAngle);
                std::sort(after.begin(), after.end(), byAngle);
                for (size_t k = 0; k + 1 < after.size() && !fault; ++k)
                    fault = !byAngle(after[k], after[k + 1]);
                size_t shift = 0;
                while (!fault && shift < after.size() && after[shift].second != before[0].second) ++shift;
                for (size_t k = 0; k < after.size() && !fault; ++k)
                    fault = after[(k + shift) % after.size()].second != before[k].second;
            }
            if (!fault) return;
            s.culprits.clear();
            for (uint32_t i = lo; i < hi; ++i)
                if (m_arcs[nodeItems[i] / 2].Passes > 0) s.culprits.push_back(nodeItems[i] / 2);
            blame(s.culprits);
        });

    ForRange(m_arcs.size(), threads, [&](size_t a) { m_arcs[a].Changed = false; });
    bool reduced = false;
    for (const uint32_t a : culprits) {
        TArc& arc = m_arcs[a];
        if (arc.Changed || arc.Passes == 0) continue;
        --arc.Passes;
        arc.Changed = reduced = true;
    }
    return !reduced;
}

template class TCoverage<TGridArithmetic>;
template class TCoverage<TDoubleArithmetic>;

}  // namespace lumask
