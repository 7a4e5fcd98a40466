// Number lists and path data written as SVG's grammar allows but SVG++'s
// parsers refuse, rewritten before SVG++ reads them: numbers that only
// their sign or a second decimal point separate ("1-1", "1.5.5"), and
// arcs with negative radii, whose absolute values SVG takes.
#include "convert/svg/svg_source.h"

#include <cctype>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool svgSplitNumbers(std::string* text)
{
    std::string& s = *text;
    std::string out;
    bool changed = false;
    bool inNumber = false, point = false, exponent = false;
    char previous = 0;
    for (std::size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        bool split = false;
        if (isDigit(c)) {
            if (!inNumber)
                point = exponent = false;
            inNumber = true;
        } else if (c == '.') {
            // A second point, or one in an exponent, begins the next number.
            split = inNumber && (point || exponent);
            if (!inNumber || split)
                exponent = false;
            inNumber = true;
            point = true;
        } else if ((c == 'e' || c == 'E') && inNumber && !exponent && (isDigit(previous) || previous == '.')) {
            exponent = true;
        } else if (c == '+' || c == '-') {
            bool ofExponent = exponent && (previous == 'e' || previous == 'E');
            if (!ofExponent) {
                // A sign after a number's digits begins the next number.
                split = inNumber && (isDigit(previous) || previous == '.');
                point = exponent = false;
            }
            inNumber = true;
        } else {
            inNumber = false;
        }
        if (split) {
            if (!changed)
                out.assign(s, 0, i);
            changed = true;
            out += ' ';
        }
        if (changed)
            out += c;
        previous = c;
    }
    if (changed)
        s = out;
    return changed;
}

bool svgArcRadiiMadePositive(std::string* data)
{
    std::string& s = *data;
    bool changed = false;
    char command = 0;
    long argument = 0;  // of the numbers since the last command letter
    std::size_t i = 0, n = s.size();
    while (i < n) {
        char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
            i++;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') {
            command = c;
            argument = 0;
            i++;
            continue;
        }
        bool arc = command == 'A' || command == 'a';
        long place = argument % 7;  // rx ry rotation large sweep x y
        if (arc && (place == 3 || place == 4)) {
            // A flag is one character, which may touch the next number.
            i++;
            argument++;
            continue;
        }
        std::size_t start = i;
        if (s[i] == '+' || s[i] == '-')
            i++;
        bool digits = false;
        while (i < n && isDigit(s[i])) {
            i++;
            digits = true;
        }
        if (i < n && s[i] == '.') {
            i++;
            while (i < n && isDigit(s[i])) {
                i++;
                digits = true;
            }
        }
        if (!digits)
            return changed;  // an error, which SVG++'s own reading reports
        if (i < n && (s[i] == 'e' || s[i] == 'E')) {
            std::size_t j = i + 1;
            if (j < n && (s[j] == '+' || s[j] == '-'))
                j++;
            if (j < n && isDigit(s[j])) {
                while (j < n && isDigit(s[j]))
                    j++;
                i = j;
            }
        }
        // A blank where the sign was keeps every offset a note names.
        if (arc && place < 2 && s[start] == '-') {
            s[start] = ' ';
            changed = true;
        }
        argument++;
    }
    return changed;
}
