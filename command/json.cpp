// The little JSON the command writes: strings with their escapes, and
// numbers. Documents are written as they go, never held.
#include <cmath>
#include <cstdio>

#include "command/command.h"
#include "grs/number_text.h"

// The length of the UTF-8 sequence at text, or 0 when it is not one.
static int utf8Length(const unsigned char* text)
{
    unsigned char c = text[0];
    int length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (c >= 0xf5 || length == 0)
        return 0;
    for (int i = 1; i < length; i++)
        if ((text[i] & 0xc0) != 0x80)
            return 0;
    // Overlong forms, surrogates and code points beyond U+10FFFF.
    if ((c == 0xe0 && text[1] < 0xa0) || (c == 0xed && text[1] >= 0xa0) || (c == 0xf0 && text[1] < 0x90)
        || (c == 0xf4 && text[1] >= 0x90))
        return 0;
    return length;
}

void jsonString(FILE* out, const char* text)
{
    std::fputc('"', out);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p;
        if (c == '"' || c == '\\') {
            std::fputc('\\', out);
            std::fputc(c, out);
        } else if (c < 0x20) {
            std::fprintf(out, "\\u%04x", c);
        } else if (c < 0x80) {
            std::fputc(c, out);
        } else if (int length = utf8Length(p)) {
            std::fwrite(p, 1, static_cast<std::size_t>(length), out);
            p += length;
            continue;
        } else {
            std::fputs("\\ufffd", out);
        }
        ++p;
    }
    std::fputc('"', out);
}

template <typename Number>
static void writeNumber(FILE* out, Number value)
{
    if (!std::isfinite(value)) {
        std::fputs("null", out);
        return;
    }
    std::fputs(grsShortestText(value).text, out);
}

void jsonFloat(FILE* out, float value)
{
    writeNumber(out, value);
}

void jsonDouble(FILE* out, double value)
{
    writeNumber(out, value);
}
