// SPDX-License-Identifier: MIT
// The vectorised pass of the corner cut: the arithmetic of CutEdge, bit for
// bit, in double precision with fused multiply-add, four coordinates at a
// time (x and y of two edges). Why it gives the same doubles:
//
// 1. Double rounding. Every value the extended arithmetic stores is rounded
//    twice: to the 64-bit significand of the x87 format, then to the 53
//    bits of a double. That differs from rounding once only when the first
//    rounding lands exactly on a midpoint between two doubles. So each
//    stored value is formed as an unevaluated sum hi + lo of two doubles, hi
//    the double nearest to it (|lo| <= ulp(hi) / 2), with a known bound on
//    how far hi + lo may lie from the exact value, and hi is accepted when
//    the exact value is provably farther than half a 64-bit unit
//    (ulp(hi) * 2^-12) from every midpoint. Accept() tests
//    |lo| < ulp(hi) * (1/2 - 2^-11 - 2^-18), which leaves ulp(hi) * 2^-12
//    for the error terms of steps 4 and 5; for a power of two hi, whose
//    lower neighbour is only ulp(hi) / 2 away, the limit is halved, which
//    still leaves ulp(hi) * 2^-13 above the same half unit there.
//
// 2. The endpoints. RoundCoord's rule for |v| < 2^51: 0 for |v| < 1/2,
//    else the truncation of the double sum v + 1/2, which truncates like
//    the exact one there. Lanes with |v| >= 2^30 - 1/2 are refused: below
//    that bound a coordinate rounds to at most 2^30 - 1 in magnitude, so it
//    needs no range test and the sum of two rounded endpoints stays within
//    2^31 - 2, exact in double and never overflowing; from 2^30 - 1/2 on a
//    coordinate may round to 2^30, and two such endpoints sum to 2^31. The
//    midpoint is that sum times 1/2, exact; adding +0 first turns the -0
//    that a truncation can give into the integer's +0.
//
// 3. The difference d = o - h, stored, is accepted when the double
//    subtraction is exact (TwoSum's error is 0), as it is for endpoints of
//    one sign within a factor of two of each other; then the extended one
//    is exact too.
//
// 4. The quotients u = d / EdgeDivisor and s = u / OffsetDivisor. The
//    divisors have 64-bit significands whose odd parts exceed 2^53, so
//    v / divisor is never a dyadic number for v != 0, and only its
//    approximation error counts. 1 / divisor is held as rh + rl to 2^-105
//    relative, and Quotient() forms v / divisor as hi + lo within
//    ulp(hi) * 2^-50, |lo| <= ulp(hi) * (1/2 + 2^-50), for |v| >= 2^-890,
//    where no step underflows: hi = fma(v, rh, v * rl) is within half an
//    ulp of v * (rh + rl) up to the product's own rounding, v * rh - hi
//    then spans at most 55 bits (so fmsub rounds it by 2^-53 of ulp(hi) at
//    most) and lo adds v * rl. u = 0 / EdgeDivisor is d itself, its sign
//    included; any other u must be at least 2^-890.
//
// 5. The new points m - s and s + m, stored, for s = round64(qh + ql) with
//    |qh + ql - q| within 2^-50 of ulp(qh), m a multiple of 1/2. The
//    extended sum is m + s exactly, which differs from m + qh + ql by at
//    most half a 64-bit unit of s; the binade test (4 * Binade(qh) <=
//    LowerBinade(hi)) keeps that below ulp(hi) * 2^-13 (s lies below
//    2^(E-1), E hi's exponent) and makes |m| > |qh|, so the two Fast2Sum
//    steps are exact: hi + lo = a1 + c exactly, and c's own rounding error
//    is below ulp(hi) * 2^-51. For u = 0 both points are m exactly.
//
// 6. What is refused, about one value in a thousand - a lane near a
//    midpoint, zero or tiny values, endpoints of opposite signs or far apart
//    in magnitude, coordinates of 2^30 - 1/2 or more - sends both edges of
//    its pair through CutEdge, which gives the identical doubles or raises
//    the error at the same edge. The pairs are finished in edge order, so a
//    failing edge leaves the same entries written as the plain pass.
//
// The error-free transformations rely on each operation being rounded on
// its own: the compiler would otherwise be free to fuse a product and a sum
// into one FMA (C++ allows that contraction, and GCC does it by default,
// across statements), so contraction is off in this file. The functions
// carry their own target attribute, so the file builds for any x86-64 and
// the pass runs only where the processor has AVX2 and FMA.
#include "subdivide_pass.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <algorithm>

#ifdef __clang__
#pragma clang fp contract(off)
#else
#pragma GCC optimize("fp-contract=off")
#endif

