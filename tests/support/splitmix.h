// splitmix64: a small, fast generator that gives the same numbers on every
// run and every machine, for generated test cases and benchmark pictures.
#pragma once

#include <cstdint>

inline std::uint64_t splitmix64(std::uint64_t* state)
{
    std::uint64_t z = (*state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
