// Text of an SVG drawing as the outlines of its glyphs: fontconfig finds
// the font a family, weight and style ask for, HarfBuzz shapes the text
// in it (kerning, ligatures, the script's own forms) and FreeType gives
// each glyph's outline, which the drawing flattens as it does a path's.
#include "convert/svg/svg_source.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

namespace {

// What every drawing falls back to where no font of a family it names is
// installed: Debian's fonts-dejavu-core provides it.
const char fallbackFamily[] = "DejaVu Sans";

// Owned by SvgFonts::faces. A null face marks a file that could not be opened or holds no scalable
// font, and font is then null too, so callers test face before shaping.
struct Face {
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;  // at the em's own scale: positions in font units
    double unitsPerEm = 0;
    // Glyphs handed out by shapeSvgText point at these vectors. A map's nodes stay put as it
    // grows, so outlines added later leave those pointers good until the SvgFonts goes.
    std::map<unsigned, std::vector<SvgCommand>> outlines;  // by glyph, in ems, y down
};

}  // namespace

struct SvgFonts {
    FT_Library library = nullptr;
    FcConfig* config = nullptr;
    // Held by pointer, so that the plain Face pointers in matched and in callers last as long as
    // this object.
    std::map<std::pair<std::string, int>, std::unique_ptr<Face>> faces;  // by file and index
    // A request's face, and the family it named that no font has (empty
    // when a font of one of them was found).
    std::map<std::string, std::pair<Face*, std::string>> matched;
    // The order matters: the HarfBuzz font goes before the FreeType face it reads, dropping the
    // reference it holds, and the library goes last because FT_Done_FreeType frees whatever faces
    // are still open in it.
    ~SvgFonts()
    {
        for (auto& entry : faces) {
            if (entry.second->font != nullptr)
                hb_font_destroy(entry.second->font);
            if (entry.second->face != nullptr)
                FT_Done_Face(entry.second->face);
        }
        if (library != nullptr)
            FT_Done_FreeType(library);
        if (config != nullptr)
            FcConfigDestroy(config);
    }
};

