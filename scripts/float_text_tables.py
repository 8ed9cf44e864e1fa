#!/usr/bin/env python3
"""Writes src/platform/core/float_text_tables.inc: the powers of ten that the float formatter
and parser (src/platform/core/float_text.cpp) multiply by, and checks the integer formulas for
logarithms that the code uses over every exponent it meets.

    python3 scripts/float_text_tables.py            # rewrite the table
    python3 scripts/float_text_tables.py --check    # only check that the table is current
    python3 scripts/float_text_tables.py --lemma    # prove the formatter's rounding (below)

Each entry is 10^e scaled by a power of two into [2^127, 2^128) and rounded down:
    entry(e) = floor(10^e * 2^(127 - floor(log2(10^e)))),  e from -342 to 324.
The parser uses it as it is (a truncated power); the formatter adds 1 (rounded up). The
formatter's float path uses the upper 64 bits plus 1.
"""
import os
import sys

E_MIN, E_MAX = -342, 324


def floor_log2_pow10(e):
    """floor(log2(10^e)), exactly."""
    if e >= 0:
        return (10**e).bit_length() - 1
    # 10^-n is never a power of two for n >= 1: floor(-log2(10^n)) = -ceil(log2(10^n)).
    return -((10**-e).bit_length())


def entry(e):
    b = floor_log2_pow10(e)
    s = 127 - b
    if e >= 0:
        v = (10**e << s) if s >= 0 else (10**e >> -s)
    else:
        v = (1 << s) // 10**-e
    assert (1 << 127) <= v < (1 << 128), e
    return v


def floor_log10_pow2(q):
    """floor(q * log10(2)), exactly."""
    if q >= 0:
        return len(str(2**q)) - 1
    # The largest k with 10^k <= 2^q, that is 10^-k >= 2^-q.
    k = -1
    while 10 ** (-k) < 2 ** (-q):
        k -= 1
    return k


def floor_log10_three_quarters_pow2(q):
    """floor(log10(3/4 * 2^q)), exactly."""
    # 3/4 * 2^q = 3 * 2^(q-2)
    num, den = (3 << (q - 2), 1) if q >= 2 else (3, 1 << (2 - q))
    k = 0
    if num >= den:
        while 10 ** (k + 1) * den <= num:
            k += 1
        return k
    while 10 ** (-k) * num < den:  # 3/4*2^q < 10^k
        k -= 1
    return k


def check_formulas():
    # The writer's exponents: q from -1074 to 971 (doubles), -149 to 104 (floats).
    for q in range(-1100, 1100):
        assert (q * 315653) >> 20 == floor_log10_pow2(q), q
        assert (q * 1262611 - 524031) >> 22 == floor_log10_three_quarters_pow2(q), q
    for e in range(E_MIN, E_MAX + 1):
        assert (e * 1741647) >> 19 == floor_log2_pow10(e), e


# [The formatter's rounding lemma]
#
# The formatter computes x = cp * 2^q / 10^k (cp = 4c - 2, 4c - 1, 4c or 4c + 2 for the significand
# c) as the top part of cp * 2^h times the rounded-up power g, and rounds it to odd: the integer
# part, with its lowest bit set when x is not an integer. It takes x for an integer when the
# fraction of the product is below 2^-67 (doubles) or 2^-33 (floats). That is right for every
# input if no fraction of x that is not zero lies below that bound, and none lies so close to 1
# that the product's error (below cp * 2^h / 2^128, or / 2^64 for floats) carries it over.
# check_lemma() proves both for every exponent q, counting exactly (with sums of floors) the
# significands c whose fraction (A * cp mod B) / B, for 2^q / 10^k = A / B, falls in either band.