namespace lumask {

namespace {

struct TReciprocal {
    double hi;
    double lo;
};

TReciprocal MakeReciprocal(long double divisor) {
    // __float128 has a 113-bit significand: 1 / divisor to 2^-113, split
    // into two doubles to 2^-106 (the conversion from the x87 value is
    // exact).
    const __float128 r = static_cast<__float128>(1) / static_cast<__float128>(divisor);
    const double hi = static_cast<double>(r);
    return {hi, static_cast<double>(r - static_cast<__float128>(hi))};
}

const TReciprocal EdgeReciprocal = MakeReciprocal(EdgeDivisor);
const TReciprocal OffsetReciprocal = MakeReciprocal(OffsetDivisor);

using V = __m256d;

#define LUMASK_AVX2 __attribute__((target("avx2,fma")))
#define LUMASK_AVX2_INLINE __attribute__((target("avx2,fma"), always_inline)) inline

LUMASK_AVX2_INLINE V Splat(double x) { return _mm256_set1_pd(x); }
LUMASK_AVX2_INLINE V Abs(V x) { return _mm256_andnot_pd(Splat(-0.0), x); }
LUMASK_AVX2_INLINE V Lt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
LUMASK_AVX2_INLINE V Le(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
LUMASK_AVX2_INLINE V Eq(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
LUMASK_AVX2_INLINE V And(V a, V b) { return _mm256_and_pd(a, b); }
LUMASK_AVX2_INLINE V Or(V a, V b) { return _mm256_or_pd(a, b); }

// 2^E for x in [2^E, 2^(E+1)), as a double; 0 for zeros and subnormals.
LUMASK_AVX2_INLINE V Binade(V x) { return And(x, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000))); }

// The binade of hi's lower neighbourhood: Binade(hi) / 2 for a power of
// two (hi * (1 - 2^-53) is then its lower neighbour), else Binade(hi).
LUMASK_AVX2_INLINE V LowerBinade(V hi) { return Binade(_mm256_mul_pd(hi, Splat(1.0 - 0x1p-53))); }

// Both roundings of the exact value give hi (step 1). lowerBinade is
// LowerBinade(hi).
LUMASK_AVX2_INLINE V Accept(V lowerBinade, V lo) {
    const V limit = _mm256_mul_pd(lowerBinade, Splat(0x1p-53 - 0x1p-63 - 0x1p-70));
    return Lt(Abs(lo), limit);
}

// hi + lo = v / divisor (step 4). hi is ready after a product and one FMA;
// lo, needed only for the test, follows off that chain.
LUMASK_AVX2_INLINE void Quotient(V v, const TReciprocal& r, V& hi, V& lo) {
    const V rh = Splat(r.hi);
    const V rl = Splat(r.lo);
    hi = _mm256_fmadd_pd(v, rh, _mm256_mul_pd(v, rl));
    lo = _mm256_fmadd_pd(v, rl, _mm256_fmsub_pd(v, rh, hi));
}

// The coordinate rounding of four values as integer-valued doubles; `ok`
// is cleared where the bound of step 2 refuses them.
LUMASK_AVX2_INLINE V RoundLanes(V v, V& ok) {
    const V a = Abs(v);
    ok = Lt(a, Splat(0x1p30 - 0.5));
    const V t = _mm256_round_pd(_mm256_add_pd(v, Splat(0.5)), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    return And(t, Le(Splat(0.5), a));
}

// m + s or m - s (Sign = +1 or -1), stored (step 5).
template <int Sign>
LUMASK_AVX2_INLINE V OffsetPoint(V m, V qh, V ql, V qBinade4, V& ok) {
    const V sqh = Sign > 0 ? qh : _mm256_xor_pd(qh, Splat(-0.0));
    const V a1 = _mm256_add_pd(m, sqh);
    const V a2 = _mm256_sub_pd(sqh, _mm256_sub_pd(a1, m));
    const V c = Sign > 0 ? _mm256_add_pd(a2, ql) : _mm256_sub_pd(a2, ql);
    const V hi = _mm256_add_pd(a1, c);
    const V lo = _mm256_sub_pd(c, _mm256_sub_pd(hi, a1));
    const V lower = LowerBinade(hi);
    ok = And(ok, And(Le(qBinade4, lower), Accept(lower, lo)));
    return hi;
}

// The first half of edges k and k + 1 (k + 3 < n), lanes holding x and y
// of edge k, then of edge k + 1: the midpoint m and the stored quotient u.
// rh and okh are the roundings and range test of points k and k + 1; rn
// and okn are set to those of points k + 2 and k + 3. ok clears refused
// lanes.
LUMASK_AVX2_INLINE void FirstHalf(const TPointF* work, int32_t k, V rh, V okh, V& rn, V& okn, V& m, V& u,
                                  V& ok) {
    const V h = _mm256_loadu_pd(&work[k].X);
    const V o = _mm256_loadu_pd(&work[k + 1].X);
    rn = RoundLanes(_mm256_loadu_pd(&work[k + 2].X), okn);
    const V ro = _mm256_permute2f128_pd(rh, rn, 0x21);
    ok = And(okh, _mm256_permute2f128_pd(okh, okn, 0x21));

    // The midpoint of the rounded endpoints (step 2).
    m = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(rh, ro), Splat(0.0)), Splat(0.5));

