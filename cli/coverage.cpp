// SPDX-License-Identifier: MIT
#include "coverage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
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

// Runs work(i) for i in [0, n) on `threads` threads, each taking the next
// index as it finishes one; `state` makes each thread's own scratch.
template <class MakeState, class Work>
void ForEach(size_t n, int threads, MakeState makeState, Work work) {
    std::atomic<size_t> next{0};
    const auto run = [&] {
        auto state = makeState();
        for (size_t i; (i = next.fetch_add(1)) < n;) work(state, i);
    };
    const int extra = int(std::min<size_t>(size_t(std::max(threads, 1)), std::max<size_t>(n, 1))) - 1;
    std::vector<std::thread> pool;
    pool.reserve(size_t(extra));
    for (int t = 0; t < extra; ++t) pool.emplace_back(run);
    run();
    for (auto& t : pool) t.join();
}

struct TUnionFind {
    std::vector<uint32_t> parent;
    explicit TUnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    uint32_t Find(uint32_t x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    }
    void Unite(uint32_t a, uint32_t b) {
        a = Find(a), b = Find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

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
    if (m_slots.size() < 2 * (m_vertices.size() + corners.size()) + 16) {
        // Grow the table to four times the vertices, and put them back.
        const size_t size = std::bit_ceil(4 * (m_vertices.size() + corners.size()) + 64);
        m_slots.assign(size, 0);
        for (uint32_t id = 0; id < m_vertices.size(); ++id) {
            size_t s = HashPoint(m_vertices[id]) & (size - 1);
            while (m_slots[s] != 0) s = (s + 1) & (size - 1);
            m_slots[s] = id + 1;
        }
    }
    const size_t mask = m_slots.size() - 1;
    for (const P& p : corners) {
        size_t s = HashPoint(p) & mask;
        uint32_t id;
        for (;;) {
            if (m_slots[s] == 0) {
                id = uint32_t(m_vertices.size());
                m_vertices.push_back(p);
                m_slots[s] = id + 1;
                break;
            }
            if (m_vertices[m_slots[s] - 1] == p) {
                id = m_slots[s] - 1;
                break;
            }
            s = (s + 1) & mask;
        }
        m_ids.push_back(id);
    }
    m_ringEnd.push_back(uint32_t(m_ids.size()));
    ++m_polygonRingEnd.back();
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
    return bytes(m_vertices) + bytes(m_ids) + bytes(m_slots) + bytes(m_ringEnd) + bytes(m_polygonRingEnd) +
           bytes(m_recordPolygonEnd) + bytes(m_interiorLeft) + bytes(m_arcs) + bytes(m_ringArcs) +
           bytes(m_ringArcEnd) + bytes(m_partnerStart) + bytes(m_component) + bytes(m_nodes) +
           bytes(m_nodeItemEnd) + bytes(m_nodeItems) + bytes(m_through) + bytes(m_queries);
}

// Occurrences, as the topology walks them: the corners of the rings in
// order, a run of equal corners standing for one (its head, the first of
// the run), each ring closed on itself.
namespace {

struct TRingWalk {
    const std::vector<uint32_t>& ids;
    const std::vector<uint32_t>& ringOf;
    const std::vector<uint32_t>& ringEnd;

