// The reader's last step for a float: its decimal text to the nearest float,
// as std::from_chars gives it. Emscripten's libc++ has no floating-point
// from_chars, so the web build converts by grs/float_chars.cpp.
#pragma once

#include <charconv>

#ifdef __EMSCRIPTEN__
std::from_chars_result grsFloatFromText(const char* first, const char* last, float& value);
#endif

// [first, last) holds a plain decimal: a sign, digits with an optional point
// and an optional exponent, nothing else. As std::from_chars: the value is
// left untouched and result_out_of_range returned for a value beyond the
// float's range.
inline std::from_chars_result grsFloatFromChars(const char* first, const char* last, float& value)
{
#ifndef __EMSCRIPTEN__
    return std::from_chars(first, last, value);
#else
    return grsFloatFromText(first, last, value);
#endif
}
