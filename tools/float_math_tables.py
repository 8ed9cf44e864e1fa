#!/usr/bin/env python3
"""Prints the constants of src/platform/core/float_math.cpp, worked out with Python's integers.

- the bits of 2/pi that the argument reduction of sin, cos and tan reads (32 bits a word, from
  the first bit after the point);
- pi/2 and pi as the sum of two doubles;
- atan(i/64) for i = 0..64 as the sum of two doubles;
- ln 2 as three doubles, the first of 45 bits (so that k times it is exact for |k| <= 256);
- pi/64 as three doubles, the first two of 28 bits (so that k times them is exact for k < 2^25),
  and sin(k pi/64) for k = 0..127, the double nearest each.

Nothing here uses floating point until the last step, which splits an exact binary fraction into
two doubles by truncation to 53 bits and rounding of the rest. Run it again to check the tables:
    python3 tools/float_math_tables.py > /tmp/tables.txt
With mpmath installed (Debian's python3-mpmath) it also compares every value with mpmath's.
"""
from fractions import Fraction

BITS = 480  # working precision: every value below is exact to better than 2^-400


def atan_inv(n, bits):
    """atan(1/n) * 2^bits, by its power series (n >= 2)."""
    scale = 1 << (bits + 16)
    total, power, k, n2 = 0, scale // n, 0, n * n
    while power:
        term = power // (2 * k + 1)
        total += -term if k % 2 else term
        power //= n2
        k += 1
    return total >> 16


def pi_fixed(bits):
    """pi * 2^bits (Machin: pi/4 = 4 atan(1/5) - atan(1/239))."""
    return 4 * (4 * atan_inv(5, bits + 8) - atan_inv(239, bits + 8)) >> 8


def atan_fixed(p, q, bits):
    """atan(p/q) * 2^bits for 0 <= p <= q, by Euler's series
    atan(x) = x/(1+x^2) * sum_n (2n)!!/(2n+1)!! * (x^2/(1+x^2))^n."""
    if p == 0:
        return 0
    g = bits + 32
    d = p * p + q * q
    term = (p * q << g) // d
    total, n = 0, 0
    while term:
        total += term
        n += 1
        term = term * 2 * n * p * p // ((2 * n + 1) * d)
    return total >> 32


def ln2_fixed(bits):
    """ln 2 * 2^bits (ln 2 = sum_k 1/(k 2^k))."""
    scale = 1 << (bits + 16)
    total, k = 0, 1
    while True:
        term = scale // (k << k)
        if term == 0:
            return total >> 16
        total += term
        k += 1


def sin_fixed(theta, bits):
    """sin(theta * 2^-bits) * 2^bits for 0 <= theta * 2^-bits <= pi/2, by its power series."""
    g = bits + 32
    x = theta << 32
    term, total, n = x, 0, 1
    while term:
        total += term
        term = -term * x * x // (((n + 1) * (n + 2)) << (2 * g))
        n += 2
    return total >> 32


def split_bits(value, bits, keep):
    """value * 2^-bits truncated to `keep` significant bits, as a Fraction."""
    x = Fraction(value, 1 << bits)
    e = 0
    while x * 2**e < 2 ** (keep - 1):
        e += 1
    return Fraction(int(x * 2**e), 2**e)


def two_doubles(value_fixed, bits):
    """(hi, lo): hi the double nearest value_fixed * 2^-bits, lo the double nearest the rest."""
    x = Fraction(value_fixed, 1 << bits)
    hi = float(x)  # Fraction -> float rounds to nearest
    lo = float(x - Fraction(hi))
    return hi, lo


def main():
    pi = pi_fixed(BITS)
    # 2/pi * 2^BITS, an integer below 2^BITS: its bits after the point, 32 at a time.
    two_over_pi = (1 << (2 * BITS + 1)) // pi
    words = [(two_over_pi >> (BITS - 32 * (j + 1))) & 0xFFFFFFFF for j in range(10)]
    print("2/pi words:")
    print(", ".join("0x%08X" % w for w in words))
    for name, v in (("pi/2", pi >> 1), ("pi", pi)):
        hi, lo = two_doubles(v, BITS)
        print("%s: %s %s" % (name, hi.hex(), lo.hex()))
    ln2 = Fraction(ln2_fixed(BITS), 1 << BITS)
    l1 = Fraction(int(ln2 * 2**45), 2**45)
    l2 = float(ln2 - l1)
    l3 = float(ln2 - l1 - Fraction(l2))
    print("ln 2: %s %s %s" % (float(l1).hex(), l2.hex(), l3.hex()))
    pio64 = Fraction(pi >> 6, 1 << BITS)
    p1 = split_bits(pi >> 6, BITS, 28)
    p2 = split_bits(int((pio64 - p1) * 2**BITS), BITS, 28)
    p3 = float(pio64 - p1 - p2)
    print("pi/64: %s %s %s" % (float(p1).hex(), float(p2).hex(), p3.hex()))
    print("64/pi: %s" % float(1 / pio64).hex())
    quarter = [Fraction(sin_fixed(k * (pi >> 6), BITS), 1 << BITS) for k in range(33)]
    sines = []
    for k in range(128):
        q, r = divmod(k, 32)
        v = quarter[r] if q % 2 == 0 else quarter[32 - r]
        sines.append(float(v if q < 2 else -v))
    print("sin(k pi/64):")
    for k in range(0, 128, 4):
        print("    " + ", ".join(v.hex() for v in sines[k:k + 4]) + ",")
    print("atan(i/64):")
    for i in range(65):
        if i == 64:
            v = pi >> 2
        else:
            v = atan_fixed(i, 64, BITS)
        hi, lo = two_doubles(v, BITS)
        print("    {%s, %s},  // %d" % (hi.hex(), lo.hex(), i))
    try:
        import mpmath
    except ImportError:
        return
    mpmath.mp.prec = 500
    assert abs(mpmath.mpf(pi) / 2**BITS - mpmath.pi) < mpmath.mpf(2) ** -400
    for i in range(65):
        v = atan_fixed(i, 64, BITS) if i < 64 else pi >> 2
        assert abs(mpmath.mpf(v) / 2**BITS - mpmath.atan(mpmath.mpf(i) / 64)) < mpmath.mpf(2) ** -400, i
    ref = mpmath.mpf(2) / mpmath.pi
    for j, w in enumerate(words):
        assert int(mpmath.floor(ref * mpmath.mpf(2) ** (32 * (j + 1)))) & 0xFFFFFFFF == w, j
    assert abs(mpmath.mpf(ln2.numerator) / ln2.denominator - mpmath.log(2)) < mpmath.mpf(2) ** -400
    for k in range(128):
        exact = mpmath.sin(k * mpmath.pi / 64)
        assert abs(exact - sines[k]) <= max(abs(exact) * 2.0**-53, mpmath.mpf(2) ** -300), k
    assert abs(mpmath.mpf(p1.numerator) / p1.denominator + mpmath.mpf(p2.numerator) / p2.denominator + p3 - mpmath.pi / 64) < mpmath.mpf(2) ** -110
    print("checked against mpmath")


if __name__ == "__main__":
    main()