namespace {

std::string lower(std::string text)
{
    // The cast keeps a byte above 127, as in UTF-8 names, from reaching tolower as a negative
    // value, which is undefined.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The families of a font-family list, unquoted, in their order.
std::vector<std::string> familiesOf(const std::string& list)
{
    std::vector<std::string> families;
    std::size_t at = 0;
    // The bound takes in list.size(), so the piece after the last comma is read as well. An at of
    // size + 1 then ends the loop, and an empty list gives one blank piece, which is dropped.
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        std::string family = list.substr(at, comma - at);
        // For a blank piece find_first_not_of gives npos and everything is erased; the next line
        // then wraps npos + 1 to 0 and erases nothing from an empty string.
        family.erase(0, family.find_first_not_of(" \t\r\n"));
        family.erase(family.find_last_not_of(" \t\r\n") + 1);
        // The length test keeps a lone quote mark from counting as both its own opening and its
        // closing one.
        if (family.size() >= 2 && (family.front() == '\'' || family.front() == '"') && family.back() == family.front())
            family = family.substr(1, family.size() - 2);
        if (!family.empty())
            families.push_back(family);
        at = comma + 1;
    }
    return families;
}

// fontconfig answers a generic name with a font whose own family is called something else, so
// match does not report it as of that family. faceFor accepts such an answer through this test.
bool isGeneric(const std::string& family)
{
    std::string name = lower(family);
    return name == "serif" || name == "sans-serif" || name == "sans" || name == "monospace" || name == "cursive"
           || name == "fantasy" || name == "system-ui";
}

// Opens a face once for each file and index. The result is not null even on failure: the failed
// Face is kept, so the file is not tried again, and match turns it into a null pointer.
Face* faceOf(SvgFonts* fonts, const std::string& file, int index)
{
    auto key = std::make_pair(file, index);
    auto found = fonts->faces.find(key);
    if (found != fonts->faces.end())
        return found->second.get();
    auto face = std::make_unique<Face>();
    if (FT_New_Face(fonts->library, file.c_str(), index, &face->face) != 0) {
        face->face = nullptr;
    } else {
        face->unitsPerEm = face->face->units_per_EM;
        // A face with only bitmaps has no outlines to take, and an em of zero units would make the
        // scale 1 / unitsPerEm meaningless.
        if (!FT_IS_SCALABLE(face->face) || face->unitsPerEm <= 0) {
            FT_Done_Face(face->face);
            face->face = nullptr;
        } else {
            // HarfBuzz's own OpenType functions on the face's tables, at
            // their default scale, the em: positions come in font units.
            hb_face_t* shaping = hb_ft_face_create_referenced(face->face);
            face->font = hb_font_create(shaping);
            // The font holds its own reference to the shaping face, so this gives up just the one
            // from its creation.
            hb_face_destroy(shaping);
        }
    }
    // Taken before the move below, which leaves face empty.
    Face* kept = face.get();
    fonts->faces.emplace(key, std::move(face));
    return kept;
}

// fontconfig's best font for one family (none: the font it gives where
// no family is named), weight and slant, and whether it is of that family
// (fontconfig answers every request with some font).
Face* match(SvgFonts* fonts, const std::string& family, int weight, bool italic, bool* ofFamily)
{
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig has its own weight scale, on which OpenType's 400 is 80 and 700 is 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions done first, the configuration's rules before the
    // defaults: the rules bring in aliases and generic families, the defaults fill in what is
    // still unset.
    FcConfigSubstitute(fonts->config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* found = FcFontMatch(fonts->config, pattern, &result);
    FcPatternDestroy(pattern);
    *ofFamily = false;
    if (found == nullptr)
        return nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    Face* face = nullptr;
    // The string belongs to found, so it is used before that pattern is destroyed; faceOf makes
    // its own copy for the key.
    if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(found, FC_INDEX, 0, &index);
        face = faceOf(fonts, reinterpret_cast<const char*>(file), index);
    }
    FcChar8* name = nullptr;
    // A font can carry several family names, such as translated ones, so the request is compared
    // with each, ignoring case. An empty family matches none of them.
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &name) == FcResultMatch; i++)
        if (lower(reinterpret_cast<const char*>(name)) == lower(family))
            *ofFamily = true;
    FcPatternDestroy(found);
    if (face != nullptr && face->face == nullptr)
        face = nullptr;
    return face;
}

// Tries the families in order and takes the first that gives a font of its own, else the fallback.
// The answer is stored by request, so shapeSvgText and svgFontLines get the same face for the same
// request.
Face* faceFor(SvgFonts* fonts, const SvgFontRequest& request, std::string* unmatched)
{
    // Weight and slant are part of the key, as they can lead to another file: Arial at 700 in
    // italic gives "Arial", a line break, then "700i".
    std::string key = request.families + '\n' + std::to_string(request.weight) + (request.italic ? "i" : "");
    auto known = fonts->matched.find(key);
    if (known != fonts->matched.end()) {
        *unmatched = known->second.second;
        return known->second.first;
    }
    Face* face = nullptr;
    std::vector<std::string> families = familiesOf(request.families);
    // A family fontconfig knows something of (its metric-compatible
    // substitutes, such as Times's, Arial's and Helvetica's, or the generic
    // family it belongs to) gives another font than a request naming no
    // family: that font is what a browser draws it in.
    bool none = false;
    // faceOf returns the same Face for the same file and index, so comparing pointers below tells
    // whether a family led to anything other than this default.
    Face* unnamed = match(fonts, std::string(), request.weight, request.italic, &none);
    for (const std::string& family : families) {
        bool ofFamily = false;
        Face* candidate = match(fonts, family, request.weight, request.italic, &ofFamily);
        if (candidate != nullptr && (ofFamily || isGeneric(family) || candidate != unnamed)) {
            face = candidate;
            break;
        }
    }
    std::string missing;
    if (face == nullptr) {
        bool ofFamily = false;
        face = match(fonts, fallbackFamily, request.weight, request.italic, &ofFamily);
        // The whole list is reported as written, since none of its families gave a font. A request
        // naming no family has nothing to report.
        missing = families.empty() ? std::string() : request.families;
    }
    // A null face is stored as well, so a request that failed is not looked up again.
    fonts->matched[key] = {face, missing};
    *unmatched = missing;
    return face;
}

