// SPDX-License-Identifier: MIT
#include "chaikin.h"

#include <cassert>
#include <cstddef>

namespace lumask {
namespace {

// The two cut points of the edge a -> b; see the header for why this order.
template <int Dims>
inline void CutEdge(const double* a, const double* b, double* q, double* r, bool withQ, bool withR)
{
    // Each point lies a quarter of the edge in from its own end: a = 0 and b = 8 give q = 2 and r
    // = 6. A false flag leaves its target unwritten.
    for (int k = 0; k < Dims; ++k) {
        const double d = b[k] - a[k];
        if (withQ)
            q[k] = a[k] + d * 0.25;
        if (withR)
            r[k] = b[k] - d * 0.25;
    }
}

// The ring's last point must repeat its first, so n points make n - 1 edges. Two points per edge
// plus the closing one give 2n - 1.
template <int Dims>
void CutRingOf(const double* in, size_t n, double* out)
{
    double* o = out;
    for (size_t i = 0; i + 1 < n; ++i, o += 2 * Dims)
        CutEdge<Dims>(in + i * Dims, in + (i + 1) * Dims, o, o + Dims, true, true);
    // Copying the first output point, not computing it again, keeps the ring closed exactly, as
    // the next pass needs.
    for (int k = 0; k < Dims; ++k)
        o[k] = out[k];
}

// Both end points stay fixed, so the first edge yields only its r and the last only its q. Three
// points a, b, c become a, r of ab, q of bc, c. Two points come out unchanged.
template <int Dims>
void CutLineOf(const double* in, size_t n, double* out)
{
    double* o = out;
    for (int k = 0; k < Dims; ++k)
        o[k] = in[k];
    o += Dims;
    for (size_t i = 0; i + 1 < n; ++i) {
        const bool first = i == 0, last = i + 2 == n;
        // With q skipped on the first edge, r takes its slot so that no gap is left.
        CutEdge<Dims>(in + i * Dims, in + (i + 1) * Dims, o, first ? o : o + Dims, !first, !last);
        o += Dims * (int{!first} + int{!last});
    }
    for (int k = 0; k < Dims; ++k)
        o[k] = in[(n - 1) * Dims + k];
}

template <typename Cut2, typename Cut3, typename Cut4>
void Dispatch(int dims, Cut2 cut2, Cut3 cut3, Cut4 cut4)
{
    switch (dims) {
    case 2: cut2(); break;
    case 3: cut3(); break;
    default: cut4(); break;
    }
}

}  // namespace

void CutRing(std::span<const double> ring, int dims, std::vector<double>& out)
{
    assert(dims >= MinDims && dims <= MaxDims && ring.size() % size_t(dims) == 0);
    const size_t n = ring.size() / size_t(dims);
    assert(n >= 2);
    // The input must not view `out`: resizing may move the storage, and the cut reads points while
    // writing others.
    out.resize((2 * n - 1) * size_t(dims));
    Dispatch(
        dims, [&] { CutRingOf<2>(ring.data(), n, out.data()); },
        [&] { CutRingOf<3>(ring.data(), n, out.data()); },
        [&] { CutRingOf<4>(ring.data(), n, out.data()); });
}

void CutLine(std::span<const double> line, int dims, std::vector<double>& out)
{
    assert(dims >= MinDims && dims <= MaxDims && line.size() % size_t(dims) == 0);
    const size_t n = line.size() / size_t(dims);
    assert(n >= 2);
    out.resize((2 * n - 2) * size_t(dims));
    Dispatch(
        dims, [&] { CutLineOf<2>(line.data(), n, out.data()); },
        [&] { CutLineOf<3>(line.data(), n, out.data()); },
        [&] { CutLineOf<4>(line.data(), n, out.data()); });
}

namespace {

template <typename Cut>
void Smooth(std::span<const double> in, int dims, int32_t passes, std::vector<double>& out,
            std::vector<double>& scratch, Cut cut)
{
    if (passes < 1) {
        out.assign(in.begin(), in.end());
        return;
    }
    // The last pass lands in `out`: start in whichever buffer makes it so.
    std::vector<double>* to = passes % 2 == 1 ? &out : &scratch;
    // For three passes the targets are out, scratch, out; for two, scratch, out. The swap below
    // exchanges only the pointers.
    std::vector<double>* other = to == &out ? &scratch : &out;
    cut(in, dims, *to);
    for (int32_t p = 1; p < passes; ++p) {
        cut(std::span<const double>(*to), dims, *other);
        std::swap(to, other);
    }
}

// Points beyond the `fixed` ones double with each pass. A ring of 5 after two passes: 4, 8, 16,
// plus 1 is 17. Gives -1 when the count would exceed `limit`.
int64_t PointsAfter(int64_t n, int64_t fixed, int32_t passes, int64_t limit)
{
    int64_t grown = n - fixed;
    for (int32_t p = 0; p < passes; ++p) {
        // Testing against half the room before doubling keeps the product from overflowing.
        if (grown > (limit - fixed) / 2)
            return -1;
        grown *= 2;
    }
    // With no passes the loop tests nothing, so n itself is held to the limit here.
    return grown + fixed <= limit ? grown + fixed : -1;
}

}  // namespace

void SmoothRing(std::span<const double> ring, int dims, int32_t passes, std::vector<double>& out,
                std::vector<double>& scratch)
{
    Smooth(ring, dims, passes, out, scratch, CutRing);
}

void SmoothLine(std::span<const double> line, int dims, int32_t passes, std::vector<double>& out,
                std::vector<double>& scratch)
{
    Smooth(line, dims, passes, out, scratch, CutLine);
}

int64_t RingPointsAfter(int64_t n, int32_t passes, int64_t limit)
{
    return PointsAfter(n, 1, passes, limit);
}

int64_t LinePointsAfter(int64_t n, int32_t passes, int64_t limit)
{
    return PointsAfter(n, 2, passes, limit);
}

}  // namespace lumask
