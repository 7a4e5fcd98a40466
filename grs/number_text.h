// The shortest text that reads back as the same number: how diagnostics,
// JSON and the pictures grs writes spell a float or a double.
#pragma once

#include <charconv>

struct GrsNumberText {
    char text[32];
};

template <typename Number>
GrsNumberText grsShortestText(Number value)
{
    GrsNumberText shown;
    *std::to_chars(shown.text, shown.text + sizeof shown.text - 1, value).ptr = '\0';
    return shown;
}