    // d = o - h, stored (step 3).
    const V d = _mm256_sub_pd(o, h);
    const V bb = _mm256_sub_pd(d, o);
    const V de = _mm256_sub_pd(_mm256_sub_pd(o, _mm256_sub_pd(d, bb)), _mm256_add_pd(h, bb));
    ok = And(ok, Eq(de, Splat(0.0)));

    // u = d / EdgeDivisor, stored (step 4).
    const V dZero = Eq(d, Splat(0.0));
    V ul;
    Quotient(d, EdgeReciprocal, u, ul);
    const V uLower = LowerBinade(u);
    ok = And(ok, Or(dZero, And(Le(Splat(0x1p-890), uLower), Accept(uLower, ul))));
    u = _mm256_blendv_pd(u, d, dZero);
}

// The second half: A = m - s and B = s + m with s = u / OffsetDivisor in
// the 64-bit format (step 5). ok clears refused lanes.
LUMASK_AVX2_INLINE void SecondHalf(V m, V u, V& ok, V& a, V& b) {
    V qh, ql;
    Quotient(u, OffsetReciprocal, qh, ql);
    const V qBinade4 = _mm256_mul_pd(Binade(qh), Splat(4.0));
    V okA = ok, okB = ok;
    a = OffsetPoint<-1>(m, qh, ql, qBinade4, okA);
    b = OffsetPoint<+1>(m, qh, ql, qBinade4, okB);
    ok = Or(And(ok, Eq(u, Splat(0.0))), And(okA, okB));
}

// next[2k] = A of edge k, next[2k+1] = B of edge k, then edge k + 1.
LUMASK_AVX2_INLINE void StorePair(TPointF* next, int32_t k, V a, V b) {
    _mm256_storeu_pd(&next[2 * k].X, _mm256_permute2f128_pd(a, b, 0x20));
    _mm256_storeu_pd(&next[2 * k + 2].X, _mm256_permute2f128_pd(a, b, 0x31));
}

// Finishes the pair of edges k and k + 1 whose first half is m, u, ok: the
// vectorised result, or both edges through CutEdge (step 6).
LUMASK_AVX2_INLINE void FinishPair(const TPointF* work, TPointF* next, int32_t n, int32_t k, V m, V u, V ok) {
    V a, b;
    SecondHalf(m, u, ok, a, b);
    if (_mm256_movemask_pd(ok) == 0xF) {
        StorePair(next, k, a, b);
    } else {
        CutEdge(work, next, n, k);
        CutEdge(work, next, n, k + 1);
    }
}

// The halves are software-pipelined: each step starts a pair and finishes
// the one before it, two independent dependency chains that overlap. The
// pairs are finished, and their results stored or their errors raised, in
// edge order. A pair k, k + 1 reads points k .. k + 3, so it needs k + 3 < n
// as well as k + 1 < end, unless `padded` (work[n] and work[n + 1] repeat
// work[0] and work[1]); the edges left over go through CutEdge.
LUMASK_AVX2 void RunEdges(const TPointF* work, TPointF* next, int32_t n, int32_t first, int32_t end,
                          bool padded = false) {
    int32_t k = first;
    const int32_t limit = padded ? end - 1 : std::min(n - 3, end - 1);
    if (k < limit) {
        V okh, rn, okn, m, u, ok;
        const V rh = RoundLanes(_mm256_loadu_pd(&work[k].X), okh);
        FirstHalf(work, k, rh, okh, rn, okn, m, u, ok);
        for (k += 2; k < limit; k += 2) {
            V rn2, okn2, m2, u2, ok2;
            FirstHalf(work, k, rn, okn, rn2, okn2, m2, u2, ok2);
            FinishPair(work, next, n, k - 2, m, u, ok);
            rn = rn2;
            okn = okn2;
            m = m2;
            u = u2;
            ok = ok2;
        }
        FinishPair(work, next, n, k - 2, m, u, ok);
    }
    for (; k < end; ++k) CutEdge(work, next, n, k);
}

}  // namespace

bool VectorisedCutAvailable() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

bool CutEdgesVectorised(const TPointF* work, TPointF* next, int32_t n, int32_t first, int32_t end) {
    if (!VectorisedCutAvailable()) return false;
    RunEdges(work, next, n, first, end);
    return true;
}

bool CutEdgesPaddedVectorised(const TPointF* work, TPointF* next, int32_t n) {
    if (!VectorisedCutAvailable()) return false;
    RunEdges(work, next, n, 0, n, true);
    return true;
}

bool CutLineEdgesVectorised(const TPointF* work, TPointF* next, int32_t n) {
    if (!VectorisedCutAvailable()) return false;
    // A pair reads the point after its second edge only for the next pair.
    RunEdges(work, next, n, 0, n - 1, true);
    return true;
}

}  // namespace lumask

#else

namespace lumask {

bool VectorisedCutAvailable() { return false; }
bool CutEdgesVectorised(const TPointF*, TPointF*, int32_t, int32_t, int32_t) { return false; }
bool CutEdgesPaddedVectorised(const TPointF*, TPointF*, int32_t) { return false; }
bool CutLineEdgesVectorised(const TPointF*, TPointF*, int32_t) { return false; }

}  // namespace lumask

#endif
