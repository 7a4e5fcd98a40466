// Emscripten 3.1.6's libc++ predates std::bit_cast, which the reader and its
// tests use; its clang has the builtin that later libc++ implements it with.
// Included ahead of every source of the web build.
#pragma once

#include <bit>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