    uint32_t Start(uint32_t g) const { return ringOf[g] == 0 ? 0 : ringEnd[ringOf[g] - 1]; }
    uint32_t End(uint32_t g) const { return ringEnd[ringOf[g]]; }
    uint32_t NextOcc(uint32_t g) const { return g + 1 == End(g) ? Start(g) : g + 1; }
    uint32_t PrevOcc(uint32_t g) const { return g == Start(g) ? End(g) - 1 : g - 1; }
    bool IsHead(uint32_t g) const { return ids[PrevOcc(g)] != ids[g]; }
    // The head of the next run and that of the one before.
    uint32_t NextHead(uint32_t g) const {
        uint32_t j = NextOcc(g);
        while (ids[j] == ids[g]) j = NextOcc(j);
        return j;
    }
    uint32_t PrevHead(uint32_t g) const {
        uint32_t j = PrevOcc(g);
        while (ids[PrevOcc(j)] == ids[j]) j = PrevOcc(j);
        return j;
    }
    uint32_t NextId(uint32_t g) const { return ids[NextHead(g)]; }
    uint32_t PrevId(uint32_t g) const { return ids[PrevOcc(g)]; }
};

}  // namespace

template <class A>
void TCoverage<A>::CheckRings() {
    // A ring needs three distinct corners in a row and a turn at its least
    // corner, which gives its direction: a ring whose least corner's
    // neighbours lie on one line with it runs back along itself there.
    m_interiorLeft.assign(m_ringEnd.size(), 0);
    for (uint32_t q = 0; q < m_polygonRingEnd.size(); ++q) {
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
            if (distinct < 3) FailPolygons(q, None, "", "a ring with fewer than three corners");
            uint32_t prev = least, next = least;
            do prev = start + (prev - start + n - 1) % n; while (m_ids[prev] == m_ids[least]);
            do next = start + (next - start + 1) % n; while (m_ids[next] == m_ids[least]);
            const int turn = Orient(Vertex(prev), Vertex(least), Vertex(next));
            if (turn == 0) FailPolygons(q, None, "", "a ring that runs back along itself " + Near(Vertex(least)));
            // A shell's polygon lies inside it, a hole's outside.
            m_interiorLeft[ring] = (turn > 0) == (ring == first);
        }
    }
}

template <class A>
void TCoverage<A>::Prepare(int32_t passes, int threads) {
    m_passes = std::max(passes, 0);
    std::vector<uint32_t>().swap(m_slots);
    CheckRings();
    BuildTopology();
    CheckInput(threads);
    std::vector<uint8_t> asked(m_arcs.size());
    for (size_t i = 0; i < m_arcs.size(); ++i) {
        TArc& arc = m_arcs[i];
        const int32_t n = int32_t(arc.Count);
        arc.Passes = uint8_t(arc.Closed ? A::RingPasses(n, m_passes) : A::LinePasses(n, m_passes));
        arc.Changed = true;
        asked[i] = arc.Passes;
    }
    m_stats = {};
    m_stats.Arcs = int64_t(m_arcs.size());
    m_stats.SharedArcs = std::count_if(m_arcs.begin(), m_arcs.end(), [](const TArc& a) { return a.Shared; });
    for (bool clean = false; !clean; ++m_stats.Rounds) clean = CheckSmoothed(threads);
    std::vector<uint8_t> reduced(Records(), 0);
    for (size_t i = 0; i < m_arcs.size(); ++i) {
        if (m_arcs[i].Passes == asked[i]) continue;
        ++m_stats.Reduced;
        for (const int32_t side : {m_arcs[i].Left, m_arcs[i].Right})
            if (side != NoPolygon) reduced[RecordOf(uint32_t(side))] = 1;
    }
    for (uint32_t r = 0; r < Records(); ++r)
        if (reduced[r]) m_stats.ReducedRecords.push_back(r);
}