def floor_sum(n, m, a, b):
    """The sum of floor((a * i + b) / m) for i from 0 to n - 1 (a, b >= 0, m >= 1)."""
    total = 0
    while True:
        if a >= m:
            total += (n - 1) * n // 2 * (a // m)
            a %= m
        if b >= m:
            total += n * (b // m)
            b %= m
        top = a * n + b
        if top < m:
            return total
        n, b = top // m, top % m
        m, a = a, m


def count_below(a, b, m, n, t):
    """How many i in [0, n) have (a * i + b) mod m < t, for 1 <= t <= m."""
    b %= m
    return floor_sum(n, m, a, b) - floor_sum(n, m, a, b - t + m) + n


def _check_counting():
    import random
    rng = random.Random(1)
    for _ in range(3000):
        m = rng.randint(1, 500)
        a, b, n, t = rng.randint(0, 900), rng.randint(0, 900), rng.randint(0, 60), rng.randint(1, m)
        assert count_below(a, b, m, n, t) == sum((a * i + b) % m < t for i in range(n))


def _ratio(q, k):
    """2^q / 10^k as (A, B)."""
    a = (2**q if q >= 0 else 1) * (10**-k if k < 0 else 1)
    b = (2**-q if q < 0 else 1) * (10**k if k >= 0 else 1)
    return a, b


def _check_exponent(q, k, c_lo, c_hi, offsets, g_bits, sticky_bits):
    """The lemma at exponent q for cp = 4c + d, c in [c_lo, c_hi], d in offsets."""
    h = q + floor_log2_pow10(-k) + 1
    assert 1 <= h <= 4, (q, h)
    a, b = _ratio(q, k)
    n = c_hi - c_lo + 1
    # An integer x stays one: the error never reaches the bound.
    assert ((4 * c_hi + max(offsets)) << h) < (1 << (g_bits - sticky_bits)), q
    low = -(-b // (1 << sticky_bits))  # fractions below 2^-sticky_bits: residues below this
    for d in offsets:
        cp_hi = 4 * c_hi + d
        near_one = (b * (cp_hi << h)) >> g_bits  # residues within the error of b
        start = a * (4 * c_lo + d)
        zeros = count_below(4 * a, start, b, n, 1)
        assert count_below(4 * a, start, b, n, low) == zeros, ("below", q, d)
        if near_one >= 1:
            assert count_below(4 * a, start + near_one, b, n, near_one) == 0, ("carry", q, d)


def check_lemma():
    _check_counting()
    # Doubles: q = -1074 holds the subnormals and the first binade (c from 1); the others c from
    # 2^52. The lower neighbour is closer (cp = 4c - 1) for c = 2^52 above the first binade.
    for fmt in ((52, -1074, 971, 128, 67), (23, -149, 104, 64, 33)):
        bits, q_min, q_max, g_bits, sticky_bits = fmt
        for q in range(q_min, q_max + 1):
            c_lo = 1 if q == q_min else 1 << bits
            c_hi = (2 << bits) - 1
            _check_exponent(q, floor_log10_pow2(q), c_lo, c_hi, (-2, 0, 2), g_bits, sticky_bits)
            if q > q_min:
                kk = floor_log10_three_quarters_pow2(q)
                _check_exponent(q, kk, 1 << bits, 1 << bits, (-1, 0, 2), g_bits, sticky_bits)

def render():
    lines = [
        "// Generated by scripts/float_text_tables.py: do not edit.",
        "// kPow10[e - kPow10Min] = floor(10^e * 2^(127 - floor(log2(10^e)))), as {high, low}",
        "// 64-bit halves, for e from kPow10Min to kPow10Max.",
        f"constexpr int kPow10Min = {E_MIN};",
        f"constexpr int kPow10Max = {E_MAX};",
        f"constexpr U128 kPow10[{E_MAX - E_MIN + 1}] = {{",
    ]
    for e in range(E_MIN, E_MAX + 1):
        v = entry(e)
        hi, lo = v >> 64, v & ((1 << 64) - 1)
        # No entry's halves are all ones: adding 1 for the formatter never carries out.
        assert lo != (1 << 64) - 1 and hi != (1 << 64) - 1, e
        lines.append(f"    {{0x{hi:016x}u, 0x{lo:016x}u}},  // 1e{e}")
    lines.append("};")
    return "\n".join(lines) + "\n"


def main():
    check_formulas()
    if "--lemma" in sys.argv:
        check_lemma()
        print("the formatter's rounding lemma holds for every exponent of floats and doubles")
        return 0
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "src", "platform", "core", "float_text_tables.inc")
    text = render()
    if "--check" in sys.argv:
        with open(path) as f:
            if f.read() != text:
                print("float_text_tables.inc is not current", file=sys.stderr)
                return 1
        print("float_text_tables.inc is current; formulas hold")
        return 0
    with open(path, "w") as f:
        f.write(text)
    print("wrote", os.path.normpath(path))
    return 0


if __name__ == "__main__":
    sys.exit(main())
