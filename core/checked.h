// Checked 32-bit arithmetic, checked indexing and the one coordinate rounding.
//
// The program treats arithmetic overflow and bad indices as failures, never as
// wrap-around: each raises an exception carrying the exact text that the
// window shows in its error box.
#pragma once

#include <cstdint>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace lumask {

// Base of every failure the core raises; what() is the user-visible message.
class CoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IntOverflowError : public CoreError {
public:
    IntOverflowError() : CoreError("Integer overflow") {}
};

class RangeError : public CoreError {
public:
    RangeError() : CoreError("Range check error") {}
};

[[noreturn]] void ThrowIntOverflow();
[[noreturn]] void ThrowRangeError();

inline int32_t CheckedAdd(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) ThrowIntOverflow();
    return r;
}

inline int32_t CheckedSub(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) ThrowIntOverflow();
    return r;
}

inline int32_t CheckedMul(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) ThrowIntOverflow();
    return r;
}

// Index test for the fixed-size point arrays: 0 <= i < length.
inline void CheckIndex(int64_t i, size_t length) {
    if (i < 0 || static_cast<uint64_t>(i) >= length) ThrowRangeError();
}

template <class Array>
inline auto& At(Array& a, int64_t i) {
    CheckIndex(i, a.size());
    return a[static_cast<size_t>(i)];
}

// The coordinate rounding: truncate value + 1/2 toward zero, the sum formed
// in extended precision (x87 long double, 64-bit significand), so that
// 2.5 -> 3, -2.5 -> -2, -0.6 -> 0 and -10.7 -> -10. A result outside the
// 32-bit range (NaN included) is a range error.
inline int32_t RoundCoord(double v) {
    const long double s = static_cast<long double>(v) + 0.5L;
    // Truncation keeps s in range exactly when -2^31 - 1 < s < 2^31.
    if (!(s > -2147483649.0L && s < 2147483648.0L)) ThrowRangeError();
    return static_cast<int32_t>(s);
}

}  // namespace lumask