template <class A>
void TCoverage<A>::BuildTopology() {
    const uint32_t occurrences = uint32_t(m_ids.size());
    std::vector<uint32_t> ringOf(occurrences);
    for (uint32_t ring = 0; ring < m_ringEnd.size(); ++ring)
        std::fill(ringOf.begin() + RingStart(ring), ringOf.begin() + m_ringEnd[ring], ring);
    const TRingWalk walk{m_ids, ringOf, m_ringEnd};

    // Each vertex's run heads, linked.
    std::vector<uint32_t> head(m_vertices.size(), None), link(occurrences, None);
    for (uint32_t g = occurrences; g-- > 0;) {
        if (!walk.IsHead(g)) continue;
        link[g] = head[m_ids[g]];
        head[m_ids[g]] = g;
    }

    // Where a ring shares an edge: the other run head at the same vertex
    // that has the edge's far end for a neighbour. A node is where a ring's
    // two edges have different partners (one of them none, maybe): there
    // what lies beside the ring changes.
    const auto partner = [&](uint32_t g, uint32_t far) {
        uint32_t found = None;
        for (uint32_t h = head[m_ids[g]]; h != None; h = link[h]) {
            if (h == g || (walk.NextId(h) != far && walk.PrevId(h) != far)) continue;
            if (found != None)
                FailPolygons(PolygonOf(ringOf[g]), PolygonOf(ringOf[h]),
                             "overlap along a boundary that three rings share " + Near(Vertex(g)),
                             "has rings that overlap along a boundary " + Near(Vertex(g)));
            found = h;
        }
        return found;
    };
    std::vector<uint8_t> isBreak(occurrences, 0);
    TUnionFind components(m_ringEnd.size());
    struct TRay {
        uint32_t target;
        int32_t ccw = NoPolygon, cw = NoPolygon;
    };
    std::vector<TRay> rays;
    for (uint32_t v = 0; v < m_vertices.size(); ++v) {
        if (head[v] == None || link[head[v]] == None) continue;
        const P at = m_vertices[v];
        const std::string near = Near(at);
        rays.clear();
        const auto ray = [&](uint32_t target) -> TRay& {
            for (TRay& r : rays)
                if (r.target == target) return r;
            rays.push_back({target});
            return rays.back();
        };
        const auto claim = [&](int32_t& side, int32_t polygon) {
            if (side != NoPolygon)
                FailPolygons(uint32_t(side), uint32_t(polygon), "overlap " + near, "overlaps itself " + near);
            side = polygon;
        };
        for (uint32_t g = head[v]; g != None; g = link[g]) {
            components.Unite(ringOf[head[v]], ringOf[g]);
            isBreak[g] = partner(g, walk.PrevId(g)) != partner(g, walk.NextId(g));
            // The polygon lies on the ring's left or right: for the ray to
            // the next corner that is its counterclockwise or clockwise
            // side, for the ray back to the previous corner the other.
            const int32_t polygon = int32_t(PolygonOf(ringOf[g]));
            const bool left = m_interiorLeft[ringOf[g]];
            TRay& next = ray(walk.NextId(g));
            claim(left ? next.ccw : next.cw, polygon);
            TRay& prev = ray(walk.PrevId(g));
            claim(left ? prev.cw : prev.ccw, polygon);
        }
        // Round the corner, each angle between two rays belongs to one
        // polygon or to none, as seen from both of them.
        std::sort(rays.begin(), rays.end(), [&](const TRay& a, const TRay& b) {
            return AngleBefore(at, m_vertices[a.target], m_vertices[b.target]);
        });
        const auto owner = [](const TRay& r) { return r.ccw != NoPolygon ? r.ccw : r.cw; };
        for (size_t i = 0; i < rays.size(); ++i) {
            const TRay& a = rays[i];
            const TRay& b = rays[(i + 1) % rays.size()];
            if (a.ccw != NoPolygon && a.ccw == a.cw)
                FailPolygons(uint32_t(a.ccw), None, "", "lies on both sides of a boundary " + near);
            const P pa = m_vertices[a.target], pb = m_vertices[b.target];
            if (rays.size() > 1 && !AngleBefore(at, pa, pb) && !AngleBefore(at, pb, pa))
                FailPolygons(uint32_t(owner(a)), uint32_t(owner(b)), "overlap along a boundary " + near,
                             "has rings that overlap along a boundary " + near);
            if (a.ccw != b.cw) {
                const int32_t x = a.ccw != NoPolygon ? a.ccw : owner(a);
                const int32_t y = b.cw != NoPolygon ? b.cw : owner(b);
                FailPolygons(uint32_t(x), y == NoPolygon ? None : uint32_t(y), "overlap " + near,
                             "overlaps itself " + near);
            }
        }
    }
    m_component.resize(m_ringEnd.size());
    for (uint32_t ring = 0; ring < m_ringEnd.size(); ++ring) m_component[ring] = components.Find(ring);

    // The arcs, ring by ring. A shared arc is made by the first of its two
    // rings; the second finds it at the same node, starting or ending there.
    m_arcs.clear();
    m_ringArcs.clear();
    m_ringArcEnd.clear();
    m_partnerStart.clear();
    std::vector<uint32_t> arcStart;  // beside m_ringArcs: where it starts in that ring
    std::vector<uint32_t> breaks;
    const auto side = [&](TArc& arc, uint32_t ring, bool against) {
        (m_interiorLeft[ring] != against ? arc.Left : arc.Right) = int32_t(PolygonOf(ring));
    };
    const auto ringSlots = [&](uint32_t ring) {
        return std::pair{ring == 0 ? 0u : m_ringArcEnd[ring - 1], m_ringArcEnd[ring]};
    };
    for (uint32_t ring = 0; ring < m_ringEnd.size(); ++ring) {
        const uint32_t start = RingStart(ring), n = RingLength(ring);
        breaks.clear();
        for (uint32_t g = start; g < start + n; ++g)
            if (isBreak[g]) breaks.push_back(g);
        if (breaks.empty()) {
            uint32_t first = start;
            while (!walk.IsHead(first)) ++first;
            const uint32_t h = partner(first, walk.NextId(first));
            const uint32_t other = h == None ? None : ringOf[h];
            if (other != None && other < ring) {
                const uint32_t arc = m_ringArcs[ringSlots(other).first] / 2;
                const bool against = walk.NextId(h) != walk.NextId(first);
                m_ringArcs.push_back(2 * arc + (against ? 1 : 0));
                arcStart.push_back(first);
                m_partnerStart.push_back({ring, h - RingStart(other)});
                side(m_arcs[arc], ring, against);
            } else {
                TArc arc;
                arc.Start = start;
                arc.Count = n;
                arc.Closed = true;
                arc.Shared = other != None;
                side(arc, ring, false);
                m_ringArcs.push_back(2 * uint32_t(m_arcs.size()));
                arcStart.push_back(start);
                m_arcs.push_back(arc);
            }
            m_ringArcEnd.push_back(uint32_t(m_ringArcs.size()));
            continue;
        }
        for (size_t k = 0; k < breaks.size(); ++k) {
            const uint32_t from = breaks[k], to = breaks[(k + 1) % breaks.size()];
            const uint32_t h = partner(from, walk.NextId(from));
            const uint32_t other = h == None ? None : ringOf[h];
            if (other != None && other < ring) {
                // Its arc in the other ring starts at h where that ring runs
                // the same way, and ends there where it runs against this one.
                const bool against = walk.NextId(h) != walk.NextId(from);
                const auto [lo, hi] = ringSlots(other);
                uint32_t slot = uint32_t(std::lower_bound(arcStart.begin() + lo, arcStart.begin() + hi, h) -
                                         arcStart.begin());
                if (against) slot = slot == lo ? hi - 1 : slot - 1;
                const uint32_t entry = m_ringArcs[slot] ^ (against ? 1 : 0);
                m_ringArcs.push_back(entry);
                arcStart.push_back(from);
                side(m_arcs[entry / 2], ring, (entry & 1) != 0);
            } else {
                TArc arc;
                arc.Start = from;
                // A ring with one node is one arc from it round to it again.
                arc.Count = (to - from + n) % n + 1 + (breaks.size() == 1 ? n : 0);
                arc.Shared = other != None;
                side(arc, ring, false);
                m_ringArcs.push_back(2 * uint32_t(m_arcs.size()));
                arcStart.push_back(from);
                m_arcs.push_back(arc);
            }
        }
        m_ringArcEnd.push_back(uint32_t(m_ringArcs.size()));
    }

    // The nodes, and what meets at each: the ends of arcs, and the arcs
    // that pass through without a node of their own (a ring touching there).
    m_nodes.clear();
    m_through.clear();
    std::vector<uint32_t> nodeOf(m_vertices.size(), None);
    for (uint32_t g = 0; g < occurrences; ++g)
        if (isBreak[g] && nodeOf[m_ids[g]] == None) {
            nodeOf[m_ids[g]] = uint32_t(m_nodes.size());
            m_nodes.push_back(m_ids[g]);
        }
    m_nodeItemEnd.assign(m_nodes.size(), 0);
    for (const TArc& arc : m_arcs) {
        if (arc.Closed) continue;
        ++m_nodeItemEnd[nodeOf[m_ids[arc.Start]]];
        ++m_nodeItemEnd[nodeOf[ArcEndVertex(arc)]];
    }
    std::partial_sum(m_nodeItemEnd.begin(), m_nodeItemEnd.end(), m_nodeItemEnd.begin());
    m_nodeItems.resize(m_nodes.empty() ? 0 : m_nodeItemEnd.back());
    for (uint32_t a = uint32_t(m_arcs.size()); a-- > 0;) {
        const TArc& arc = m_arcs[a];
        if (arc.Closed) continue;
        m_nodeItems[--m_nodeItemEnd[nodeOf[ArcEndVertex(arc)]]] = 2 * a + 1;
        m_nodeItems[--m_nodeItemEnd[nodeOf[m_ids[arc.Start]]]] = 2 * a;
    }
    // Each node's items now start at m_nodeItemEnd[node]: shift to ends.
    m_nodeItemEnd.erase(m_nodeItemEnd.begin());
    m_nodeItemEnd.push_back(uint32_t(m_nodeItems.size()));
    for (uint32_t node = 0; node < m_nodes.size(); ++node)
        for (uint32_t g = head[m_nodes[node]]; g != None; g = link[g]) {
            if (isBreak[g]) continue;
            const uint32_t ring = ringOf[g];
            const auto [lo, hi] = ringSlots(ring);
            const auto at = std::upper_bound(arcStart.begin() + lo, arcStart.begin() + hi, g);
            const uint32_t slot = at == arcStart.begin() + lo ? hi - 1 : uint32_t(at - arcStart.begin()) - 1;
            const uint32_t arc = m_ringArcs[slot] / 2;
            // Once an arc, from the ring that owns it, in its direction.
            if (ringOf[m_arcs[arc].Start] != ring) continue;
            m_through.push_back({node, arc, walk.PrevId(g), walk.NextId(g)});
        }

    // The points no smoothed arc may sweep across: every node, and a
    // corner of every closed arc, one that no other ring touches where
    // there is one among its first (the window that smooths it then has its
    // smoothed point too).
    m_queries.clear();
    for (uint32_t node = 0; node < m_nodes.size(); ++node) m_queries.push_back({m_nodes[node], None, node, 0});
    for (uint32_t a = 0; a < m_arcs.size(); ++a) {
        const TArc& arc = m_arcs[a];
        if (!arc.Closed) continue;
        uint32_t corner = 0;
        for (uint32_t i = 0; i < std::min(arc.Count, WindowCorners - 2); ++i) {
            const uint32_t v = m_ids[arc.Start + i];
            if (link[head[v]] == None) {
                corner = i;
                break;
            }
        }
        m_queries.push_back({m_ids[arc.Start + corner], a, None, corner});
    }
}

