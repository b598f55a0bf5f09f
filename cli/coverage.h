// SPDX-License-Identifier: MIT
// A run's polygons smoothed together as a coverage: every boundary that two
// polygons share is smoothed once, for both, so that neighbours keep
// meeting along the same points and no gap or overlap opens between them.
//
// The boundaries are split into arcs at their nodes: the corners where what
// lies on either side changes (three polygons meet, or a shared boundary
// meets the coverage's outside or a boundary of one polygon only). Each arc
// is smoothed once as a line with its end nodes kept, and every ring is put
// back together from its arcs. A ring that shares nothing has no node and
// is smoothed as a closed ring, exactly as without the coverage; a ring
// shared whole with one other (a hole that another polygon fills) is
// smoothed once as a closed ring, for both.
//
// The input must be a coverage, and is checked to be one before anything is
// smoothed: its rings have area, no two boundaries cross or meet except at
// a corner of both, no two polygons claim the same side of a boundary or
// the same angle at a corner, and every connected group of boundaries lies
// where its polygons say (a hole inside its polygon, an island in a hole,
// nothing inside another polygon). Anything else is a TCoverageError that
// names the records.
//
// Arcs smoothed apart can still cross where they meet at a sharp angle, or
// sweep across a small neighbour without crossing it; so the smoothed
// coverage is checked too: no two smoothed segments meet but where one
// follows the other or at a node both keep, the arcs leave every node in
// the order they came, and no arc's smoothing sweeps across a node or a
// corner standing for a closed ring. An arc found in such a place is
// smoothed again with one pass fewer, until none is: no pass gives an arc
// back as it came (but for the grid's rounding of a negative coordinate),
// and the input passed. Stats() says how many arcs that took.
//
// Generic over the arithmetic (coverage_arithmetic.h): the window's, on
// the 32-bit integer grid, or doubles.
//
// Plain C++; no toolkit.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "types.h"

