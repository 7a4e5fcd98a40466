// The reader's last step for a float: its decimal text to the nearest float,
// as std::from_chars gives it. Emscripten's libc++ has no floating-point
// from_chars, so the web build converts with strtof, which rounds correctly
// too and is what that build's stream extraction (>>) calls itself.
#pragma once

#include <charconv>

#ifdef __EMSCRIPTEN__
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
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
    // strtof reads up to a NUL, and the bytes after last could go on as a
    // hexadecimal or an infinity ("0x1p3"), so it is given a copy. Musl,
    // Emscripten's C library, reads numbers the same in every locale.
    std::size_t length = static_cast<std::size_t>(last - first);
    char shortText[256];
    std::string longText;
    char* text = shortText;
    if (length < sizeof shortText) {
        std::memcpy(shortText, first, length);
        shortText[length] = '\0';
    } else {
        longText.assign(first, length);
        text = longText.data();
    }
    char* end = nullptr;
    float converted = std::strtof(text, &end);
    const char* ptr = first + (end - text);
    if (end == text)
        return {first, std::errc::invalid_argument};
    if (std::isinf(converted))
        return {ptr, std::errc::result_out_of_range};
    value = converted;
    return {ptr, std::errc()};
#endif
}
