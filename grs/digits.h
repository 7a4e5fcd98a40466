// The reader's digit scanner: a run of decimal digits taken eight bytes at a
// time, as one 64-bit word, with no branch per digit. The benchmarks time it
// against a byte loop.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// A byte is a digit when, xor '0', it is below 10; adding 0x76 to its low
// seven bits sets the top bit exactly for those of 10 and more, with no carry
// into the next byte. The scanner pays where a run of digits varies in
// length, as the fractions of coordinates do (a byte loop mispredicts its
// end there); the short integer part of a coordinate is quicker byte by byte.
constexpr std::uint64_t grsEachByte = 0x0101010101010101;
inline constexpr std::uint64_t grsPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                   100000, 1000000, 10000000, 100000000};

// The eight bytes at p as a word whose low byte is the first.
inline std::uint64_t grsLoadEight(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

// The value of a run of digits xor '0' at the top of a word, the first in
// the lowest of its bytes, zeros below it as leading digits: pairs, fours
// and the eight are combined by multiplication.
inline std::uint64_t grsTopRunValue(std::uint64_t run)
{
    run = run * 10 + (run >> 8);
    return ((run & 0x000000ff000000ff) * (100 + (1000000ull << 32))
            + ((run >> 16) & 0x000000ff000000ff) * (1 + (10000ull << 32))) >> 32;
}

// The value of the first count (0 to 8) bytes of values, digits xor '0',
// the first in the low byte: the run moved to the top of the word.
inline std::uint64_t grsRunValue(std::uint64_t values, int count)
{
    return grsTopRunValue(count == 0 ? 0 : values << (64 - 8 * count));
}

// The digits that begin at p, up to the first byte that is not one, folded
// into *digits, which wraps past 19 digits. Returns the byte after them. It
// loads the eight bytes at p, up to seven past that byte: the reader's
// buffer holds them behind its sentinel. A run of eight or more, rare in a
// picture, goes on byte by byte: a loop over words would keep its constants
// in registers that the reader's common path then has to save.
inline const char* grsScanDigits(const char* p, std::uint64_t* digits)
{
    std::uint64_t values = grsLoadEight(p) ^ (grsEachByte * '0');
    std::uint64_t notDigit = (((values & grsEachByte * 0x7f) + grsEachByte * 0x76) | values) & grsEachByte * 0x80;
    int count = notDigit == 0 ? 8 : std::countr_zero(notDigit) >> 3;
    *digits = *digits * grsPowersOfTen[count] + grsRunValue(values, count);
    p += count;
    if (count == 8)
        while (*p >= '0' && *p <= '9')
            *digits = *digits * 10 + static_cast<unsigned>(*p++ - '0');
    return p;
}