template <class A>
void TCoverage<A>::ArcCorners(const TArc& arc, uint32_t from, uint32_t count, std::vector<P>& out) const {
    const uint32_t ring = RingOf(arc.Start);
    const uint32_t start = RingStart(ring), n = RingLength(ring);
    out.resize(count);
    uint32_t i = (arc.Start - start + from) % n;
    for (uint32_t k = 0; k < count; ++k) {
        out[k] = m_vertices[m_ids[start + i]];
        if (++i == n) i = 0;
    }
}

template <class A>
uint32_t TCoverage<A>::ArcEndVertex(const TArc& arc) const {
    const uint32_t ring = RingOf(arc.Start);
    const uint32_t start = RingStart(ring);
    return m_ids[start + (arc.Start - start + arc.Count - 1) % RingLength(ring)];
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
void TCoverage<A>::SmoothRing(uint32_t ring, A& arith, std::vector<P>& out) const {
    const uint32_t lo = ring == 0 ? 0 : m_ringArcEnd[ring - 1], hi = m_ringArcEnd[ring];
    const TArc& first = m_arcs[m_ringArcs[lo] / 2];
    if (first.Closed && RingOf(first.Start) != ring) {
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
        double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
        for (const P& p : c.m_vertices) {
            minX = std::min(minX, X(p)), maxX = std::max(maxX, X(p));
            minY = std::min(minY, Y(p)), maxY = std::max(maxY, Y(p));
        }
        if (c.m_vertices.empty()) minX = minY = maxX = maxY = 0;
        const double magnitude = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY), 1.0});
        m_margin = smoothed ? A::Margin(magnitude, c.m_passes) : 0.0;
        minX -= m_margin, minY -= m_margin, maxX += m_margin, maxY += m_margin;
        // About eight windows a tile.
        const double tiles = std::max(1.0, double(m_windowBase.back()) / 8.0);
        const double w = maxX - minX, h = maxY - minY;
        double size = std::sqrt(w * h / tiles);
        if (!(size > 0)) size = std::max(w, h) / tiles;
        if (!(size > 0)) size = 1;
        m_minX = minX, m_minY = minY, m_size = size;
        m_cols = uint32_t(std::min(w / size, 4 * tiles)) + 1;
        m_rows = uint32_t(std::min(h / size, 4 * tiles)) + 1;
    }

    // The input's rays, and the polygon above the first segment below each.
    std::vector<TRay> Rays;
    std::vector<int32_t> Claims;
    std::vector<TFault> Faults;
    // The smoothed coverage's points: each query's corner, and for a
    // closed arc the smoothed point that stands for it after.
    std::vector<P> From, To;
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
            Sort(From, byTile, tileStart, [&](uint32_t q) { return Tile(From[q]); }, size_t(m_cols) * m_rows);
            m_standIn.assign(m_c.m_arcs.size(), None);
            for (uint32_t q = 0; q < m_c.m_queries.size(); ++q)
                if (m_c.m_queries[q].Arc != None && !(From[q] == To[q])) m_standIn[m_c.m_queries[q].Arc] = q;
        } else {
            // Rays by column, each column's from the top down.
            Sort(Rays, byTile, tileStart, [&](uint32_t r) { return Col(X(Rays[r].At)); }, m_cols);
            for (uint32_t col = 0; col < m_cols; ++col)
                std::sort(byTile.begin() + tileStart[col], byTile.begin() + tileStart[col + 1],
                          [&](uint32_t i, uint32_t j) { return Row(Y(Rays[i].At)) > Row(Y(Rays[j].At)); });
            m_componentOf.resize(m_c.m_arcs.size());
            for (size_t a = 0; a < m_c.m_arcs.size(); ++a)
                m_componentOf[a] = m_c.m_component[m_c.RingOf(m_c.m_arcs[a].Start)];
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
    struct TColumnState {
        A arith;
        std::vector<P> corners, points;
        std::vector<TSegment> segments;
        std::vector<uint32_t> byX;
        std::vector<TPending> pending;
        std::vector<TPointCount> counts;
        std::vector<TFault> faults;
        std::vector<uint32_t> culprits;
    };

    uint32_t Col(double x) const {
        const double c = std::floor((x - m_minX) / m_size);
        return c <= 0 ? 0 : c >= m_cols - 1 ? m_cols - 1 : uint32_t(c);
    }
    uint32_t Row(double y) const {
        const double r = std::floor((y - m_minY) / m_size);
        return r <= 0 ? 0 : r >= m_rows - 1 ? m_rows - 1 : uint32_t(r);
    }
    size_t Tile(P p) const { return size_t(Col(X(p))) * m_rows + Row(Y(p)); }

    // Indices of `items` grouped by key (below `keys`): byKey, and where
    // each key's start there.
    template <class T, class Key>
    static void Sort(const std::vector<T>& items, std::vector<uint32_t>& byKey, std::vector<uint32_t>& start, Key key,
                     size_t keys) {
        start.assign(keys + 1, 0);
        for (uint32_t i = 0; i < items.size(); ++i) ++start[key(i) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        byKey.resize(items.size());
        std::vector<uint32_t> at(start.begin(), start.end() - 1);
        for (uint32_t i = 0; i < items.size(); ++i) byKey[at[key(i)]++] = i;
    }

    std::pair<uint32_t, uint32_t> WindowOf(uint32_t w) const {
        const uint32_t a = uint32_t(std::upper_bound(m_windowBase.begin(), m_windowBase.end(), w) -
                                    m_windowBase.begin()) - 1;
        return {a, w - m_windowBase[a]};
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
        const uint32_t windows = m_windowBase.back();
        const size_t tiles = size_t(m_cols) * m_rows;
        std::vector<std::atomic<uint32_t>> count(tiles + 1);
        const auto each = [&](auto visit) {
            ForEach(
                windows, m_threads, [] { return std::vector<P>(); },
                [&](std::vector<P>& corners, size_t w) {
                    const auto [a, k] = WindowOf(uint32_t(w));
                    const auto box = Box(a, k, corners);
                    for (uint32_t col = Col(box[0]); col <= Col(box[2]); ++col)
                        for (uint32_t row = Row(box[1]); row <= Row(box[3]); ++row)
                            visit(size_t(col) * m_rows + row, uint32_t(w));
                });
        };
        each([&](size_t tile, uint32_t) { count[tile + 1].fetch_add(1, std::memory_order_relaxed); });
        m_tileStart.resize(tiles + 1);
        m_tileStart[0] = 0;
        for (size_t t = 0; t < tiles; ++t) m_tileStart[t + 1] = m_tileStart[t] + count[t + 1].load();
        m_items.resize(m_tileStart[tiles]);
        for (size_t t = 0; t < tiles; ++t) count[t].store(m_tileStart[t]);
        each([&](size_t tile, uint32_t w) { m_items[count[tile].fetch_add(1, std::memory_order_relaxed)] = w; });
        // In window order within a tile, whatever the threads did: an arc's
        // windows come one after another.
        ForEach(
            m_cols, m_threads, [] { return 0; },
            [&](int, size_t col) {
                for (size_t t = col * m_rows; t < (col + 1) * m_rows; ++t)
                    std::sort(m_items.begin() + m_tileStart[t], m_items.begin() + m_tileStart[t + 1]);
            });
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
                const auto [a, k] = WindowOf(m_items[i]);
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
        const size_t first = s.segments.size();
        uint32_t rank = 0;
        for (size_t i = 0; i < end; ++i) {
            if (s.points[i] == s.points[i + 1]) continue;
            const TSegment seg{s.points[i], s.points[i + 1], a, k, rank++, 0, false};
            if (InTile(seg, col, row)) s.segments.push_back(seg);
        }
        for (size_t i = first; i < s.segments.size(); ++i) s.segments[i].count = rank;
        if (!m_smoothed) return;
        if (k == 0 && m_standIn[a] != None) {
            const TSegment seg{From[m_standIn[a]], To[m_standIn[a]], a, 0, 0, 0, true};
            if (InTile(seg, col, row)) s.segments.push_back(seg);
        }
        // An arc that did not change swept nothing the last time.
        if (s.counts.empty() || arc.Passes == 0 || !arc.Changed) return;

        // The window's loop: its corners up to where the next window's
        // start, then its points from there back.
        const uint32_t n = arc.Count + (arc.Closed ? 2 : 0), from = k * (WindowCorners - 2);
        const uint32_t toCorner = !last ? WindowCorners - 2 : arc.Closed ? n - 2 - from : uint32_t(s.corners.size()) - 1;
        const size_t toPoint = !last || arc.Closed ? size_t(toCorner) << arc.Passes : s.points.size() - 1;
        double box[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
        for (const auto* list : {&s.corners, &s.points})
            for (const P& p : *list) {
                box[0] = std::min(box[0], X(p)), box[1] = std::min(box[1], Y(p));
                box[2] = std::max(box[2], X(p)), box[3] = std::max(box[3], Y(p));
            }
        for (TPointCount& c : s.counts) {
            const P q = From[c.query];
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
        const TQuery& q = m_c.m_queries[query];
        if (q.Arc != None) return q.Arc == a;
        const auto lo = q.Node == 0 ? 0 : m_c.m_nodeItemEnd[q.Node - 1], hi = m_c.m_nodeItemEnd[q.Node];
        for (uint32_t i = lo; i < hi; ++i)
            if (m_c.m_nodeItems[i] / 2 == a) return true;
        const auto through = std::equal_range(m_c.m_through.begin(), m_c.m_through.end(), TThrough{q.Node, 0, 0, 0},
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

    void Pairs(uint32_t col, uint32_t row, TColumnState& s) const {
        auto& seg = s.segments;
        s.byX.resize(seg.size());
        std::iota(s.byX.begin(), s.byX.end(), 0u);
        const auto lo = [&](uint32_t i) { return std::min(X(seg[i].a), X(seg[i].b)); };
        const auto hi = [&](uint32_t i) { return std::max(X(seg[i].a), X(seg[i].b)); };
        std::sort(s.byX.begin(), s.byX.end(), [&](uint32_t i, uint32_t j) { return lo(i) < lo(j); });
        for (size_t x = 0; x < s.byX.size(); ++x) {
            const TSegment& p = seg[s.byX[x]];
            const double right = hi(s.byX[x]);
            for (size_t y = x + 1; y < s.byX.size() && lo(s.byX[y]) <= right; ++y) {
                const TSegment& q = seg[s.byX[y]];
                const double pyLo = std::min(Y(p.a), Y(p.b)), pyHi = std::max(Y(p.a), Y(p.b));
                const double qyLo = std::min(Y(q.a), Y(q.b)), qyHi = std::max(Y(q.a), Y(q.b));
                if (qyLo > pyHi || pyLo > qyHi) continue;
                if (Col(lo(s.byX[y])) != col || Row(std::max(pyLo, qyLo)) != row) continue;
                Pair(p, q, s);
            }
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
        const TArc& arc = m_c.m_arcs[p.best.arc];
        // Above a segment that runs to the right lies its arc's left.
        Claims[p.ray] = p.best.a.X < p.best.b.X ? arc.Left : arc.Right;
    }

    const TCoverage& m_c;
    bool m_smoothed;
    int m_threads;
    std::vector<uint32_t> m_windowBase;
    std::vector<uint32_t> m_componentOf;
    std::vector<uint32_t> m_standIn;  // per arc: the query it stands in for
    double m_minX = 0, m_minY = 0, m_size = 1, m_margin = 0;
    uint32_t m_cols = 1, m_rows = 1;
    std::vector<uint32_t> m_tileStart, m_items;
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
        return uint32_t(m_arcs[a].Left != NoPolygon ? m_arcs[a].Left : m_arcs[a].Right);
    };
    if (!sweep.Faults.empty()) {
        const auto records = [&](const typename TSweep::TFault& f) {
            const uint32_t x = RecordOf(polygon(f.ArcA)), y = RecordOf(polygon(f.ArcB));
            return std::pair{std::min(x, y), std::max(x, y)};
        };
        const auto& f = *std::min_element(sweep.Faults.begin(), sweep.Faults.end(),
                                          [&](const auto& a, const auto& b) { return records(a) < records(b); });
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
    };

    // A closed arc's corner that stands for it, and its smoothed point;
    // one that smooths to fewer than three distinct points has gone.
    sweep.From.resize(m_queries.size());
    sweep.To.resize(m_queries.size());
    ForEach(
        m_queries.size(), threads, [] { return TState{}; },
        [&](TState& s, size_t i) {
            const TQuery& q = m_queries[i];
            sweep.From[i] = sweep.To[i] = m_vertices[q.Vertex];
            if (q.Arc == None) return;
            const TArc& arc = m_arcs[q.Arc];
            if (arc.Passes == 0) return;
            sweep.WindowPoints(q.Arc, 0, s.arith, s.corners, s.points);
            sweep.To[i] = s.points[size_t(q.Corner) << arc.Passes];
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

    // Round each node the arcs must leave in the order they did, each its
    // own way.
    ForEach(
        m_nodes.size(), threads, [] { return TState{}; },
        [&](TState& s, size_t node) {
            const uint32_t lo = node == 0 ? 0 : m_nodeItemEnd[node - 1], hi = m_nodeItemEnd[node];
            const auto through = std::equal_range(m_through.begin(), m_through.end(), TThrough{uint32_t(node), 0, 0, 0},
                                                  [](const TThrough& a, const TThrough& b) { return a.Node < b.Node; });
            bool changed = false;
            for (uint32_t i = lo; i < hi; ++i) changed |= m_arcs[m_nodeItems[i] / 2].Changed;
            for (auto t = through.first; t != through.second; ++t) changed |= m_arcs[t->Arc].Changed;
            if (!changed) return;
            const P at = m_vertices[m_nodes[node]];
            std::vector<std::pair<P, uint32_t>> before, after;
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
                const uint32_t a = m_nodeItems[i] / 2;
                const bool end = m_nodeItems[i] & 1;
                const TArc& arc = m_arcs[a];
                P in{}, out{};
                ArcCorners(arc, 0, arc.Count, s.corners);
                firstAway(s.corners, end, in);
                before.push_back({in, i});
                sweep.WindowPoints(a, end ? TSweep::Windows(arc) - 1 : 0, s.arith, s.corners, s.points);
                fault |= !firstAway(s.points, end, out);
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
                if (m_arcs[m_nodeItems[i] / 2].Passes > 0) s.culprits.push_back(m_nodeItems[i] / 2);
            blame(s.culprits);
        });

    for (TArc& arc : m_arcs) arc.Changed = false;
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

}  // namespace lumask