namespace lumask {

inline constexpr uint32_t NoRecord = UINT32_MAX;

// An allocator that leaves a new element of a trivial type unset, so that
// a large array is first written where it is filled, on every thread, and
// not zeroed on one before.
template <class T>
struct TUnsetAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TUnsetAllocator<U>;
    };
    TUnsetAllocator() = default;
    template <class U>
    TUnsetAllocator(const TUnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using TArray = std::vector<T, TUnsetAllocator<T>>;
// Corners are numbered in 32 bits, with room for the walks' own marks.
inline constexpr uint64_t MaxCoverageCorners = (uint64_t{1} << 32) - 2;

// Why the records are not a coverage: the first record and, where two are
// to blame, the second, numbered as they were added from 0; What reads on
// after their names, as in "overlap near 120, 40".
class TCoverageError : public std::runtime_error {
public:
    TCoverageError(uint32_t first, uint32_t second, const std::string& what)
        : std::runtime_error(what), First(first), Second(second) {}
    uint32_t First;
    uint32_t Second;
};

struct TCoverageStats {
    int64_t Arcs = 0;         // open arcs and closed rings
    int64_t SharedArcs = 0;   // of them, shared by two rings
    int64_t Reduced = 0;      // smoothed with fewer passes than asked
    int32_t Rounds = 0;       // checks of the smoothed coverage
    std::vector<uint32_t> ReducedRecords;  // records with such an arc, in order
};

template <class A>
class TCoverage {
public:
    using P = typename A::Point;

    // The polygons, record by record: a record holds polygons, a polygon
    // rings, its first ring its shell. A ring is its corners without a
    // closing point.
    void AddRecord();
    void AddPolygon();
    void AddRing(std::span<const P> corners);

    // Checks the input, builds the arcs and chooses each arc's passes (at
    // most `passes`), on `threads` threads. Throws TCoverageError.
    void Prepare(int32_t passes, int threads);

    uint32_t Records() const { return uint32_t(m_recordPolygonEnd.size()); }
    // The corners added so far; a run holds fewer than MaxCoverageCorners.
    uint64_t CornerCount() const { return m_count; }
    // Record r's polygons [first, second) and polygon q's rings.
    std::pair<uint32_t, uint32_t> RecordPolygons(uint32_t r) const;
    std::pair<uint32_t, uint32_t> PolygonRings(uint32_t q) const;
    // Ring `ring` smoothed, without its closing point, into `out` (which it
    // replaces); `arith` holds the caller's scratch room. Safe to call from
    // several threads at once, each with its own `arith`.
    void SmoothRing(uint32_t ring, A& arith, std::vector<P>& out) const;
    // Ring `ring`'s corners, as they were added.
    void Corners(uint32_t ring, std::vector<P>& out) const;
    // The fewest passes the size of the ring's arcs allows (a ring or line
    // may have PointCapacity points), whatever the check took back.
    int32_t RingPassesAllowed(uint32_t ring) const;

    const TCoverageStats& Stats() const { return m_stats; }
    // What the coverage holds now, in bytes, for the measurements.
    size_t MemoryBytes() const;

    struct TSegment;
    class TSweep;

private:
    // An arc: Count corners of its owner's ring from occurrence Start (open:
    // node to node, both included; closed: the whole ring).
    struct TArc {
        uint32_t Ring;  // its owner
        uint32_t Start;
        // A ring holds at most MaxRecordPoints corners, and an arc one more.
        uint32_t Count : 24;
        uint32_t Passes : 5;
        uint32_t Closed : 1;
        uint32_t Shared : 1;
        uint32_t Changed : 1;
    };
    // The polygons on an arc's left and right in its own direction.
    struct TSides {
        int32_t Left, Right;
    };
    // A closed arc's stand-in: a corner of it (Corner, among its first)
    // that no smoothed arc may sweep across, as no node may, and whose
    // smoothed point stands for the arc after.
    struct TQuery {
        uint32_t Vertex = 0;
        uint32_t Arc = UINT32_MAX;
        uint32_t Corner = 0;
    };
    // An arc that passes through a node without ending there (a ring that
    // touches it), and its corners before and after the node.
    struct TThrough {
        uint32_t Node;
        uint32_t Arc;
        uint32_t Before;
        uint32_t After;
    };

    uint32_t RingOf(uint32_t occurrence) const;
    uint32_t PolygonOf(uint32_t ring) const;
    uint32_t RecordOf(uint32_t polygon) const;
    uint32_t RingStart(uint32_t ring) const { return ring == 0 ? 0 : m_ringEnd[ring - 1]; }
    uint32_t RingLength(uint32_t ring) const { return m_ringEnd[ring] - RingStart(ring); }
    P Vertex(uint32_t occurrence) const { return m_vertices[m_ids[occurrence]]; }
    // `count` corners of the arc from its corner `from`, in its own
    // direction, round its owner ring and on (a closed arc's corners go on
    // past its end: its first two again let a window see the closing edge).
    void ArcCorners(const TArc& arc, uint32_t from, uint32_t count, std::vector<P>& out) const;
    uint32_t ArcEndVertex(const TArc& arc) const;
    int32_t PassesAllowed(const TArc& arc) const;
    void SmoothArc(const TArc& arc, A& arith, std::vector<P>& out) const;

    void Distinct(int threads);
    void CheckRings(int threads);
    void BuildTopology(int threads);
    void Sides(int threads);
    void CheckInput(int threads);
    bool CheckSmoothed(int threads);
    [[noreturn]] void FailPolygons(uint32_t polygonA, uint32_t polygonB, const std::string& pair,
                                   const std::string& alone) const;
    std::string Near(P p) const;

    TArray<P> m_vertices;        // the distinct corners
    TArray<uint32_t> m_ids;      // each ring corner's vertex, ring after ring
    // The corners as they were added, until Distinct numbers them.
    static constexpr size_t RawBlock = size_t{1} << 20;
    std::vector<std::vector<P>> m_raw;
    uint64_t m_count = 0;
    std::vector<uint32_t> m_ringEnd;
    std::vector<uint32_t> m_polygonRingEnd;
    std::vector<uint32_t> m_recordPolygonEnd;
    std::vector<uint8_t> m_interiorLeft;  // per ring: its polygon lies left of it

    TArray<TArc> m_arcs;
    TArray<TSides> m_sides;  // per arc, while the input is checked
    // Each ring's arcs in ring order, from m_ringArcEnd[ring - 1]: arc index
    // times two, plus one where the ring runs against the arc.
    TArray<uint32_t> m_ringArcs;
    TArray<uint32_t> m_ringArcEnd;
    // Rings that take a closed arc another ring owns: where their first
    // corner lies in the owner's ring.
    std::vector<std::pair<uint32_t, uint32_t>> m_partnerStart;
    TArray<uint32_t> m_component;  // per ring: its group of touching boundaries, while the input is checked

    std::vector<uint32_t> m_nodes;    // each node's vertex, in vertex order
    std::vector<TThrough> m_through;  // arcs that pass through a node

    std::vector<TQuery> m_queries;
    int32_t m_passes = 0;
    TCoverageStats m_stats;
};

}  // namespace lumask