// A glyph's outline through FreeType's decomposition, in ems with y down,
// conic segments raised to cubics.
struct Decomposed {
    std::vector<SvgCommand>* commands;
    double scale;  // ems per font unit
    // The current point, in ems, y down. conicTo needs it, since FreeType's callbacks pass the
    // control and end points but not the start.
    double x = 0, y = 0;
    // FreeType has no callback for the end of a contour, so this records that a close is still
    // owed: the next moveTo adds it, or outlineOf after the last contour.
    bool open = false;
};

int moveTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    if (d->open)
        d->commands->push_back({SvgCommand::close, {}});
    // Font units run y up, hence the sign. With 2048 units to the em, a point at (1024, 512)
    // becomes (0.5, -0.25).
    d->x = to->x * d->scale, d->y = -to->y * d->scale;
    d->commands->push_back({SvgCommand::moveTo, {d->x, d->y}});
    d->open = true;
    // Any value but 0 from a callback would stop the decomposition with an error.
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    d->x = to->x * d->scale, d->y = -to->y * d->scale;
    d->commands->push_back({SvgCommand::lineTo, {d->x, d->y}});
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    double cx = control->x * d->scale, cy = -control->y * d->scale;
    double x = to->x * d->scale, y = -to->y * d->scale;
    // Each cubic control lies two thirds of the way from an end to the conic's control, which
    // gives the same curve. From (0, 0) by (3, 6) to (6, 0), they are (2, 4) and (4, 4).
    d->commands->push_back({SvgCommand::cubicTo,
                            {d->x + 2 * (cx - d->x) / 3, d->y + 2 * (cy - d->y) / 3, x + 2 * (cx - x) / 3,
                             y + 2 * (cy - y) / 3, x, y}});
    // Moved on only now, because the first control above is reckoned from the old point.
    d->x = x, d->y = y;
    return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decomposed*>(user);
    d->x = to->x * d->scale, d->y = -to->y * d->scale;
    d->commands->push_back({SvgCommand::cubicTo,
                            {control1->x * d->scale, -control1->y * d->scale, control2->x * d->scale,
                             -control2->y * d->scale, d->x, d->y}});
    return 0;
}

