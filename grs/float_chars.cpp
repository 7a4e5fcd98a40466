// The web build's conversion of a float's decimal text, in place of the
// floating-point std::from_chars that Emscripten's libc++ lacks. Musl's
// strtof, the one its C library has, rounds some subnormals the wrong way
// (the midpoint of the two smallest floats, written out in full, goes to the
// smaller). So the text is read as a long double, 113 bits there, and that is
// rounded to a float. The second rounding can only go astray when the long
// double lies exactly halfway between two floats; then the text itself is
// compared with that halfway point, digit by digit.
#include "grs/float_chars.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

// A decimal's significant digits, with neither leading nor trailing zeros,
// and the power of ten of the first: the value is 0.d1d2... × 10^point.
struct SignificantDigits {
    std::string digits;
    std::int64_t point;
};

// Any exponent past this is far beyond a float's range either way.
constexpr std::int64_t exponentCap = 1000000000;

static SignificantDigits significantDigits(const char* text)
{
    SignificantDigits number{"", 0};
    const char* p = text + (*text == '+' || *text == '-');
    bool afterPoint = false;
    for (; (*p >= '0' && *p <= '9') || *p == '.'; ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (number.digits.empty() && *p == '0') {
            number.point -= afterPoint;
        } else {
            number.digits += *p;
            number.point += !afterPoint;
        }
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        bool negative = *p == '-';
        p += *p == '+' || *p == '-';
        std::int64_t exponent = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            exponent = std::min(exponent * 10 + (*p - '0'), exponentCap);
        number.point += negative ? -exponent : exponent;
    }
    number.digits.erase(number.digits.find_last_not_of('0') + 1);
    return number;
}

// -1, 0 or 1 as the magnitude of a is below, equal to or above b's.
static int compareMagnitudes(const SignificantDigits& a, const SignificantDigits& b)
{
    if (a.digits.empty() || b.digits.empty())
        return static_cast<int>(!a.digits.empty()) - static_cast<int>(!b.digits.empty());
    if (a.point != b.point)
        return a.point < b.point ? -1 : 1;
    std::size_t length = std::max(a.digits.size(), b.digits.size());
    for (std::size_t i = 0; i < length; i++) {
        char x = i < a.digits.size() ? a.digits[i] : '0';
        char y = i < b.digits.size() ? b.digits[i] : '0';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::from_chars_result grsFloatFromText(const char* first, const char* last, float& value)
{
    // strtold reads up to a NUL, and the bytes after last could go on as a
    // hexadecimal or an infinity ("0x1p3"), so it is given a copy. Musl
    // reads numbers the same in every locale.
    std::string text(first, last);
    char* end = nullptr;
    long double wide = std::strtold(text.c_str(), &end);
    if (end == text.c_str())
        return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - text.c_str());

    float nearest = static_cast<float>(wide);  // ties to even
    if (static_cast<long double>(nearest) != wide) {
        // The float on wide's other side, and the point halfway between the
        // two; past FLT_MAX the halfway point is FLT_MAX and half its step.
        float other;
        long double halfway;
        if (std::isinf(nearest)) {
            other = std::copysign(FLT_MAX, nearest);
            halfway = static_cast<long double>(other) + std::copysign(std::ldexp(1.0L, 103), wide);
        } else {
            other = std::nextafter(nearest, wide > nearest ? HUGE_VALF : -HUGE_VALF);
            halfway = (static_cast<long double>(nearest) + static_cast<long double>(other)) / 2;
        }
        if (wide == halfway) {
            char exact[256];
            std::snprintf(exact, sizeof exact, "%.200Le", halfway);
            int order = compareMagnitudes(significantDigits(text.c_str()), significantDigits(exact));
            bool nearestIsLarger = std::fabs(nearest) > std::fabs(other);
            if (order != 0 && (order > 0) != nearestIsLarger)
                nearest = other;
        }
    }
    if (std::isinf(nearest))
        return {ptr, std::errc::result_out_of_range};
    value = nearest;
    return {ptr, std::errc()};
}