const std::vector<SvgCommand>& outlineOf(Face* face, unsigned glyph)
{
    auto known = face->outlines.find(glyph);
    if (known != face->outlines.end())
        return known->second;
    // The entry is made before loading, so a glyph that fails to load, or is no outline, is
    // remembered as an empty one.
    std::vector<SvgCommand>& commands = face->outlines[glyph];
    // FT_LOAD_NO_SCALE gives unhinted coordinates in font units, which is what the scale of 1 /
    // unitsPerEm counts on. It also spares setting a size on the face.
    if (FT_Load_Glyph(face->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0
        || face->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return commands;
    // The two zeros are FreeType's shift and delta, which leave the coordinates as they are.
    static const FT_Outline_Funcs functions = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    Decomposed decomposed = {&commands, 1 / face->unitsPerEm};
    // A failure part way would leave half a glyph, so its steps are dropped. A glyph without
    // contours, such as a space, leaves open false and gets no close.
    if (FT_Outline_Decompose(&face->face->glyph->outline, &functions, &decomposed) != 0)
        commands.clear();
    else if (decomposed.open)
        commands.push_back({SvgCommand::close, {}});
    return commands;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string trimmed(const std::string& text)
{
    std::size_t begin = 0, end = text.size();
    // On blank text begin reaches end here, the second loop does not run and the result is empty.
    while (begin < end && isSpace(text[begin]))
        begin++;
    while (end > begin && isSpace(text[end - 1]))
        end--;
    return text.substr(begin, end - begin);
}

// Expects a lowercase word and looks at no more than its first character when that is a digit, a
// point or a plus; the unit is not checked. Weights such as 700 are taken by the caller before it
// asks.
bool isFontSize(const std::string& word)
{
    static const char* const keywords[] = {"xx-small", "x-small", "small", "medium", "large",
                                           "x-large", "xx-large", "larger", "smaller"};
    if (word.empty())
        return false;
    if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '.' || word[0] == '+')
        return true;
    return std::any_of(std::begin(keywords), std::end(keywords), [&](const char* k) { return word == k; });
}

}  // namespace

// Reads words until one is a size; all that follows it, past any line height, is the family list.
// "bold 14px/1.5 serif" gives style normal, weight bold, size 14px and family serif.
bool svgFontLonghands(const std::string& value, std::vector<std::pair<std::string, std::string>>* longhands)
{
    longhands->clear();
    std::string text = trimmed(value);
    if (lower(text) == "inherit") {
        for (const char* name : {"font-style", "font-weight", "font-size", "font-family"})
            longhands->push_back({name, "inherit"});
        return true;
    }
    static const char* const stretches[] = {"ultra-condensed", "extra-condensed", "condensed",
                                            "semi-condensed", "semi-expanded", "expanded",
                                            "extra-expanded", "ultra-expanded"};
    std::string style = "normal", weight = "normal";
    std::size_t at = 0;
    // Style, variant, weight and stretch in any order, then the size.
    while (true) {
        while (at < text.size() && isSpace(text[at]))
            at++;
        std::size_t end = at;
        // A slash ends a word too, so that "14px/1.5" yields 14px and leaves the line height for
        // the step after the size.
        while (end < text.size() && !isSpace(text[end]) && text[end] != '/')
            end++;
        std::string word = lower(text.substr(at, end - at));
        // The text ran out before a size was found, or a slash stands where a word should. This
        // also ends the loop, since every other pass moves at forward.
        if (word.empty())
            return false;
        if (word == "italic" || word == "oblique") {
            style = word;
        } else if (word == "bold" || word == "bolder" || word == "lighter"
                   || (word.size() == 3 && word[0] >= '1' && word[0] <= '9' && word.substr(1) == "00")) {
            weight = word;
        } else if (!(word == "normal" || word == "small-caps"
                     || std::any_of(std::begin(stretches), std::end(stretches),
                                    [&](const char* s) { return word == s; }))) {
            if (!isFontSize(word))
                return false;
            // Cut from the text again rather than taken from word, so the size keeps its case as
            // written.
            std::string size = text.substr(at, end - at);
            at = end;
            // A line height after a slash sets nothing a line drawing shows.
            while (at < text.size() && isSpace(text[at]))
                at++;
            if (at < text.size() && text[at] == '/') {
                at++;
                // Spaces may stand on either side of the slash: "14px / 1.5 serif" reads like
                // "14px/1.5 serif".
                while (at < text.size() && isSpace(text[at]))
                    at++;
                while (at < text.size() && !isSpace(text[at]))
                    at++;
            }
            std::string family = trimmed(text.substr(at));
            if (family.empty())
                return false;
            *longhands = {{"font-style", style}, {"font-weight", weight}, {"font-size", size}, {"font-family", family}};
            return true;
        }
        at = end;
    }
}

// "font:bold 14px serif;fill:red" becomes
// "font-style:normal;font-weight:bold;font-size:14px;font-family:serif;fill:red". A font value
// that svgFontLonghands refuses stays as it was.
bool svgExpandFontShorthands(std::string* style)
{
    // An alias of the caller's string, so the result is built in out and assigned once the reading
    // is over.
    const std::string& s = *style;
    std::string out;
    bool changed = false;
    std::size_t begin = 0;
    while (begin <= s.size()) {
        // A declaration ends at a semicolon outside quotes.
        std::size_t end = begin;
        char quote = 0;
        for (; end < s.size(); end++) {
            if (quote != 0) {
                if (s[end] == quote)
                    quote = 0;
            } else if (s[end] == '\'' || s[end] == '"') {
                quote = s[end];
            } else if (s[end] == ';') {
                break;
            }
        }
        std::string declaration = s.substr(begin, end - begin);
        std::size_t colon = declaration.find(':');
        std::vector<std::pair<std::string, std::string>> longhands;
        if (colon != std::string::npos && lower(trimmed(declaration.substr(0, colon))) == "font"
            && svgFontLonghands(declaration.substr(colon + 1), &longhands)) {
            for (std::size_t i = 0; i < longhands.size(); i++)
                out += (i == 0 ? "" : ";") + longhands[i].first + ":" + longhands[i].second;
            changed = true;
        } else {
            out += declaration;
        }
        // Puts back just the semicolons that were there, so a style without a closing one does not
        // gain it.
        if (end < s.size())
            out += ';';
        begin = end + 1;
    }
    if (changed)
        *style = out;
    return changed;
}

// The result is not null even when a library fails to start: the failure shows as a null library
// or config, which shapeSvgText and svgFontLines test before use.
std::shared_ptr<SvgFonts> startSvgFonts()
{
    auto fonts = std::make_shared<SvgFonts>();
    if (FT_Init_FreeType(&fonts->library) != 0)
        fonts->library = nullptr;
    // A configuration of this object's own, not fontconfig's current one, so the destructor can
    // destroy it.
    fonts->config = FcInitLoadConfigAndFonts();
    return fonts;
}

bool shapeSvgText(SvgFonts* fonts, const SvgFontRequest& request, const std::string& text,
                  std::vector<SvgGlyph>* glyphs, std::string* unmatched)
{
    glyphs->clear();
    unmatched->clear();
    if (fonts == nullptr || fonts->library == nullptr || fonts->config == nullptr)
        return false;
    Face* face = faceFor(fonts, request, unmatched);
    if (face == nullptr)
        return false;
    hb_buffer_t* buffer = hb_buffer_create();
    // HarfBuzz numbers clusters by byte offset for UTF-8 input, which is what SvgGlyph::cluster
    // promises.
    hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
    // Sets script, direction and language from the text; shaping needs a direction. Glyphs of
    // right-to-left text come out in visual order, so their clusters run downward.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(face->font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    double em = 1 / face->unitsPerEm;
    for (unsigned i = 0; i < count; i++) {
        SvgGlyph glyph;
        glyph.cluster = info[i].cluster;
        glyph.advance = position[i].x_advance * em;
        glyph.offsetX = position[i].x_offset * em;
        glyph.offsetY = -position[i].y_offset * em;
        // After shaping, codepoint holds a glyph index of this font, no longer a character.
        glyph.outline = &outlineOf(face, info[i].codepoint);
        glyphs->push_back(glyph);
    }
    hb_buffer_destroy(buffer);
    return true;
}

bool svgFontLines(SvgFonts* fonts, const SvgFontRequest& request, SvgFontLines* lines)
{
    if (fonts == nullptr || fonts->library == nullptr || fonts->config == nullptr)
        return false;
    std::string unmatched;
    Face* face = faceFor(fonts, request, &unmatched);
    if (face == nullptr)
        return false;
    double em = 1 / face->unitsPerEm;
    FT_Face ft = face->face;
    // FreeType gives the underline's centre; its top is where the font's
    // post table puts it, and rsvg-convert draws it there. The overline's
    // top is at the ascender.
    double thickness = ft->underline_thickness > 0 ? ft->underline_thickness * em : 0.05;
    // In a font of 1000 units to the em, a centre at -100 and a thickness of 50 give a top at 0.1
    // - 0.025 = 0.075 em below the baseline.
    lines->underline = -ft->underline_position * em - thickness / 2;
    lines->underlineThickness = thickness;
    lines->overline = -ft->ascender * em;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table by version 0xFFFF; a font that is not SFNT gives a null
    // pointer instead.
    if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        lines->lineThrough = -os2->yStrikeoutPosition * em;
        lines->lineThroughThickness = os2->yStrikeoutSize * em;
    } else {
        // Without strikeout figures the line's top goes a quarter of the ascender above the
        // baseline: an ascender of 800 in 1000 units gives -0.2.
        lines->lineThrough = -0.25 * ft->ascender * em;
        lines->lineThroughThickness = thickness;
    }
    return true;
}
