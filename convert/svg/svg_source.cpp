// SVG through SVG++ on libxml2. SVG++ is a template library that takes long
// to compile, so all of it stays in this one file. libxml2 parses the file
// (expanding the document's own entities, reading nothing else); SVG++
// walks what a browser draws, uses and symbols included, and hands each
// outline, with the transforms in force, to a recording context. The walk
// follows the parse child by child of the outermost element, so that only
// one child's XML is held at a time; a document with uses or entities is
// parsed whole first.
#include "convert/svg/svg_source.h"
#include "convert/svg/svg_hidden.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <unordered_map>

// libxml's own headers come before SVG++'s adapter, which uses them.
#include <libxml/parser.h>
#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <boost/mpl/erase_key.hpp>
#include <boost/mpl/fold.hpp>
#include <boost/mpl/insert.hpp>
#include <boost/mpl/joint_view.hpp>
#include <boost/mpl/pair.hpp>
#include <boost/mpl/set.hpp>
#include <svgpp/parser/grammar/path_data.hpp>
#include <svgpp/policy/xml/libxml2.hpp>
#include <svgpp/svgpp.hpp>

namespace {

const char svgNamespace[] = "http://www.w3.org/2000/svg";

// The viewport that percentages of an outermost svg without a size refer
// to: a browser's window, here the window the picture is shown in.
constexpr double svgUnsizedViewport = grsStartWidth;
static_assert(grsStartWidth == grsStartHeight, "one size for both axes");

// rsvg-convert's font size where none is given, in user units.
constexpr double initialFontSize = 12;
// The most tiles a pattern fill draws of its pattern: each is a walk of
// its content.
constexpr std::size_t maxPatternTiles = 10000;
// Families without a font are named one by one up to this many.
constexpr std::size_t maxFamilyNotes = 5;

// How deep uses may nest, and how deep the walk may go through them: each
// level costs the traversal's stack, and no drawing needs more.
constexpr int maxUseDepth = 64;
constexpr std::size_t maxWalkDepth = 4000;
// Path data errors are noted one by one up to this many, then counted.
constexpr long maxPathNotes = 10;

bool isElement(const xmlNode* node, const char* name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE
           && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

long lineOf(const xmlNode* node)
{
    return node != nullptr ? xmlGetLineNo(node) : 0;
}

std::string quoted(const char* begin, const char* end)
{
    std::string text(begin, std::min<std::size_t>(end - begin, 40));
    if (std::size_t(end - begin) > 40)
        text += "...";
    return "\"" + text + "\"";
}

// Where SVG++'s own path grammar stops in a path's data: the offset of the
// first error, run with a context that records nothing.
struct PathScan {
    template <class... A> void path_move_to(A...) {}
    template <class... A> void path_line_to(A...) {}
    template <class... A> void path_line_to_ortho(A...) {}
    template <class... A> void path_cubic_bezier_to(A...) {}
    template <class... A> void path_quadratic_bezier_to(A...) {}
    template <class... A> void path_elliptical_arc_to(A...) {}
    void path_close_subpath() {}
    void path_exit() {}
};

std::size_t pathDataEnd(const char* begin, const char* end)
{
    typedef svgpp::path_data_grammar<const char*, PathScan, double,
                                     svgpp::policy::path_events::forward_to_method<PathScan>>
        Grammar;
    static const Grammar grammar;
    PathScan scan;
    const char* at = begin;
    boost::spirit::qi::phrase_parse(at, end, grammar(boost::phoenix::ref(scan)),
                                    Grammar::skipper_type());
    return std::size_t(at - begin);
}

// Whether a systemLanguage list names the reader's language, English: a
// tag "en" or one that starts "en-".
bool languageMatches(const char* begin, const char* end)
{
    std::string list(begin, end);
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        std::string tag = list.substr(at, comma - at);
        tag.erase(0, tag.find_first_not_of(" \t\r\n"));
        tag.erase(tag.find_last_not_of(" \t\r\n") + 1);
        for (char& c : tag)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (tag == "en" || tag.rfind("en-", 0) == 0)
            return true;
        at = comma + 1;
    }
    return false;
}

// What the walk left out, counted for the notes.
struct LeftOut {
    long texts = 0, images = 0, markedShapes = 0, unpainted = 0, textPaths = 0;
    std::vector<std::string> unmatchedFamilies;
    long missingUses = 0, cyclicUses = 0, externalUses = 0, deepUses = 0;
    std::string firstMissing;  // FILE:LINE '#id' of the first
    long pathErrors = 0;
    long badValues = 0;
    std::string firstBadValue;
};

// What SVG++ reports per element: where it begins and ends, its transforms,
// what hides it, what it refers to, and its outline. A class because SVG++
// calls methods of its context.
class Recorder {
public:
    typedef svgpp::factory::length::unitless<> length_factory_type;

    Recorder(SvgDrawing* drawing, const std::string& name, xmlNode* root, std::size_t bound)
        : drawing_(drawing), name_(name), bound_(bound)
    {
        // The outermost svg element is the document itself: SVG++ reports
        // no entry or exit for it.
        Frame frame = {};
        frame.matrix = svgIdentity;
        frame.width = svgUnsizedViewport;
        frame.height = svgUnsizedViewport;
        frame.visible = true;
        frame.fillPaints = true;  // black, as SVG's initial fill is
        frame.fillOpaque = true;
        frame.masked = false;
        frame.filtered = false;
        frame.strokePaints = false;
        frame.fillOpacity = frame.strokeOpacity = frame.opacity = 1;
        frame.strokeWidth = 1;
        frame.kind = group;
        frame.node = root;
        frame.outermost = true;
        startElement(&frame);
        frame.evenOddFill = frame.evenOddClip = false;
        frame.clip = 0;
        frame.region = 0;
        frame.regionClip = 0;
        frame.firstElement = 0;
        frame.markers = false;
        frame.markerNodes[0] = frame.markerNodes[1] = frame.markerNodes[2] = nullptr;
        frame.fillPattern = nullptr;
        frame.fontSize = initialFontSize;
        frame.fontWeight = 400;
        frame.italic = false;
        frame.anchor = anchorStart;
        frame.letterSpacing = 0;
        frame.baselineShift = frame.ownShift = frame.ownShiftEms = 0;
        frame.decoration = 0;
        frames_.push_back(frame);
        collectIds(root);
    }

    template <class Tag>
    void on_enter_element(Tag tag, xmlNode* node)
    {
        settle(frames_.size() - 1);
        // A space before a tspan is the text's around it: it ends that
        // text's chunk, rather than starting the tspan's where its x
        // would move it.
        if (text_.active && text_.pendingSpace && kindOf(tag) == tspan) {
            text_.pendingSpace = false;
            text_.spaceLaidOut = true;
            layOut(" ");
        }
        Frame frame = frames_.back();
        frame.outermost = false;
        // A baseline shift is not inherited, but its text's baseline
        // carries it to what the element holds.
        frame.baselineShift += frame.ownShift + frame.ownShiftEms * frame.fontSize;
        frame.ownShift = frame.ownShiftEms = 0;
        frame.kind = kindOf(tag);
        frame.markable = markable(tag);
        frame.node = node;
        startElement(&frame);
        frame.firstElement = drawing_->elements.size();
        if (frame.kind == region)
            enterRegion(&frame);
        if (frame.kind == markerContent)
            enterMarker(&frame);
        frames_.push_back(frame);
        if (frame.kind == text && !text_.active)
            startText();
        commands_.clear();
        countWork();
    }

    void on_exit_element()
    {
        Frame& frame = frames_.back();
        bool drawn = !frame.hidden && frame.displayed && frame.conditions;
        if (drawn && frame.kind == use)
            expandUse();
        drawn = drawn && frames_.back().visible;
        settle(frames_.size() - 1);
        if (frames_.back().region == 0 && frames_.back().boxClip != 0 && drawn)
            fillBoxRegions(&frames_.back());
        Frame& done = frames_.back();  // the walks of regions may have grown the stack
        if (done.kind == text || done.kind == tspan) {
            while (!textLists_.empty() && textLists_.back().depth + 1 >= frames_.size())
                textLists_.pop_back();
        }
        if (done.kind == text && text_.active)
            endText();
        if (drawn && done.region == 0 && done.kind == textPath)
            leftOut_.textPaths++;
        if (drawn && done.region == 0 && done.kind == image)
            leftOut_.images++;
        if (drawn && !commands_.empty() && done.region != 0) {
            // What a clip path's shapes cover clips, however they are
            // painted; a mask shows where its shapes' fills paint.
            bool paints = done.fillPaints && done.fillOpacity > 0 && done.opacity > 0;
            if (done.region == clipRegion || (paints && hasArea(commands_)))
                keepClipShape(done.regionClip, done.matrix, done.region == clipRegion ? done.evenOddClip
                                                                                     : done.evenOddFill);
        } else if (drawn && !commands_.empty()) {
            if (done.markers)
                leftOut_.markedShapes++;
            bool filled = done.fillPaints && done.fillOpacity > 0 && hasArea(commands_);
            bool stroked = done.strokePaints && done.strokeWidth > 0 && done.strokeOpacity > 0;
            if (done.opacity > 0 && (filled || stroked))
                keepElement(done.matrix, filled, done.clip, filled && hidesUnder(done), done.evenOddFill);
            else
                leftOut_.unpainted++;
            // Decided before either walk, which may grow the stack.
            bool patterned = filled && done.opacity > 0 && done.fillPattern != nullptr;
            bool marked = done.markable && done.opacity > 0
                          && (done.markerNodes[0] != nullptr || done.markerNodes[1] != nullptr
                              || done.markerNodes[2] != nullptr);
            if (patterned)
                drawPattern(frames_.size() - 1);
            if (marked)
                drawMarkers(frames_.size() - 1);
        }
        commands_.clear();
        bool condition = frames_.back().conditions;  // the walks may have grown the stack
        frames_.pop_back();
        Frame& parent = frames_.back();
        if (parent.kind == switch_ && condition)
            parent.switchTaken = true;
        lengthFactory_.set_viewport_size(parent.width, parent.height);
    }

    // An em is the font size in force where the length is read: for a
    // font-size, its parent's; for any other length, the element's own. An
    // ex is half of it, as rsvg-convert takes it.
    const length_factory_type& length_factory() const
    {
        if (!frames_.empty()) {
            auto& factory = const_cast<length_factory_type&>(lengthFactory_);
            factory.set_em_coefficient(frames_.back().fontSize);
            factory.set_ex_coefficient(frames_.back().fontSize / 2);
        }
        return lengthFactory_;
    }

    void transform_matrix(const boost::array<double, 6>& m)
    {
        SvgMatrix& current = frames_.back().matrix;
        current = svgTimes(current, {m[0], m[1], m[2], m[3], m[4], m[5]});
    }

    // Viewports of nested svg elements and of symbols map their viewBox
    // into the parent; the outermost one only scales the whole drawing,
    // which the fit into the picture's extent undoes, so its user units
    // stay the source's, save for the stretch of preserveAspectRatio="none",
    // which is kept in y.
    //
    // Each viewport clips what it shows to its rectangle, the outermost
    // always, a nested one unless its overflow is visible; the clip is
    // made once the element's attributes are all read (settle).
    //
    // A marker's viewport is placed where its vertex is (walkMarker), so
    // what SVG++ would make of it from the attributes it reads is passed over.
    void set_viewport(double x, double y, double width, double height)
    {
        Frame& frame = frames_.back();
        if (frame.kind == markerContent)
            return;
        if (!frame.outermost) {
            frame.viewport = {x, y, width, height};
            frame.viewportMatrix = frame.matrix;
            frame.viewportPending = true;
            transform_matrix({1, 0, 0, 1, x, y});
        } else {
            // A root without a width and a height shows its viewBox, as
            // rsvg-convert renders it; without a viewBox either, all of it.
            bool sized = xmlHasProp(frame.node, BAD_CAST "width") != nullptr
                         && xmlHasProp(frame.node, BAD_CAST "height") != nullptr;
            frame.viewport = {0, 0, width, height};
            frame.viewportPending = sized;
        }
        setSize(width, height);
    }
    void set_viewbox_size(double width, double height)
    {
        if (frames_.back().kind != markerContent)
            setSize(width, height);
    }
    void set_viewbox_transform(double tx, double ty, double sx, double sy, bool)
    {
        Frame& frame = frames_.back();
        if (frame.kind == markerContent)
            return;
        if (!frame.outermost) {
            transform_matrix({sx, 0, 0, sy, tx, ty});
            return;
        }
        if (frame.viewportPending && sx != 0 && sy != 0) {
            // The viewport in user units.
            Rectangle& v = frame.viewport;
            v = {-tx / sx, -ty / sy, v.width / sx, v.height / sy};
        } else {
            frame.viewport = viewBoxOf(frame.node);
            frame.viewportPending = frame.viewport.width > 0 && frame.viewport.height > 0;
        }
        if (sx != sy && sx != 0)
            transform_matrix({1, 0, 0, sy / sx, 0, 0});
    }
    // The use's width and height, where given, size the symbol or svg it
    // refers to.
    void get_reference_viewport_size(double& width, double& height)
    {
        const Frame& user = frames_[frames_.size() - 2];
        if (!std::isnan(user.useWidth))
            width = user.useWidth;
        if (!std::isnan(user.useHeight))
            height = user.useHeight;
    }
    void disable_rendering()
    {
        frames_.back().hidden = true;
        if (frames_.back().outermost)
            drawing_->emptyViewport = true;
    }

    // display is not inherited, but a hidden element's content is never
    // walked; visibility is inherited, and a child may show itself again.
    void set(svgpp::tag::attribute::display, svgpp::tag::value::none)
    {
        frames_.back().displayed = false;
    }
    template <class Value>
    void set(svgpp::tag::attribute::display, Value)
    {
    }
    void set(svgpp::tag::attribute::visibility, svgpp::tag::value::visible)
    {
        frames_.back().visible = true;
    }
    void set(svgpp::tag::attribute::visibility, svgpp::tag::value::hidden)
    {
        frames_.back().visible = false;
    }
    void set(svgpp::tag::attribute::visibility, svgpp::tag::value::collapse)
    {
        frames_.back().visible = false;
    }
    void set(svgpp::tag::attribute::visibility, svgpp::tag::value::inherit) {}

    // Conditions as a browser reading English evaluates them: no extension
    // is supported, every feature is.
    template <class Range>
    void set(svgpp::tag::attribute::systemLanguage, const Range& value)
    {
        if (!languageMatches(boost::begin(value), boost::end(value)))
            frames_.back().conditions = false;
    }
    template <class Range>
    void set(svgpp::tag::attribute::requiredExtensions, const Range&)
    {
        frames_.back().conditions = false;
    }
    template <class Range>
    void set(svgpp::tag::attribute::requiredFeatures, const Range&)
    {
    }

    // A use's place and size, and what it refers to.
    void set(svgpp::tag::attribute::x, double value) { frames_.back().useX = value; }
    void set(svgpp::tag::attribute::y, double value) { frames_.back().useY = value; }
    void set(svgpp::tag::attribute::width, double value) { frames_.back().useWidth = value; }
    void set(svgpp::tag::attribute::height, double value) { frames_.back().useHeight = value; }
    template <class Range>
    void set(svgpp::tag::attribute::xlink::href, svgpp::tag::iri_fragment, const Range& id)
    {
        frames_.back().href = "#" + std::string(boost::begin(id), boost::end(id));
    }
    template <class Range>
    void set(svgpp::tag::attribute::xlink::href, const Range& iri)
    {
        frames_.back().href = std::string(boost::begin(iri), boost::end(iri));
    }

    // Paint, as far as it decides whether a shape paints at all: fill and
    // stroke are inherited, opacity multiplies down the groups.
    template <class... Values>
    void set(svgpp::tag::attribute::fill, const Values&... values)
    {
        paint(&frames_.back().fillPaints, values...);
        frames_.back().fillPattern = patternOf(values...);
        frames_.back().fillOpaque = opaquePaint(values...);
    }
    template <class... Values>
    void set(svgpp::tag::attribute::stroke, const Values&... values)
    {
        paint(&frames_.back().strokePaints, values...);
    }
    void set(svgpp::tag::attribute::fill_opacity, double value) { frames_.back().fillOpacity = value; }
    void set(svgpp::tag::attribute::stroke_opacity, double value) { frames_.back().strokeOpacity = value; }
    void set(svgpp::tag::attribute::stroke_width, double value) { frames_.back().strokeWidth = value; }
    // The frame starts with its parent's product.
    void set(svgpp::tag::attribute::opacity, double value) { frames_.back().opacity *= std::clamp(value, 0.0, 1.0); }
    void set(svgpp::tag::attribute::fill_opacity, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::stroke_opacity, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::stroke_width, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::opacity, svgpp::tag::value::inherit) {}

    // Text's positions, one for each character; a text's or tspan's lists
    // go on from its first character.
    template <class Range>
    void set(svgpp::tag::attribute::x, const Range& values) { textList(values, &TextLists::x); }
    template <class Range>
    void set(svgpp::tag::attribute::y, const Range& values) { textList(values, &TextLists::y); }
    template <class Range>
    void set(svgpp::tag::attribute::dx, const Range& values) { textList(values, &TextLists::dx); }
    template <class Range>
    void set(svgpp::tag::attribute::dy, const Range& values) { textList(values, &TextLists::dy); }
    template <class Range>
    void set(svgpp::tag::attribute::rotate, const Range& values) { textList(values, &TextLists::rotate); }

    // The font, as CSS inherits it; sizes by keyword are rsvg-convert's.
    template <class Range>
    void set(svgpp::tag::attribute::font_family, const Range& value)
    {
        frames_.back().fontFamily.assign(boost::begin(value), boost::end(value));
    }
    void set(svgpp::tag::attribute::font_size, double value)
    {
        if (value >= 0 && std::isfinite(value))
            frames_.back().fontSize = value;
    }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::xx_small) { fontSize(-3); }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::x_small) { fontSize(-2); }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::small) { fontSize(-1); }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::medium) { fontSize(0); }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::large) { fontSize(1); }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::x_large) { fontSize(2); }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::xx_large) { fontSize(3); }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::larger) { frames_.back().fontSize *= 1.2; }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::smaller) { frames_.back().fontSize /= 1.2; }
    void set(svgpp::tag::attribute::font_size, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::normal) { frames_.back().fontWeight = 400; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::bold) { frames_.back().fontWeight = 700; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::bolder)
    {
        int& weight = frames_.back().fontWeight;
        weight = weight < 400 ? 400 : weight < 600 ? 700 : 900;
    }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::lighter)
    {
        int& weight = frames_.back().fontWeight;
        weight = weight < 600 ? 100 : weight < 800 ? 400 : 700;
    }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::value_100) { frames_.back().fontWeight = 100; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::value_200) { frames_.back().fontWeight = 200; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::value_300) { frames_.back().fontWeight = 300; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::value_400) { frames_.back().fontWeight = 400; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::value_500) { frames_.back().fontWeight = 500; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::value_600) { frames_.back().fontWeight = 600; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::value_700) { frames_.back().fontWeight = 700; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::value_800) { frames_.back().fontWeight = 800; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::value_900) { frames_.back().fontWeight = 900; }
    void set(svgpp::tag::attribute::font_weight, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::font_style, svgpp::tag::value::normal) { frames_.back().italic = false; }
    void set(svgpp::tag::attribute::font_style, svgpp::tag::value::italic) { frames_.back().italic = true; }
    void set(svgpp::tag::attribute::font_style, svgpp::tag::value::oblique) { frames_.back().italic = true; }
    void set(svgpp::tag::attribute::font_style, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::text_anchor, svgpp::tag::value::start) { frames_.back().anchor = anchorStart; }
    void set(svgpp::tag::attribute::text_anchor, svgpp::tag::value::middle) { frames_.back().anchor = anchorMiddle; }
    void set(svgpp::tag::attribute::text_anchor, svgpp::tag::value::end) { frames_.back().anchor = anchorEnd; }
    void set(svgpp::tag::attribute::text_anchor, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::letter_spacing, double value) { frames_.back().letterSpacing = value; }
    void set(svgpp::tag::attribute::letter_spacing, svgpp::tag::value::normal) { frames_.back().letterSpacing = 0; }
    void set(svgpp::tag::attribute::letter_spacing, svgpp::tag::value::inherit) {}
    // sub and super by the ems rsvg-convert shifts them.
    void set(svgpp::tag::attribute::baseline_shift, double value)
    {
        if (std::isfinite(value))
            frames_.back().ownShift = value, frames_.back().ownShiftEms = 0;
    }
    void set(svgpp::tag::attribute::baseline_shift, svgpp::tag::value::baseline)
    {
        frames_.back().ownShift = frames_.back().ownShiftEms = 0;
    }
    void set(svgpp::tag::attribute::baseline_shift, svgpp::tag::value::sub)
    {
        frames_.back().ownShift = 0, frames_.back().ownShiftEms = -0.2;
    }
    void set(svgpp::tag::attribute::baseline_shift, svgpp::tag::value::super)
    {
        frames_.back().ownShift = 0, frames_.back().ownShiftEms = 0.4;
    }
    void set(svgpp::tag::attribute::baseline_shift, svgpp::tag::value::inherit) {}
    // An ancestor's lines go on through its descendants' text, whatever
    // theirs say.
    void set(svgpp::tag::attribute::text_decoration, svgpp::tag::value::underline, bool under,
             svgpp::tag::value::overline, bool over, svgpp::tag::value::line_through, bool through,
             svgpp::tag::value::blink, bool)
    {
        frames_.back().decoration |= (under ? decorationUnder : 0) | (over ? decorationOver : 0)
                                     | (through ? decorationThrough : 0);
    }
    void set(svgpp::tag::attribute::text_decoration, svgpp::tag::value::none) {}
    void set(svgpp::tag::attribute::text_decoration, svgpp::tag::value::inherit) {}

    // What clips an element: a clip path, a mask, a viewport's overflow.
    template <class Range>
    void set(svgpp::tag::attribute::clip_path, svgpp::tag::iri_fragment, const Range& id)
    {
        frames_.back().clipPath = referenced(id, "clipPath");
    }
    template <class... Values>
    void set(svgpp::tag::attribute::clip_path, const Values&...)
    {
    }
    template <class Range>
    void set(svgpp::tag::attribute::mask, svgpp::tag::iri_fragment, const Range& id)
    {
        frames_.back().mask = referenced(id, "mask");
    }
    template <class... Values>
    void set(svgpp::tag::attribute::mask, const Values&...)
    {
    }
    // A filter paints what it makes of the element, which may be softened,
    // moved or replaced: its fill is not known to cover anything.
    template <class... Values>
    void set(svgpp::tag::attribute::filter, const Values&...)
    {
        frames_.back().filtered = true;
    }
    void set(svgpp::tag::attribute::filter, svgpp::tag::value::none) {}
    void set(svgpp::tag::attribute::filter, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::clip_rule, svgpp::tag::value::evenodd) { frames_.back().evenOddClip = true; }
    void set(svgpp::tag::attribute::clip_rule, svgpp::tag::value::nonzero) { frames_.back().evenOddClip = false; }
    void set(svgpp::tag::attribute::clip_rule, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::fill_rule, svgpp::tag::value::evenodd) { frames_.back().evenOddFill = true; }
    void set(svgpp::tag::attribute::fill_rule, svgpp::tag::value::nonzero) { frames_.back().evenOddFill = false; }
    void set(svgpp::tag::attribute::fill_rule, svgpp::tag::value::inherit) {}
    void set(svgpp::tag::attribute::overflow, svgpp::tag::value::visible) { frames_.back().overflowVisible = true; }
    void set(svgpp::tag::attribute::overflow, svgpp::tag::value::auto_) { frames_.back().overflowVisible = true; }
    template <class Value>
    void set(svgpp::tag::attribute::overflow, Value)
    {
    }

    // Markers are drawn at a shape's vertices; they are left out and the
    // shapes that carry them counted.
    template <class Range>
    void set(svgpp::tag::attribute::marker_start, svgpp::tag::iri_fragment, const Range& id)
    {
        markerOf(markerStart, id);
    }
    template <class Range>
    void set(svgpp::tag::attribute::marker_mid, svgpp::tag::iri_fragment, const Range& id)
    {
        markerOf(markerMid, id);
    }
    template <class Range>
    void set(svgpp::tag::attribute::marker_end, svgpp::tag::iri_fragment, const Range& id)
    {
        markerOf(markerEnd, id);
    }
    // The marker property sets all three.
    template <class Range>
    void set(svgpp::tag::attribute::marker, svgpp::tag::iri_fragment, const Range& id)
    {
        markerOf(markerStart, id);
        markerOf(markerMid, id);
        markerOf(markerEnd, id);
    }
    template <class Value>
    void set(svgpp::tag::attribute::marker, const Value& value)
    {
        marker(markerStart, value);
        marker(markerMid, value);
        marker(markerEnd, value);
    }
    template <class Value>
    void set(svgpp::tag::attribute::marker_start, const Value& value)
    {
        marker(markerStart, value);
    }
    template <class Value>
    void set(svgpp::tag::attribute::marker_mid, const Value& value)
    {
        marker(markerMid, value);
    }
    template <class Value>
    void set(svgpp::tag::attribute::marker_end, const Value& value)
    {
        marker(markerEnd, value);
    }

    // Text: its characters as the outlines of their glyphs, laid out from
    // the current text position as SVG lays out a text's chunks.
    //
    // SVG++ hands over a text node's characters in a string it has freed
    // already, so they are read from the node, the next text child of the
    // element after the one read last, as SVG++ walks them.
    template <class Range>
    void set_text(const Range&)
    {
        std::size_t at = frames_.size() - 1;
        Frame& frame = frames_[at];
        xmlNode* node = frame.textCursor != nullptr ? frame.textCursor->next : frame.node->children;
        while (node != nullptr && node->type != XML_TEXT_NODE && node->type != XML_CDATA_SECTION_NODE)
            node = node->next;
        frame.textCursor = node;
        if (node == nullptr || node->content == nullptr || !text_.active
            || (frame.kind != text && frame.kind != tspan))
            return;
        const char* value = reinterpret_cast<const char*>(node->content);
        settle(at);
        // Newlines go, tabs become spaces, runs of spaces one, and none
        // leads or ends the text (xml:space="default").
        std::string characters;
        for (; *value != 0; value++) {
            char c = *value;
            if (c == '\n' || c == '\r')
                continue;
            if (c == ' ' || c == '\t') {
                text_.pendingSpace = !text_.atStart && !text_.spaceLaidOut;
                continue;
            }
            if (text_.pendingSpace)
                characters += ' ';
            text_.pendingSpace = text_.spaceLaidOut = false;
            text_.atStart = false;
            characters += c;
        }
        layOut(characters);
    }

    void path_move_to(double x, double y, svgpp::tag::coordinate::absolute)
    {
        add(SvgCommand::moveTo, {x, y});
    }
    void path_line_to(double x, double y, svgpp::tag::coordinate::absolute)
    {
        add(SvgCommand::lineTo, {x, y});
    }
    void path_cubic_bezier_to(double x1, double y1, double x2, double y2, double x, double y,
                              svgpp::tag::coordinate::absolute)
    {
        add(SvgCommand::cubicTo, {x1, y1, x2, y2, x, y});
    }
    void path_elliptical_arc_to(double rx, double ry, double rotation, bool large, bool sweep,
                                double x, double y, svgpp::tag::coordinate::absolute)
    {
        add(SvgCommand::arcTo, {rx, ry, rotation, large ? 1.0 : 0.0, sweep ? 1.0 : 0.0, x, y});
    }
    void path_close_subpath() { add(SvgCommand::close, {}); }
    void path_exit() {}

    // The walk goes on while the expansion stays within its bound; a hidden
    // element's content, and a switch's children after the one it takes,
    // are never walked.
    bool walkContent() const
    {
        const Frame& frame = frames_.back();
        return !overflow_ && frame.displayed && frame.conditions && !frame.hidden;
    }
    bool walkNextChild() const
    {
        const Frame& frame = frames_.back();
        return !overflow_ && !(frame.kind == switch_ && frame.switchTaken);
    }

    // A path's data is drawn up to its first error, as SVG says.
    void pathError(const char* begin, const char* end) const
    {
        LeftOut& left = const_cast<LeftOut&>(leftOut_);
        if (++left.pathErrors > maxPathNotes)
            return;
        std::size_t offset = pathDataEnd(begin, end);
        drawing_->notes.push_back(name_ + ":" + std::to_string(lineOf(frames_.back().node))
                                  + ": the path's data is drawn up to its error at offset "
                                  + std::to_string(offset) + " ("
                                  + quoted(begin + offset, end) + ")");
    }
    void badValue(const char* attribute, const char* begin, const char* end) const
    {
        LeftOut& left = const_cast<LeftOut&>(leftOut_);
        if (left.badValues++ == 0)
            left.firstBadValue = name_ + ":" + std::to_string(lineOf(frames_.back().node)) + " "
                                 + attribute + "=" + quoted(begin, end);
    }

    // CSS's transparent, a paint SVG 2 allows and graphviz writes for the
    // outlines it leaves out, paints nothing; SVG++ knows only SVG 1.1's
    // colours and refuses it. Any other value that does not parse is
    // noted.
    void badPaint(bool fill, const char* begin, const char* end) const
    {
        std::string value(begin, end);
        value.erase(0, value.find_first_not_of(" \t\r\n"));
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (value != "transparent") {
            badValue(fill ? "fill" : "stroke", begin, end);
            return;
        }
        Frame& frame = const_cast<Frame&>(frames_.back());
        if (fill) {
            frame.fillPaints = false;
            frame.fillPattern = nullptr;
        } else {
            frame.strokePaints = false;
        }
    }

    bool overflowed() const { return overflow_; }

    // How many elements the drawing holds with every use expanded, counted
    // on the XML tree before anything is walked, and no further than just
    // past the bound: a file of nested uses is refused at once instead of
    // after ten million steps of the walk.
    bool expandsPastBound()
    {
        std::unordered_map<const xmlNode*, std::size_t> counted;
        return instances(frames_.front().node, 0, &counted) > bound_;
    }
    void addNotes() const;

private:
    enum Kind { shape, group, switch_, use, text, tspan, textPath, image, region, markerContent };
    enum Anchor { anchorStart, anchorMiddle, anchorEnd };
    enum { decorationUnder = 1, decorationOver = 2, decorationThrough = 4 };
    enum { markerStart, markerMid, markerEnd };
    enum { clipRegion = 1, maskRegion = 2 };

    struct Rectangle {
        double x, y, width, height;
    };

    struct Frame {
        SvgMatrix matrix;
        double width, height;  // the viewport size percentages refer to
        bool hidden;           // an empty viewport
        bool displayed;        // display is not none
        bool visible;          // visibility, inherited
        bool conditions;       // systemLanguage and the other tests hold
        bool markers;          // a marker it refers to is missing, inherited
        xmlNode* markerNodes[3];  // at its start, middle and end vertices, inherited
        bool markable;            // a path, line, polyline or polygon: markers apply
        xmlNode* fillPattern;     // the pattern its fill names, inherited
        bool fillPaints;       // fill is not none, inherited
        bool fillOpaque;       // the fill, where it paints, covers wholly (opaquePaint), inherited
        bool masked;           // a mask is in force, inherited
        bool filtered;         // a filter is in force, inherited
        bool strokePaints;     // stroke is not none, inherited
        double fillOpacity, strokeOpacity, strokeWidth;  // inherited
        double opacity;        // its own and every group's above it, multiplied
        bool evenOddFill, evenOddClip;  // fill-rule and clip-rule, inherited
        std::size_t clip;      // the clip in force (SvgElement::clip), inherited
        // A clip path and a mask it refers to, and the viewport it makes,
        // until settle makes them its clip.
        xmlNode* clipPath;
        xmlNode* mask;
        Rectangle viewport;
        SvgMatrix viewportMatrix;  // the viewport's rectangle to the parent's user space
        bool viewportPending;
        bool overflowVisible;
        bool settled;
        // The clip of a clip path or mask in its bounding box's units,
        // whose shapes are read at the element's end, and where its own
        // elements begin in the drawing.
        std::size_t boxClip;
        xmlNode* boxSource;
        int boxKind;
        std::size_t firstElement;
        // The font and the text's layout, inherited.
        std::string fontFamily;
        double fontSize;
        int fontWeight;
        bool italic;
        int anchor;
        double letterSpacing;
        // How far its text's baseline is raised: by its text ancestors, in
        // user units, and by its own baseline-shift, in user units and ems.
        double baselineShift, ownShift, ownShiftEms;
        // The lines text-decoration draws through its text (decorationUnder
        // and the others), its own and its text ancestors'.
        int decoration;
        xmlNode* textCursor;  // the text child of it read last
        // Inside a clip path or a mask: which, and the clip its shapes go to.
        int region;
        std::size_t regionClip;
        bool outermost;
        bool switchTaken;      // a switch has drawn its child
        Kind kind;
        xmlNode* node;
        double useX, useY, useWidth, useHeight;
        std::string href;
    };

    static Kind kindOf(svgpp::tag::element::switch_) { return switch_; }
    static Kind kindOf(svgpp::tag::element::use_) { return use; }
    static Kind kindOf(svgpp::tag::element::text) { return text; }
    static Kind kindOf(svgpp::tag::element::tspan) { return tspan; }
    static Kind kindOf(svgpp::tag::element::textPath) { return textPath; }
    static Kind kindOf(svgpp::tag::element::image) { return image; }
    static Kind kindOf(svgpp::tag::element::g) { return group; }
    static Kind kindOf(svgpp::tag::element::a) { return group; }
    static Kind kindOf(svgpp::tag::element::svg) { return group; }
    static Kind kindOf(svgpp::tag::element::symbol) { return group; }
    static Kind kindOf(svgpp::tag::element::clipPath) { return region; }
    static Kind kindOf(svgpp::tag::element::mask) { return region; }
    static Kind kindOf(svgpp::tag::element::marker) { return markerContent; }
    static Kind kindOf(svgpp::tag::element::pattern) { return markerContent; }
    static bool markable(svgpp::tag::element::path) { return true; }
    static bool markable(svgpp::tag::element::line) { return true; }
    static bool markable(svgpp::tag::element::polyline) { return true; }
    static bool markable(svgpp::tag::element::polygon) { return true; }
    template <class Tag>
    static bool markable(Tag)
    {
        return false;
    }
    template <class Tag>
    static Kind kindOf(Tag)
    {
        return shape;
    }

    static void startElement(Frame* frame)
    {
        frame->hidden = false;
        frame->displayed = true;
        frame->conditions = true;
        frame->switchTaken = false;
        frame->useX = frame->useY = 0;
        frame->useWidth = frame->useHeight = std::numeric_limits<double>::quiet_NaN();
        frame->href.clear();
        frame->clipPath = frame->mask = nullptr;
        frame->viewportPending = false;
        frame->overflowVisible = false;
        frame->settled = false;
        frame->boxClip = 0;
        frame->boxSource = nullptr;
        frame->textCursor = nullptr;
    }

    template <class Range>
    void marker(int, const Range&)  // in another file
    {
        frames_.back().markers = true;
    }
    void marker(int which, svgpp::tag::value::none) { frames_.back().markerNodes[which] = nullptr; }

    // A marker the shape's vertices are to carry; one the file lacks is
    // counted.
    template <class Range>
    void markerOf(int which, const Range& id)
    {
        xmlNode* node = referenced(id, "marker");
        frames_.back().markerNodes[which] = node;
        if (node == nullptr)
            frames_.back().markers = true;
    }

    // A paint of none paints nothing; a colour, currentColor and a paint
    // server (a gradient, a pattern) paint.
    // The pattern a fill names; inherit keeps the parent's.
    template <class Range, class... Rest>
    xmlNode* patternOf(svgpp::tag::iri_fragment, const Range& id, const Rest&...) const
    {
        return referenced(id, "pattern");
    }
    xmlNode* patternOf(svgpp::tag::value::inherit) const { return frames_.back().fillPattern; }
    template <class... Values>
    xmlNode* patternOf(const Values&...) const
    {
        return nullptr;
    }

    // Whether a paint covers what lies under it wholly: a colour does, a
    // gradient does where each of its stops is opaque; a pattern's tiles
    // may leave gaps (its opaque content hides for itself), and a paint
    // whose server is missing is taken as hiding nothing.
    template <class Range, class... Rest>
    bool opaquePaint(svgpp::tag::iri_fragment, const Range& id, const Rest&...) const
    {
        return svgOpaqueGradient(gradients_, std::string(boost::begin(id), boost::end(id)));
    }
    bool opaquePaint(svgpp::tag::value::inherit) const { return frames_.back().fillOpaque; }
    bool opaquePaint(svgpp::tag::value::currentColor) const { return true; }
    template <class First, class... Rest>
    bool opaquePaint(const First&, const Rest&...) const
    {
        return std::is_arithmetic_v<First>;  // an rgb colour
    }

    // Whether the fill of an element drawn in the frame, where it paints,
    // covers what lies under it wholly.
    bool hidesUnder(const Frame& frame) const
    {
        return frame.fillPaints && frame.fillOpaque && frame.fillOpacity >= 1 && frame.opacity >= 1
               && !frame.masked && !frame.filtered && contentHides_;
    }

    static void paint(bool* paints, svgpp::tag::value::none) { *paints = false; }
    static void paint(bool*, svgpp::tag::value::inherit) {}
    template <class... Values>
    static void paint(bool* paints, const Values&...)
    {
        *paints = true;
    }

    // Whether a fill of the steps covers anything: some subpath with a
    // point off the line of its first two, or an arc that bulges.
    static bool hasArea(const std::vector<SvgCommand>& commands)
    {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int known = 0;  // points of the subpath's line found: 0, 1 or 2
        double x = 0, y = 0;
        auto point = [&](double px, double py) {
            if (known == 0) {
                x0 = px, y0 = py, known = 1;
            } else if (known == 1) {
                if (px != x0 || py != y0)
                    x1 = px, y1 = py, known = 2;
            } else {
                double cross = (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0);
                double size = std::max({std::fabs(x1 - x0), std::fabs(y1 - y0), std::fabs(px - x0),
                                        std::fabs(py - y0)});
                if (std::fabs(cross) > 1e-12 * size * size)
                    return true;
            }
            return false;
        };
        for (const SvgCommand& command : commands) {
            const double* v = command.v;
            switch (command.kind) {
            case SvgCommand::moveTo:
                known = 0;
                x = v[0], y = v[1];
                point(x, y);
                break;
            case SvgCommand::lineTo:
                x = v[0], y = v[1];
                if (point(x, y))
                    return true;
                break;
            case SvgCommand::cubicTo:
                if (point(v[0], v[1]) || point(v[2], v[3]) || point(v[4], v[5]))
                    return true;
                x = v[4], y = v[5];
                break;
            case SvgCommand::arcTo:
                if (v[0] != 0 && v[1] != 0 && (v[5] != x || v[6] != y))
                    return true;
                x = v[5], y = v[6];
                if (point(x, y))
                    return true;
                break;
            case SvgCommand::close:
                break;
            }
        }
        return false;
    }
    void marker(int, svgpp::tag::value::inherit) {}

    void setSize(double width, double height)
    {
        frames_.back().width = width;
        frames_.back().height = height;
        lengthFactory_.set_viewport_size(width, height);
    }

    void countWork()
    {
        if (++work_ > bound_)
            overflow_ = true;
    }

    void add(SvgCommand::Kind kind, std::initializer_list<double> values)
    {
        countWork();
        if (overflow_)
            return;
        SvgCommand command = {kind, {0, 0, 0, 0, 0, 0, 0}};
        std::copy(values.begin(), values.end(), command.v);
        commands_.push_back(command);
    }

    // The element's steps appended to the drawing's, its matrix shared
    // with the element before where they are the same.
    void keepElement(const SvgMatrix& matrix, bool filled, std::size_t clip, bool hides, bool evenOdd)
    {
        SvgMatrix m = svgTimes({1, 0, 0, -1, 0, 0}, matrix);
        SvgDrawing& drawing = *drawing_;
        // Compared bit for bit: a -0 stays a -0.
        if (drawing.matrices.empty() || std::memcmp(&drawing.matrices.back(), &m, sizeof m) != 0)
            drawing.matrices.push_back(m);
        drawing.elements.push_back({drawing.matrices.size() - 1, drawing.kinds.size(), drawing.values.size(),
                                    filled, hides, evenOdd, false, clip});
        for (const SvgCommand& command : commands_) {
            drawing.kinds.push_back((unsigned char)command.kind);
            drawing.values.insert(drawing.values.end(), command.v, command.v + svgCommandValues[command.kind]);
        }
    }

    // The first element of each id, in document order, as a browser finds it.
    void collectIds(xmlNode* node)
    {
        for (; node != nullptr; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            xmlChar* id = xmlGetNoNsProp(node, BAD_CAST "id");
            if (id != nullptr) {
                ids_.emplace(reinterpret_cast<const char*>(id), node);
                xmlFree(id);
            }
            takeDefinition(node);
            collectIds(node->children);
        }
    }

public:
    // The gradients and style sheets of an element and its content, which
    // fills ask about, kept as they are read: a streamed document lets go
    // of each child of the outermost element once it is walked.
    void takeDefinitions(xmlNode* element)
    {
        takeDefinition(element);
        for (xmlNode* node = element->children; node != nullptr; node = node->next)
            if (node->type == XML_ELEMENT_NODE)
                takeDefinitions(node);
    }

private:
    void takeDefinition(xmlNode* node)
    {
        SvgGradient gradient;
        if (!svgGradientOf(node, &gradient))
            return;
        xmlChar* id = xmlGetNoNsProp(node, BAD_CAST "id");
        if (id != nullptr)
            gradients_.emplace(reinterpret_cast<const char*>(id), gradient);
        xmlFree(id);
    }

    static bool isAncestorOrSelf(const xmlNode* ancestor, const xmlNode* node)
    {
        for (; node != nullptr; node = node->parent)
            if (node == ancestor)
                return true;
        return false;
    }

    void expandUse();

    // rsvg-convert's size of a keyword, steps of 1.2 from medium.
    void fontSize(int steps) { frames_.back().fontSize = initialFontSize * std::pow(1.2, steps); }

    // The positions a text or tspan gives its characters, from its first.
    struct TextLists {
        std::size_t depth;  // its frame's place
        std::size_t first;  // the text's characters before it
        std::vector<double> x, y, dx, dy, rotate;
    };

    template <class Range>
    void textList(const Range& values, std::vector<double> TextLists::*list)
    {
        std::size_t depth = frames_.size() - 1;
        Kind kind = frames_.back().kind;
        if (!text_.active || (kind != text && kind != tspan))
            return;
        if (textLists_.empty() || textLists_.back().depth != depth)
            textLists_.push_back({depth, text_.characters, {}, {}, {}, {}, {}});
        std::vector<double>& kept = textLists_.back().*list;
        kept.clear();
        for (auto it = boost::begin(values); it != boost::end(values); ++it)
            kept.push_back(double(*it));
    }

    // The innermost list that reaches character n, and its value there;
    // rotate's last value holds for the characters after it.
    bool textValue(std::size_t n, std::vector<double> TextLists::*list, double* value) const
    {
        for (auto it = textLists_.rbegin(); it != textLists_.rend(); ++it) {
            const std::vector<double>& values = (*it).*list;
            if (values.empty() || n < it->first)
                continue;
            std::size_t i = n - it->first;
            if (i < values.size()) {
                *value = values[i];
                return true;
            }
            if (list == &TextLists::rotate) {
                *value = values.back();
                return true;
            }
        }
        return false;
    }

    // Glyph outlines of one frame waiting for their chunk's end, which
    // places them by its anchor.
    struct PendingText {
        std::vector<SvgCommand> commands;
        SvgMatrix matrix;
        std::size_t clip;
        bool filled, stroked, opacity, visible, hides;
        int region;
        std::size_t regionClip;
        bool evenOdd;
    };

    struct TextState {
        bool active = false;
        bool atStart = true, pendingSpace = false;
        bool spaceLaidOut = false;   // the last character laid out is a space
        std::size_t characters = 0;  // laid out so far
        double x = 0, y = 0;         // the current text position
        double chunkX = 0;           // where the chunk began
        int chunkAnchor = anchorStart;
        std::vector<PendingText> pending;
    };

    void startText()
    {
        text_ = TextState();
        text_.active = true;
        text_.chunkAnchor = frames_.back().anchor;
    }

    // Places the chunk's outlines by its anchor and keeps them.
    void endChunk()
    {
        double width = text_.x - text_.chunkX;
        double shift = text_.chunkAnchor == anchorMiddle ? -width / 2 : text_.chunkAnchor == anchorEnd ? -width : 0;
        std::vector<SvgCommand> kept;
        kept.swap(commands_);
        for (PendingText& piece : text_.pending) {
            if (piece.commands.empty())
                continue;
            for (SvgCommand& command : piece.commands) {
                int count = svgCommandValues[command.kind];
                for (int j = 0; j + 1 < count; j += 2)
                    command.v[j] += shift;
            }
            commands_.swap(piece.commands);
            if (piece.region == clipRegion || (piece.region == maskRegion && piece.filled))
                keepClipShape(piece.regionClip, piece.matrix, piece.evenOdd);
            else if (piece.region == 0 && piece.visible && piece.opacity && (piece.filled || piece.stroked))
                keepElement(piece.matrix, piece.filled, piece.clip, piece.hides, piece.evenOdd);
            else if (piece.region == 0 && piece.visible)
                leftOut_.unpainted++;
            commands_.swap(piece.commands);
        }
        commands_.swap(kept);
        text_.pending.clear();
    }

    void endText()
    {
        endChunk();
        text_.active = false;
        if (noFont_)
            leftOut_.texts++;
        noFont_ = false;
    }

    // Lays out characters of the innermost text or tspan: each run of
    // them that no position of its own breaks is shaped whole.
    void layOut(const std::string& characters)
    {
        if (characters.empty())
            return;
        const Frame& frame = frames_.back();
        PendingText piece = {{}, frame.matrix, frame.clip, frame.fillPaints && frame.fillOpacity > 0,
                             frame.strokePaints && frame.strokeWidth > 0 && frame.strokeOpacity > 0,
                             frame.opacity > 0, frame.visible, hidesUnder(frame), frame.region, frame.regionClip,
                             frame.region == clipRegion ? frame.evenOddClip : frame.evenOddFill};
        text_.pending.push_back(piece);
        std::string run;
        double runRotation = 0;
        std::size_t i = 0;
        while (i < characters.size()) {
            // One UTF-8 character.
            std::size_t length = 1;
            unsigned char lead = static_cast<unsigned char>(characters[i]);
            if (lead >= 0xF0)
                length = 4;
            else if (lead >= 0xE0)
                length = 3;
            else if (lead >= 0xC0)
                length = 2;
            length = std::min(length, characters.size() - i);
            std::size_t n = text_.characters++;
            double x, y, dx = 0, dy = 0, rotation = 0;
            bool hasX = textValue(n, &TextLists::x, &x), hasY = textValue(n, &TextLists::y, &y);
            bool hasDx = textValue(n, &TextLists::dx, &dx), hasDy = textValue(n, &TextLists::dy, &dy);
            textValue(n, &TextLists::rotate, &rotation);
            if ((hasX || hasY || hasDx || hasDy || rotation != 0 || runRotation != 0) && !run.empty()) {
                shapeRun(run, runRotation);
                run.clear();
            }
            if (hasX || hasY) {
                endChunk();
                text_.pending.push_back(piece);
                text_.pending.back().commands.clear();
                if (hasX)
                    text_.x = x;
                if (hasY)
                    text_.y = y;
                text_.chunkX = text_.x;
                text_.chunkAnchor = frames_.back().anchor;
            }
            text_.x += dx;
            text_.y += dy;
            run.append(characters, i, length);
            runRotation = rotation;
            i += length;
        }
        if (!run.empty())
            shapeRun(run, runRotation);
    }

    void shapeRun(const std::string& run, double rotation)
    {
        const Frame& frame = frames_.back();
        if (!fonts_)
            fonts_ = startSvgFonts();
        std::vector<SvgGlyph> glyphs;
        std::string unmatched;
        SvgFontRequest request = {frame.fontFamily, frame.fontWeight, frame.italic};
        if (!shapeSvgText(fonts_.get(), request, run, &glyphs, &unmatched)) {
            noFont_ = true;
            return;
        }
        if (!unmatched.empty() && frame.region == 0 && leftOut_.unmatchedFamilies.size() < maxFamilyNotes
            && std::find(leftOut_.unmatchedFamilies.begin(), leftOut_.unmatchedFamilies.end(), unmatched)
                   == leftOut_.unmatchedFamilies.end())
            leftOut_.unmatchedFamilies.push_back(unmatched);
        double size = frame.fontSize;
        double angle = rotation * M_PI / 180, c = std::cos(angle), s = std::sin(angle);
        double raised = frame.baselineShift + frame.ownShift + frame.ownShiftEms * size;
        double runX = text_.x;
        std::vector<SvgCommand>& out = text_.pending.back().commands;
        for (const SvgGlyph& glyph : glyphs) {
            double ox = text_.x + glyph.offsetX * size, oy = text_.y - raised + glyph.offsetY * size;
            for (const SvgCommand& command : *glyph.outline) {
                SvgCommand placed = command;
                int count = svgCommandValues[command.kind];
                for (int j = 0; j + 1 < count; j += 2) {
                    double gx = command.v[j] * size, gy = command.v[j + 1] * size;
                    placed.v[j] = ox + c * gx - s * gy;
                    placed.v[j + 1] = oy + s * gx + c * gy;
                }
                countWork();
                if (overflow_)
                    return;
                out.push_back(placed);
            }
            text_.x += glyph.advance * size + frame.letterSpacing;
        }
        SvgFontLines lines;
        if (frame.decoration != 0 && text_.x != runX && svgFontLines(fonts_.get(), request, &lines)) {
            double baseline = text_.y - raised;
            auto bar = [&](int which, double top, double thickness) {
                if (!(frame.decoration & which))
                    return;
                double y0 = baseline + top * size, y1 = y0 + thickness * size;
                for (int step = 0; step < 5; step++)
                    countWork();
                if (overflow_)
                    return;
                out.push_back({SvgCommand::moveTo, {runX, y0}});
                out.push_back({SvgCommand::lineTo, {text_.x, y0}});
                out.push_back({SvgCommand::lineTo, {text_.x, y1}});
                out.push_back({SvgCommand::lineTo, {runX, y1}});
                out.push_back({SvgCommand::close, {}});
            };
            bar(decorationUnder, lines.underline, lines.underlineThickness);
            bar(decorationOver, lines.overline, lines.underlineThickness);
            bar(decorationThrough, lines.lineThrough, lines.lineThroughThickness);
        }
    }

    // Markers: each vertex of the shape's outline, its direction in and
    // out, and the marker drawn there in the place and turn SVG gives it.
    struct Vertex {
        double x, y;
        double in, out;  // directions, radians, in the shape's user space
        bool hasIn, hasOut;
    };

    static std::vector<Vertex> verticesOf(const std::vector<SvgCommand>& commands)
    {
        std::vector<Vertex> vertices;
        double x = 0, y = 0, startX = 0, startY = 0;
        auto direction = [](double dx, double dy, double* angle) {
            if (dx == 0 && dy == 0)
                return false;
            *angle = std::atan2(dy, dx);
            return true;
        };
        // A segment from the pen to (px, py), leaving and arriving along
        // the given vectors (the first of each pair that is not zero).
        auto segment = [&](double px, double py, std::initializer_list<double> leaving,
                           std::initializer_list<double> arriving) {
            double out = 0, in = 0;
            bool hasOut = false, hasIn = false;
            for (auto it = leaving.begin(); it != leaving.end() && !hasOut; it += 2)
                hasOut = direction(*it, *(it + 1), &out);
            for (auto it = arriving.begin(); it != arriving.end() && !hasIn; it += 2)
                hasIn = direction(*it, *(it + 1), &in);
            if (!vertices.empty() && hasOut && !vertices.back().hasOut) {
                vertices.back().out = out;
                vertices.back().hasOut = true;
            }
            vertices.push_back({px, py, in, 0, hasIn, false});
            x = px, y = py;
        };
        for (const SvgCommand& command : commands) {
            const double* v = command.v;
            switch (command.kind) {
            case SvgCommand::moveTo:
                x = startX = v[0], y = startY = v[1];
                vertices.push_back({x, y, 0, 0, false, false});
                break;
            case SvgCommand::lineTo:
                segment(v[0], v[1], {v[0] - x, v[1] - y}, {v[0] - x, v[1] - y});
                break;
            case SvgCommand::cubicTo:
                segment(v[4], v[5], {v[0] - x, v[1] - y, v[2] - x, v[3] - y, v[4] - x, v[5] - y},
                        {v[4] - v[2], v[5] - v[3], v[4] - v[0], v[5] - v[1], v[4] - x, v[5] - y});
                break;
            case SvgCommand::arcTo:
                // Along the chord: the arc's own tangents are not kept.
                segment(v[5], v[6], {v[5] - x, v[6] - y}, {v[5] - x, v[6] - y});
                break;
            case SvgCommand::close:
                segment(startX, startY, {startX - x, startY - y}, {startX - x, startY - y});
                break;
            }
        }
        return vertices;
    }

    static double number(xmlNode* node, const char* name, double initial)
    {
        xmlChar* text = xmlGetNoNsProp(node, BAD_CAST name);
        if (text == nullptr)
            return initial;
        char* end = nullptr;
        double value = std::strtod(reinterpret_cast<const char*>(text), &end);
        bool read = end != reinterpret_cast<char*>(text) && std::isfinite(value);
        xmlFree(text);
        return read ? value : initial;
    }

    static std::string word(xmlNode* node, const char* name)
    {
        xmlChar* text = xmlGetNoNsProp(node, BAD_CAST name);
        if (text == nullptr)
            return "";
        std::string value = reinterpret_cast<const char*>(text);
        xmlFree(text);
        value.erase(0, value.find_first_not_of(" \t\r\n"));
        value.erase(value.find_last_not_of(" \t\r\n") + 1);
        return value;
    }

    // A viewBox into a viewport of the size, by preserveAspectRatio.
    static SvgMatrix viewBoxInto(const Rectangle& box, double width, double height, const std::string& aspect)
    {
        if (!(box.width > 0 && box.height > 0))
            return svgIdentity;
        double sx = width / box.width, sy = height / box.height;
        if (aspect.rfind("none", 0) == 0)
            return {sx, 0, 0, sy, -box.x * sx, -box.y * sy};
        double s = aspect.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
        double alignX = aspect.find("xMin") != std::string::npos ? 0 : aspect.find("xMax") != std::string::npos ? 1 : 0.5;
        double alignY = aspect.find("YMin") != std::string::npos ? 0 : aspect.find("YMax") != std::string::npos ? 1 : 0.5;
        return {s, 0, 0, s, -box.x * s + (width - box.width * s) * alignX,
                -box.y * s + (height - box.height * s) * alignY};
    }

    void drawMarkers(std::size_t at);
    void drawPattern(std::size_t at);

    // A transform list as SVG writes it (the numbers already split as its
    // grammar reads them); the identity where it does not parse.
    static SvgMatrix transformOf(const std::string& text)
    {
        SvgMatrix m = svgIdentity;
        const char* at = text.c_str();
        while (*at != 0) {
            while (*at == ' ' || *at == ',' || *at == '\t' || *at == '\n' || *at == '\r')
                at++;
            if (*at == 0)
                break;
            const char* name = at;
            while (std::isalpha(static_cast<unsigned char>(*at)))
                at++;
            std::string kind(name, at);
            while (*at == ' ')
                at++;
            if (*at != '(')
                return svgIdentity;
            at++;
            double v[6] = {0, 0, 0, 0, 0, 0};
            int n = 0;
            while (*at != ')' && *at != 0) {
                char* end = nullptr;
                double value = std::strtod(at, &end);
                if (end == at) {
                    at++;
                    continue;
                }
                if (n < 6)
                    v[n++] = value;
                at = end;
            }
            if (*at != ')')
                return svgIdentity;
            at++;
            double c = std::cos(v[0] * M_PI / 180), s = std::sin(v[0] * M_PI / 180);
            if (kind == "matrix" && n == 6)
                m = svgTimes(m, {v[0], v[1], v[2], v[3], v[4], v[5]});
            else if (kind == "translate" && n >= 1)
                m = svgTimes(m, {1, 0, 0, 1, v[0], n > 1 ? v[1] : 0});
            else if (kind == "scale" && n >= 1)
                m = svgTimes(m, {v[0], 0, 0, n > 1 ? v[1] : v[0], 0, 0});
            else if (kind == "rotate" && n >= 1)
                m = svgTimes(svgTimes(svgTimes(m, {1, 0, 0, 1, v[1], v[2]}), {c, s, -s, c, 0, 0}),
                             {1, 0, 0, 1, -v[1], -v[2]});
            else if (kind == "skewX" && n == 1)
                m = svgTimes(m, {1, 0, std::tan(v[0] * M_PI / 180), 1, 0, 0});
            else if (kind == "skewY" && n == 1)
                m = svgTimes(m, {1, std::tan(v[0] * M_PI / 180), 0, 1, 0, 0});
            else
                return svgIdentity;
        }
        return m;
    }
    void walkMarker(xmlNode* node, const SvgMatrix& base, const Vertex& vertex, bool start, double strokeWidth,
                    std::size_t clip);

    // A marker's content starts from SVG's initial paint, placed at its
    // vertex.
    void enterMarker(Frame* frame)
    {
        frame->matrix = markerTarget_.matrix;
        frame->clip = markerTarget_.clip;
        frame->fillPattern = nullptr;
        frame->visible = true;
        frame->markers = false;
        frame->markerNodes[0] = frame->markerNodes[1] = frame->markerNodes[2] = nullptr;
        frame->fillPaints = true;
        frame->strokePaints = false;
        frame->fillOpacity = frame->strokeOpacity = frame->opacity = 1;
        frame->fillOpaque = true;
        frame->strokeWidth = 1;
        frame->evenOddFill = frame->evenOddClip = false;
    }

    // The element an id names, when it is of the kind; null otherwise.
    template <class Range>
    xmlNode* referenced(const Range& id, const char* kind) const
    {
        auto found = ids_.find(std::string(boost::begin(id), boost::end(id)));
        return found != ids_.end() && isElement(found->second, kind) ? found->second : nullptr;
    }

    static Rectangle viewBoxOf(xmlNode* node)
    {
        Rectangle box = {0, 0, 0, 0};
        xmlChar* text = xmlGetNoNsProp(node, BAD_CAST "viewBox");
        if (text == nullptr)
            return box;
        std::string numbers = reinterpret_cast<const char*>(text);
        xmlFree(text);
        std::replace(numbers.begin(), numbers.end(), ',', ' ');
        double x, y, width, height;
        if (std::sscanf(numbers.c_str(), "%lf %lf %lf %lf", &x, &y, &width, &height) == 4)
            box = {x, y, width, height};
        return box;
    }

    // A new clip, within the one in force.
    std::size_t newClip(std::size_t within)
    {
        SvgClip clip;
        if (within != 0)
            clip.within.push_back(within - 1);
        drawing_->clips.push_back(std::move(clip));
        return drawing_->clips.size();
    }

    // The steps recorded for the element so far appended to a clip's shapes.
    void keepClipShape(std::size_t clip, const SvgMatrix& matrix, bool evenOdd)
    {
        SvgDrawing& drawing = *drawing_;
        SvgClipShape shape = {svgTimes({1, 0, 0, -1, 0, 0}, matrix), drawing.clipKinds.size(), 0,
                              drawing.clipValues.size(), evenOdd};
        for (const SvgCommand& command : commands_) {
            drawing.clipKinds.push_back((unsigned char)command.kind);
            drawing.clipValues.insert(drawing.clipValues.end(), command.v,
                                      command.v + svgCommandValues[command.kind]);
        }
        shape.end = drawing.clipKinds.size();
        drawing.clips[clip - 1].shapes.push_back(shape);
    }

    void keepClipRectangle(std::size_t clip, const SvgMatrix& matrix, const Rectangle& r)
    {
        std::vector<SvgCommand> kept;
        kept.swap(commands_);
        commands_ = {{SvgCommand::moveTo, {r.x, r.y}},
                     {SvgCommand::lineTo, {r.x + r.width, r.y}},
                     {SvgCommand::lineTo, {r.x + r.width, r.y + r.height}},
                     {SvgCommand::lineTo, {r.x, r.y + r.height}},
                     {SvgCommand::close, {}}};
        keepClipShape(clip, matrix, false);
        commands_.swap(kept);
    }

    // Makes the clips the attributes of frame at asks for, once they are
    // all read: at its first child, or at its end. Frames are named by
    // their place, since the walk of a region grows the stack.
    void settle(std::size_t at)
    {
        Frame* frame = &frames_[at];
        if (frame->settled)
            return;
        frame->settled = true;
        if (frame->viewportPending && (frame->outermost || !frame->overflowVisible)) {
            frame->clip = newClip(frame->clip);
            keepClipRectangle(frame->clip, frame->outermost ? frame->matrix : frame->viewportMatrix,
                              frame->viewport);
        }
        if (frame->region != 0) {
            // A clip path's own clip path cuts the region it makes.
            if (frame->kind == region && frame->clipPath != nullptr && !walkingRegion(frame->clipPath)) {
                std::size_t own = newClip(0);
                std::size_t target = frame->regionClip;
                walkRegion(own, frame->clipPath, clipRegion, frames_[at].matrix);
                drawing_->clips[target - 1].within.push_back(own - 1);
            }
            return;
        }
        settleRegion(at, frame->clipPath, clipRegion);
        settleRegion(at, frames_[at].mask, maskRegion);
    }

    void settleRegion(std::size_t at, xmlNode* source, int kind)
    {
        Frame* frame = &frames_[at];
        if (source == nullptr || walkingRegion(source))
            return;
        // A mask's luminance and opacity, which its region leaves aside,
        // may let what lies under the masked fills show through.
        if (kind == maskRegion)
            frame->masked = true;
        frame->clip = newClip(frame->clip);
        if (inBoxUnits(source, kind)) {
            // Read at the element's end, when its box is known; a second
            // such region (a clip path and a mask both) is within the first.
            if (frame->boxClip != 0) {
                drawing_->clips[frame->clip - 1].within.push_back(frame->boxClip - 1);
                return;
            }
            frame->boxClip = frame->clip;
            frame->boxSource = source;
            frame->boxKind = kind;
            return;
        }
        SvgMatrix base = frame->matrix;
        walkRegion(frame->clip, source, kind, base);
    }

    static bool inBoxUnits(xmlNode* source, int kind)
    {
        xmlChar* units = xmlGetNoNsProp(source, BAD_CAST(kind == clipRegion ? "clipPathUnits" : "maskContentUnits"));
        bool box = units != nullptr && std::strcmp(reinterpret_cast<const char*>(units), "objectBoundingBox") == 0;
        xmlFree(units);
        return box;
    }

    bool walkingRegion(const xmlNode* source) const
    {
        return std::find(regionsWalked_.begin(), regionsWalked_.end(), source) != regionsWalked_.end();
    }

    // Reads the shapes of a clip path or mask into a clip, in the user
    // space that base maps to the picture's.
    void walkRegion(std::size_t clip, xmlNode* source, int kind, SvgMatrix base);

    // A clip path or mask entered: its content starts from SVG's initial
    // paint in the user space it is read in, and goes to its clip.
    void enterRegion(Frame* frame)
    {
        frame->region = regionTarget_.kind;
        frame->regionClip = regionTarget_.clip;
        frame->matrix = regionTarget_.base;
        frame->clip = 0;
        frame->visible = true;
        frame->markers = false;
        frame->fillPaints = true;
        frame->strokePaints = false;
        frame->fillOpacity = frame->strokeOpacity = frame->opacity = 1;
        frame->fillOpaque = true;
        frame->evenOddFill = frame->evenOddClip = false;
        frame->markers = false;
        frame->markerNodes[0] = frame->markerNodes[1] = frame->markerNodes[2] = nullptr;
        frame->fillPattern = nullptr;
    }

    // The clip in bounding box units read now that the element's box is
    // known: its own outline's, or the box of what it drew.
    void fillBoxRegions(Frame* frame)
    {
        double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
        auto grow = [&](double x, double y) {
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        };
        if (!commands_.empty()) {
            for (const SvgCommand& command : commands_)
                for (int j = 0; j + 1 < svgCommandValues[command.kind]; j += 2)
                    if (command.kind != SvgCommand::arcTo || j == 0)
                        grow(command.v[command.kind == SvgCommand::arcTo ? 5 : j],
                             command.v[command.kind == SvgCommand::arcTo ? 6 : j + 1]);
        } else {
            // The box of the picture's points drawn since, taken back into
            // the element's user space.
            SvgMatrix m = svgTimes({1, 0, 0, -1, 0, 0}, frame->matrix);
            double det = m.a * m.d - m.b * m.c;
            if (det != 0 && std::isfinite(det)) {
                SvgMatrix inverse = {m.d / det, -m.b / det, -m.c / det, m.a / det,
                                     (m.c * m.f - m.d * m.e) / det, (m.b * m.e - m.a * m.f) / det};
                SvgDrawing& drawing = *drawing_;
                for (std::size_t i = frame->firstElement; i < drawing.elements.size(); i++) {
                    SvgMatrix back = svgTimes(inverse, drawing.matrices[drawing.elements[i].matrix]);
                    SvgSteps steps = svgSteps(drawing, i);
                    SvgCommand command;
                    while (nextSvgStep(&steps, &command)) {
                        int count = svgCommandValues[command.kind];
                        for (int j = command.kind == SvgCommand::arcTo ? 5 : 0; j + 1 < count; j += 2) {
                            double x, y;
                            svgApply(back, command.v[j], command.v[j + 1], &x, &y);
                            grow(x, y);
                        }
                    }
                }
            }
        }
        if (!(minX <= maxX && minY <= maxY))
            return;  // nothing drawn: an empty box shows nothing
        SvgMatrix box = {maxX - minX, 0, 0, maxY - minY, minX, minY};
        std::size_t clip = frame->boxClip;
        xmlNode* source = frame->boxSource;
        int kind = frame->boxKind;
        frame->boxClip = 0;
        walkRegion(clip, source, kind, svgTimes(frame->matrix, box));
    }

    std::size_t instances(const xmlNode* node, int depth,
                          std::unordered_map<const xmlNode*, std::size_t>* counted) const
    {
        auto known = counted->find(node);
        if (known != counted->end())
            return known->second;
        (*counted)[node] = 0;  // a cycle counts nothing more
        std::size_t total = 1;
        if (isElement(node, "use") && depth < maxUseDepth) {
            xmlChar* href = xmlGetNoNsProp(node, BAD_CAST "href");
            if (href == nullptr)
                href = xmlGetNsProp(node, BAD_CAST "href", BAD_CAST "http://www.w3.org/1999/xlink");
            if (href != nullptr) {
                auto target = href[0] == '#' ? ids_.find(reinterpret_cast<const char*>(href) + 1) : ids_.end();
                if (target != ids_.end())
                    total += instances(target->second, depth + 1, counted);
                xmlFree(href);
            }
        }
        for (const xmlNode* child = node->children; child != nullptr && total <= bound_; child = child->next)
            if (child->type == XML_ELEMENT_NODE)
                total += instances(child, depth, counted);
        total = std::min(total, bound_ + 1);
        (*counted)[node] = total;
        return total;
    }

    SvgDrawing* drawing_;
    std::string name_;
    std::size_t bound_;
    std::size_t work_ = 0;
    bool overflow_ = false;
    std::vector<Frame> frames_;
    std::vector<SvgCommand> commands_;
    std::unordered_map<std::string, xmlNode*> ids_;
    std::unordered_map<std::string, SvgGradient> gradients_;  // by id, as fills ask
    std::vector<const xmlNode*> expanding_;  // the targets of the uses being drawn
    std::vector<const xmlNode*> regionsWalked_;  // the clip paths and masks being read
    std::vector<const xmlNode*> markersWalked_;  // the markers and patterns being drawn
    struct MarkerTarget {
        SvgMatrix matrix;
        std::size_t clip;
    } markerTarget_ = {svgIdentity, 0};
    TextState text_;
    std::vector<TextLists> textLists_;
    std::shared_ptr<SvgFonts> fonts_;
    bool noFont_ = false;  // no font could be had for some text
    // False while the content of a marker or pattern of a translucent or
    // masked shape is walked: its content starts at opacity 1, but what it
    // paints is seen through the shape's.
    bool contentHides_ = true;
    struct RegionTarget {
        std::size_t clip;
        int kind;
        SvgMatrix base;
    } regionTarget_ = {0, 0, svgIdentity};
    length_factory_type lengthFactory_;
    LeftOut leftOut_;
};

// Attributes and elements SVG++ does not know (editors' own, newer SVG's),
// or where SVG does not expect them, are passed over, as a browser does; a
// value that does not parse leaves its attribute out, and path data is
// drawn up to its first error.
struct Lenient : svgpp::policy::error::raise_exception<Recorder> {
    template <class XMLElement, class ElementName>
    static bool unknown_element(const Recorder&, const XMLElement&, const ElementName&)
    {
        return true;
    }
    template <class XMLAttribute, class AttributeName, class Source>
    static bool unknown_attribute(const Recorder&, const XMLAttribute&, const AttributeName&,
                                  BOOST_SCOPED_ENUM(svgpp::detail::namespace_id), Source)
    {
        return true;
    }
    template <class XMLAttribute, class AttributeName>
    static bool unknown_attribute(const Recorder&, const XMLAttribute&, const AttributeName&,
                                  svgpp::tag::source::css)
    {
        return true;
    }
    static bool unexpected_attribute(const Recorder&, svgpp::detail::attribute_id,
                                     svgpp::tag::source::attribute)
    {
        return true;
    }
    template <class AttributeTag>
    static bool required_attribute_not_found(const Recorder&, AttributeTag)
    {
        return true;
    }
    template <class AttributeValue>
    static bool parse_failed(const Recorder& recorder, svgpp::tag::attribute::d,
                             const AttributeValue& value)
    {
        recorder.pathError(boost::begin(value), boost::end(value));
        return true;
    }
    template <class AttributeValue>
    static bool parse_failed(const Recorder& recorder, svgpp::tag::attribute::fill,
                             const AttributeValue& value)
    {
        recorder.badPaint(true, boost::begin(value), boost::end(value));
        return true;
    }
    template <class AttributeValue>
    static bool parse_failed(const Recorder& recorder, svgpp::tag::attribute::stroke,
                             const AttributeValue& value)
    {
        recorder.badPaint(false, boost::begin(value), boost::end(value));
        return true;
    }
    template <class AttributeTag, class AttributeValue>
    static bool parse_failed(const Recorder& recorder, AttributeTag, const AttributeValue& value)
    {
        recorder.badValue(svgpp::attribute_name<char>::get<AttributeTag>(), boost::begin(value),
                          boost::end(value));
        return true;
    }
    template <class XMLElement>
    static bool unexpected_element(const Recorder&, const XMLElement&)
    {
        return true;
    }
    template <class AttributeTag>
    static bool negative_value(const Recorder&, AttributeTag)
    {
        return true;
    }
};

struct WalkControl {
    static bool proceed_to_element_content(const Recorder& recorder) { return recorder.walkContent(); }
    static bool proceed_to_next_child(const Recorder& recorder) { return recorder.walkNextChild(); }
    template <class XMLElement>
    static bool process_child(const Recorder&, const XMLElement&)
    {
        return true;
    }
};

// Every element enters the one recorder, which is also told the element's
// XML node (for its line, its id and an SVG 2 href).
template <class ParentContext, class ElementTag>
class EnterWithNode : boost::noncopyable {
public:
    typedef ParentContext type;
    EnterWithNode(ParentContext& context, xmlNode* node) : context_(context)
    {
        context_.on_enter_element(ElementTag(), node);
    }
    type& get() const { return context_; }
    void on_exit_element() const { context_.on_exit_element(); }

private:
    type& context_;
};

struct ContextFactories {
    template <class ParentContext, class ElementTag>
    struct apply {
        typedef EnterWithNode<ParentContext, ElementTag> type;
    };
};

// Styles parsed, a style's property hiding the attribute of the same name;
// no attribute is required (a shape without its data draws nothing).
struct AttributeOrder {
    static const bool parse_style = true;
    static const bool css_hides_presentation_attribute = true;
    typedef boost::mpl::always<boost::mpl::empty_sequence> get_priority_attributes_by_element;
    typedef boost::mpl::always<boost::mpl::empty_sequence> get_deferred_attributes_by_element;
    typedef boost::mpl::always<boost::mpl::empty_sequence> get_required_attributes_by_element;
};

// Absolute coordinates only, shorthands and quadratic curves made full
// cubics, arcs kept as arcs so that they are flattened exactly.
struct PathPolicy {
    static const bool absolute_coordinates_only = true;
    static const bool no_ortho_line_to = true;
    static const bool no_quadratic_bezier_shorthand = true;
    static const bool no_cubic_bezier_shorthand = true;
    static const bool quadratic_bezier_as_cubic = true;
    static const bool arc_as_cubic_bezier = false;
};

namespace tag = svgpp::tag;

// The elements walked where they stand. defs, symbol, clipPath, mask,
// pattern and marker are not among them: their content is drawn only where
// a use refers to it (or never). text and image are walked to be counted.
typedef boost::mpl::set<tag::element::svg, tag::element::g, tag::element::a,
                        tag::element::switch_, tag::element::use_, tag::element::path,
                        tag::element::rect, tag::element::circle, tag::element::ellipse,
                        tag::element::line, tag::element::polyline, tag::element::polygon,
                        tag::element::text, tag::element::image>::type ShownElements;
typedef boost::mpl::insert<
    boost::mpl::insert<boost::mpl::insert<ShownElements, tag::element::tspan>::type, tag::element::textPath>::type,
    tag::text_content>::type DrawnElements;

typedef boost::mpl::insert<DrawnElements, tag::element::symbol>::type ReferencedElements;

// What a clip path or a mask holds, walked where an element refers to it.
typedef boost::mpl::set<tag::element::clipPath, tag::element::mask>::type RegionElements;
typedef boost::mpl::set<tag::element::marker>::type MarkerElements;
typedef boost::mpl::set<tag::element::pattern>::type PatternElements;
typedef boost::mpl::insert<DrawnElements, tag::element::pattern>::type PatternContent;
typedef boost::mpl::insert<DrawnElements, tag::element::marker>::type MarkerContent;
typedef boost::mpl::insert<boost::mpl::insert<DrawnElements, tag::element::clipPath>::type,
                           tag::element::mask>::type RegionContent;

template <class Element>
struct ViewportOf {
    typedef typename boost::mpl::set<
        boost::mpl::pair<Element, tag::attribute::x>, boost::mpl::pair<Element, tag::attribute::y>,
        boost::mpl::pair<Element, tag::attribute::width>,
        boost::mpl::pair<Element, tag::attribute::height>,
        boost::mpl::pair<Element, tag::attribute::viewBox>,
        boost::mpl::pair<Element, tag::attribute::preserveAspectRatio>>::type type;
};

typedef boost::mpl::set<
    tag::attribute::transform, tag::attribute::display, tag::attribute::visibility,
    tag::attribute::systemLanguage, tag::attribute::requiredExtensions,
    tag::attribute::requiredFeatures, tag::attribute::marker_start, tag::attribute::marker_mid,
    tag::attribute::marker_end, tag::attribute::marker, boost::mpl::pair<tag::element::use_, tag::attribute::x>,
    boost::mpl::pair<tag::element::use_, tag::attribute::y>,
    boost::mpl::pair<tag::element::use_, tag::attribute::width>,
    boost::mpl::pair<tag::element::use_, tag::attribute::height>,
    boost::mpl::pair<tag::element::use_, tag::attribute::xlink::href>>::type OwnAttributes;

// What decides whether and where an element paints.
typedef boost::mpl::set<tag::attribute::fill, tag::attribute::stroke, tag::attribute::fill_opacity,
                        tag::attribute::stroke_opacity, tag::attribute::stroke_width,
                        tag::attribute::opacity, tag::attribute::fill_rule, tag::attribute::clip_rule,
                        tag::attribute::clip_path, tag::attribute::mask, tag::attribute::filter,
                        tag::attribute::overflow>::type PaintAttributes;

// How text is set, and where its characters go.
typedef boost::mpl::set<
    tag::attribute::font_family, tag::attribute::font_size, tag::attribute::font_weight,
    tag::attribute::font_style, tag::attribute::text_anchor, tag::attribute::letter_spacing,
    tag::attribute::baseline_shift, tag::attribute::text_decoration,
    boost::mpl::pair<tag::element::text, tag::attribute::x>, boost::mpl::pair<tag::element::text, tag::attribute::y>,
    boost::mpl::pair<tag::element::text, tag::attribute::dx>, boost::mpl::pair<tag::element::text, tag::attribute::dy>,
    boost::mpl::pair<tag::element::text, tag::attribute::rotate>,
    boost::mpl::pair<tag::element::tspan, tag::attribute::x>, boost::mpl::pair<tag::element::tspan, tag::attribute::y>,
    boost::mpl::pair<tag::element::tspan, tag::attribute::dx>, boost::mpl::pair<tag::element::tspan, tag::attribute::dy>,
    boost::mpl::pair<tag::element::tspan, tag::attribute::rotate>>::type TextAttributes;

template <class Set, class More>
struct Joined {
    typedef typename boost::mpl::fold<More, Set, boost::mpl::insert<boost::mpl::_1, boost::mpl::_2>>::type type;
};

typedef Joined<Joined<Joined<Joined<Joined<OwnAttributes, PaintAttributes>::type, TextAttributes>::type,
                             svgpp::traits::shapes_attributes_by_element>::type,
                      ViewportOf<tag::element::svg>::type>::type,
               ViewportOf<tag::element::symbol>::type>::type ReadAttributes;

}  // namespace

// The policies that SVG++ takes by the context's type (its named template
// parameters are too few for all of them).
namespace svgpp::policy {
template <>
struct path::by_context<Recorder> {
    typedef PathPolicy type;
};
template <>
struct viewport::by_context<Recorder> {
    typedef viewport::calculate type;
};
// SVG++ asks for the size a use gives through the context's wrapper, so
// the wrapper is unwrapped here.
struct ViewportEvents : viewport_events::forward_to_method<Recorder> {
    using forward_to_method::get_reference_viewport_size;
    template <class Wrapped, class Coordinate>
    static void get_reference_viewport_size(const Wrapped& wrapper, Coordinate& width, Coordinate& height)
    {
        svgpp::detail::unwrap_context<Wrapped, svgpp::tag::viewport_events_policy>::get(wrapper)
            .get_reference_viewport_size(width, height);
    }
};
template <>
struct viewport_events::default_policy<Recorder> : ViewportEvents {
};
template <>
struct basic_shapes::by_context<Recorder> {
    typedef basic_shapes::all_to_path type;
};
}  // namespace svgpp::policy

namespace {

typedef svgpp::document_traversal<
    svgpp::processed_elements<DrawnElements>, svgpp::processed_attributes<ReadAttributes>,
    svgpp::context_factories<ContextFactories>,
    svgpp::attribute_traversal_policy<AttributeOrder>,
    svgpp::document_traversal_control_policy<WalkControl>,
    svgpp::length_policy<svgpp::policy::length::forward_to_method<Recorder>>,
    svgpp::error_policy<Lenient>>
    Traversal;

// Draws what a use refers to in the use's place: its own x and y a
// translation after its transform. A missing target, one that is being
// drawn already (a cycle), or uses nested past their bound are skipped.
void Recorder::expandUse()
{
    Frame& frame = frames_.back();
    // SVG 2's href, where given, wins over xlink:href.
    xmlChar* plain = xmlGetNoNsProp(frame.node, BAD_CAST "href");
    if (plain != nullptr) {
        frame.href = reinterpret_cast<const char*>(plain);
        xmlFree(plain);
    }
    if (frame.href.empty())
        return;
    std::string place = name_ + ":" + std::to_string(lineOf(frame.node));
    if (frame.href[0] != '#') {
        leftOut_.externalUses++;
        return;
    }
    auto found = ids_.find(frame.href.substr(1));
    if (found == ids_.end()) {
        if (leftOut_.missingUses++ == 0)
            leftOut_.firstMissing = place + " '" + frame.href + "'";
        return;
    }
    xmlNode* target = found->second;
    if (isAncestorOrSelf(target, frame.node)
        || std::find(expanding_.begin(), expanding_.end(), target) != expanding_.end()) {
        leftOut_.cyclicUses++;
        return;
    }
    if (expanding_.size() >= std::size_t(maxUseDepth) || frames_.size() > maxWalkDepth) {
        leftOut_.deepUses++;
        return;
    }
    settle(frames_.size() - 1);
    Frame& placed = frames_.back();
    placed.matrix = svgTimes(placed.matrix, {1, 0, 0, 1, placed.useX, placed.useY});
    expanding_.push_back(target);
    Traversal::load_referenced_element<
        svgpp::referencing_element<tag::element::use_>,
        svgpp::expected_elements<svgpp::traits::reusable_elements>,
        svgpp::processed_elements<ReferencedElements>>::load(target, *this);
    expanding_.pop_back();
    commands_.clear();
}

void Recorder::walkRegion(std::size_t clip, xmlNode* source, int kind, SvgMatrix base)
{
    if (regionsWalked_.size() >= std::size_t(maxUseDepth) || frames_.size() > maxWalkDepth)
        return;
    regionsWalked_.push_back(source);
    regionTarget_ = {clip, kind, base};
    std::vector<SvgCommand> kept;
    kept.swap(commands_);
    Traversal::load_referenced_element<svgpp::expected_elements<RegionElements>,
                                       svgpp::processed_elements<RegionContent>>::load(source, *this);
    commands_.swap(kept);
    regionsWalked_.pop_back();
}

void Recorder::drawMarkers(std::size_t at)
{
    std::vector<Vertex> vertices = verticesOf(commands_);
    const Frame& frame = frames_[at];
    SvgMatrix base = frame.matrix;
    double strokeWidth = frame.strokeWidth;
    std::size_t clip = frame.clip;
    xmlNode* nodes[3] = {frame.markerNodes[0], frame.markerNodes[1], frame.markerNodes[2]};
    bool hides = contentHides_;
    contentHides_ = hides && frame.opacity >= 1;
    std::vector<SvgCommand> kept;
    kept.swap(commands_);
    for (std::size_t i = 0; i < vertices.size() && !overflow_; i++) {
        if (i == 0 && nodes[markerStart] != nullptr)
            walkMarker(nodes[markerStart], base, vertices[i], true, strokeWidth, clip);
        if (i > 0 && i + 1 < vertices.size() && nodes[markerMid] != nullptr)
            walkMarker(nodes[markerMid], base, vertices[i], false, strokeWidth, clip);
        if (i + 1 == vertices.size() && nodes[markerEnd] != nullptr)
            walkMarker(nodes[markerEnd], base, vertices[i], false, strokeWidth, clip);
    }
    commands_.swap(kept);
    contentHides_ = hides;
}

void Recorder::walkMarker(xmlNode* node, const SvgMatrix& base, const Vertex& vertex, bool start,
                          double strokeWidth, std::size_t clip)
{
    if (std::find(markersWalked_.begin(), markersWalked_.end(), node) != markersWalked_.end()
        || markersWalked_.size() >= std::size_t(maxUseDepth) || frames_.size() > maxWalkDepth)
        return;
    // orient: auto follows the path (the mean of the directions in and
    // out at a middle vertex), auto-start-reverse turns the start's back,
    // and a number is an angle in degrees.
    std::string orient = word(node, "orient");
    double angle = 0;
    if (orient == "auto" || orient == "auto-start-reverse") {
        double in = vertex.hasIn ? vertex.in : vertex.out, out = vertex.hasOut ? vertex.out : vertex.in;
        angle = std::atan2(std::sin(in) + std::sin(out), std::cos(in) + std::cos(out));
        if (std::cos(in) + std::cos(out) == 0 && std::sin(in) + std::sin(out) == 0)
            angle = in;
        if (start && orient == "auto-start-reverse")
            angle += M_PI;
    } else {
        angle = number(node, "orient", 0) * M_PI / 180;
    }
    double width = number(node, "markerWidth", 3), height = number(node, "markerHeight", 3);
    if (!(width > 0 && height > 0))
        return;
    double scale = word(node, "markerUnits") == "userSpaceOnUse" ? 1 : strokeWidth;
    SvgMatrix box = viewBoxInto(viewBoxOf(node), width, height, word(node, "preserveAspectRatio"));
    double refX, refY;
    svgApply(box, number(node, "refX", 0), number(node, "refY", 0), &refX, &refY);
    double c = std::cos(angle), s = std::sin(angle);
    SvgMatrix viewport = svgTimes(base, {c * scale, s * scale, -s * scale, c * scale, vertex.x, vertex.y});
    viewport = svgTimes(viewport, {1, 0, 0, 1, -refX, -refY});
    std::string overflow = word(node, "overflow");
    if (overflow != "visible" && overflow != "auto") {
        clip = newClip(clip);
        keepClipRectangle(clip, viewport, {0, 0, width, height});
    }
    markersWalked_.push_back(node);
    markerTarget_ = {svgTimes(viewport, box), clip};
    Traversal::load_referenced_element<svgpp::expected_elements<MarkerElements>,
                                       svgpp::processed_elements<MarkerContent>>::load(node, *this);
    markersWalked_.pop_back();
}

// The pattern's tiles over the shape's box, each its content clipped to
// the tile and to what the shape fills.
void Recorder::drawPattern(std::size_t at)
{
    const Frame& frame = frames_[at];
    xmlNode* node = frame.fillPattern;
    if (std::find(markersWalked_.begin(), markersWalked_.end(), node) != markersWalked_.end()
        || markersWalked_.size() >= std::size_t(maxUseDepth) || frames_.size() > maxWalkDepth)
        return;
    SvgMatrix base = frame.matrix;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const SvgCommand& command : commands_) {
        int count = svgCommandValues[command.kind];
        for (int j = command.kind == SvgCommand::arcTo ? 5 : 0; j + 1 < count; j += 2) {
            minX = std::min(minX, command.v[j]), maxX = std::max(maxX, command.v[j]);
            minY = std::min(minY, command.v[j + 1]), maxY = std::max(maxY, command.v[j + 1]);
        }
    }
    double boxWidth = maxX - minX, boxHeight = maxY - minY;
    if (!(boxWidth > 0 && boxHeight > 0) || !std::isfinite(boxWidth) || !std::isfinite(boxHeight))
        return;
    bool boxUnits = word(node, "patternUnits") != "userSpaceOnUse";
    double x = number(node, "x", 0), y = number(node, "y", 0);
    double width = number(node, "width", 0), height = number(node, "height", 0);
    if (boxUnits) {
        x = minX + x * boxWidth, y = minY + y * boxHeight;
        width *= boxWidth, height *= boxHeight;
    }
    if (!(width > 0 && height > 0))
        return;
    SvgMatrix content = svgIdentity;
    Rectangle viewBox = viewBoxOf(node);
    if (viewBox.width > 0 && viewBox.height > 0)
        content = viewBoxInto(viewBox, width, height, word(node, "preserveAspectRatio"));
    else if (word(node, "patternContentUnits") == "objectBoundingBox")
        content = {boxWidth, 0, 0, boxHeight, 0, 0};
    std::string written = word(node, "patternTransform");
    svgSplitNumbers(&written);
    SvgMatrix transform = transformOf(written);
    // The shape's box in the pattern's space, where the tiles lie.
    double det = transform.a * transform.d - transform.b * transform.c;
    if (!(det != 0) || !std::isfinite(det))
        return;
    SvgMatrix inverse = {transform.d / det, -transform.b / det, -transform.c / det, transform.a / det,
                         (transform.c * transform.f - transform.d * transform.e) / det,
                         (transform.b * transform.e - transform.a * transform.f) / det};
    double lowU = HUGE_VAL, lowV = HUGE_VAL, highU = -HUGE_VAL, highV = -HUGE_VAL;
    for (double cx : {minX, maxX})
        for (double cy : {minY, maxY}) {
            double u, v;
            svgApply(inverse, cx, cy, &u, &v);
            lowU = std::min(lowU, u), highU = std::max(highU, u);
            lowV = std::min(lowV, v), highV = std::max(highV, v);
        }
    double firstI = std::floor((lowU - x) / width), lastI = std::ceil((highU - x) / width);
    double firstJ = std::floor((lowV - y) / height), lastJ = std::ceil((highV - y) / height);
    if (!((lastI - firstI) * (lastJ - firstJ) <= double(maxPatternTiles)))
        return;
    std::size_t filled = newClip(frame.clip);
    keepClipShape(filled, base, frame.evenOddFill);
    SvgMatrix space = svgTimes(base, transform);
    std::vector<SvgCommand> kept;
    kept.swap(commands_);
    markersWalked_.push_back(node);
    bool hides = contentHides_;
    contentHides_ = hides && frame.opacity >= 1 && frame.fillOpacity >= 1;
    std::size_t first = drawing_->elements.size();
    for (double j = firstJ; j < lastJ && !overflow_; j++)
        for (double i = firstI; i < lastI && !overflow_; i++) {
            double tileX = x + i * width, tileY = y + j * height;
            std::size_t tile = newClip(filled);
            keepClipRectangle(tile, space, {tileX, tileY, width, height});
            markerTarget_ = {svgTimes(svgTimes(space, {1, 0, 0, 1, tileX, tileY}), content), tile};
            Traversal::load_referenced_element<svgpp::expected_elements<PatternElements>,
                                               svgpp::processed_elements<PatternContent>>::load(node, *this);
        }
    for (std::size_t i = first; i < drawing_->elements.size(); i++)
        drawing_->elements[i].inFill = true;
    contentHides_ = hides;
    markersWalked_.pop_back();
    commands_.swap(kept);
}

// "1 use element left out; it refers to ...", "2 use elements left out;
// they refer to ...": the reason in the number the count takes, where it
// differs.
void noteCount(long count, const char* what, const std::string& whyOne, const std::string& whyMany,
               SvgDrawing* drawing)
{
    if (count > 0)
        drawing->notes.push_back(std::to_string(count) + " " + what + (count == 1 ? "" : "s")
                                 + " left out; " + (count == 1 ? whyOne : whyMany));
}

void noteCount(long count, const char* what, const std::string& why, SvgDrawing* drawing)
{
    noteCount(count, what, why, why, drawing);
}

void Recorder::addNotes() const
{
    const LeftOut& left = leftOut_;
    if (left.pathErrors > maxPathNotes)
        drawing_->notes.push_back(std::to_string(left.pathErrors - maxPathNotes)
                                  + " more paths drawn up to an error in their data");
    noteCount(left.unpainted, "unpainted shape",
              "a shape is drawn where its fill or its stroke paints (neither is none, of width 0 or of "
              "opacity 0)",
              drawing_);
    noteCount(left.texts, "text element", "no font could be loaded to draw it", drawing_);
    for (const std::string& family : left.unmatchedFamilies)
        drawing_->notes.push_back("text in font-family '" + family
                                  + "' drawn in DejaVu Sans; no font of that family is installed");
    noteCount(left.textPaths, "textPath element", "text along a path is not drawn", drawing_);
    noteCount(left.images, "image element", "a picture holds lines, not images", drawing_);
    if (left.markedShapes > 0)
        drawing_->notes.push_back("the markers of " + std::to_string(left.markedShapes) + " shape"
                                  + (left.markedShapes == 1 ? "" : "s")
                                  + " left out; they refer to no marker in the file");
    std::string firstMissing = " (the first: " + left.firstMissing + ")";
    noteCount(left.missingUses, "use element", "what it refers to is not in the file" + firstMissing,
              "what they refer to is not in the file" + firstMissing, drawing_);
    noteCount(left.cyclicUses, "use element", "it refers to an element that contains it",
              "they refer to elements that contain them", drawing_);
    noteCount(left.externalUses, "use element", "it refers to another file, which is never read",
              "they refer to other files, which are never read", drawing_);
    noteCount(left.deepUses, "use element",
              "uses nest more than " + std::to_string(maxUseDepth) + " deep, or the elements they draw more than "
                  + std::to_string(maxWalkDepth),
              drawing_);
    std::string firstBad = " (the first: " + left.firstBadValue + ")";
    noteCount(left.badValues, "attribute", "its value does not parse" + firstBad,
              "their values do not parse" + firstBad, drawing_);
}


// The font shorthand, in a style or as an attribute, as the properties it
// sets, which SVG++ reads (see svgExpandFontShorthands); an attribute
// of one of them that the element has already comes first.
void mendFont(xmlNode* node, xmlAttr* attribute)
{
    xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
    if (value == nullptr)
        return;
    std::string text = reinterpret_cast<const char*>(value);
    xmlFree(value);
    if (attribute->name[0] == 's') {
        if (svgExpandFontShorthands(&text))
            xmlSetProp(node, attribute->name, BAD_CAST text.c_str());
        return;
    }
    std::vector<std::pair<std::string, std::string>> longhands;
    if (svgFontLonghands(text, &longhands))
        for (const auto& [property, set] : longhands)
            if (xmlHasProp(node, BAD_CAST property.c_str()) == nullptr)
                xmlSetProp(node, BAD_CAST property.c_str(), BAD_CAST set.c_str());
}

// A document's style sheets, as far as a drawing's own sheets use them:
// rules whose selectors name an element's type, classes and id (".st0",
// "path", "text.label", "#logo", "*"); a rule with any other selector
// (descendants, pseudo-classes, attributes) and at-rules are passed over.
struct StyleRule {
    std::string type;  // empty for any
    std::vector<std::string> classes;
    std::string id;
    long specificity;
    std::string declarations;
};

struct StyleSheet {
    std::vector<StyleRule> rules;  // in document order
    bool passedOver = false;       // some rule or sheet was not of the kinds read
};

bool isNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || (c & 0x80) != 0;
}

// One selector of a rule's list, or false where it is not of the kinds read.
bool readSelector(const std::string& text, StyleRule* rule)
{
    std::size_t at = 0, end = text.size();
    while (at < end && std::isspace(static_cast<unsigned char>(text[at])))
        at++;
    while (end > at && std::isspace(static_cast<unsigned char>(text[end - 1])))
        end--;
    if (at == end)
        return false;
    auto name = [&] {
        std::size_t from = at;
        while (at < end && isNameCharacter(text[at]))
            at++;
        return text.substr(from, at - from);
    };
    if (text[at] == '*')
        at++;
    else if (isNameCharacter(text[at]))
        rule->type = name();
    while (at < end) {
        char mark = text[at++];
        std::string word = name();
        if (word.empty() || (mark != '.' && mark != '#'))
            return false;
        if (mark == '.')
            rule->classes.push_back(word);
        else if (rule->id.empty())
            rule->id = word;
        else
            return false;
    }
    rule->specificity = (rule->id.empty() ? 0 : 10000) + 100 * long(rule->classes.size()) + (rule->type.empty() ? 0 : 1);
    return true;
}

void readStyleText(std::string text, StyleSheet* sheet)
{
    for (std::size_t open = text.find("/*"); open != std::string::npos; open = text.find("/*", open)) {
        std::size_t close = text.find("*/", open + 2);
        text.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
    }
    // Importance is not weighed: a rule marked so counts as any other.
    for (std::size_t mark = text.find("!important"); mark != std::string::npos; mark = text.find("!important", mark))
        text.erase(mark, 10);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t brace = text.find('{', at);
        if (brace == std::string::npos)
            return;
        std::string selectors = text.substr(at, brace - at);
        // The block's end, nested blocks (an at-rule's) included.
        std::size_t end = brace + 1;
        for (int depth = 1; end < text.size() && depth > 0; end++)
            depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
        std::string block = text.substr(brace + 1, end - brace - 2 < text.size() ? end - brace - 2 : 0);
        at = end;
        std::size_t first = selectors.find_first_not_of(" \t\r\n;");
        if (first == std::string::npos)
            continue;
        if (selectors[first] == '@') {
            sheet->passedOver = true;
            continue;
        }
        for (std::size_t from = 0; from <= selectors.size();) {
            std::size_t comma = selectors.find(',', from);
            if (comma == std::string::npos)
                comma = selectors.size();
            StyleRule rule;
            if (readSelector(selectors.substr(from, comma - from), &rule)) {
                rule.declarations = block;
                sheet->rules.push_back(std::move(rule));
            } else {
                sheet->passedOver = true;
            }
            from = comma + 1;
        }
    }
}

bool blankText(const char* text)
{
    for (; *text != 0; text++)
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    return true;
}

// Every style element's rules in the element and its content, in
// document order.
void readStyleSheets(xmlNode* node, StyleSheet* sheet)
{
    if (node->type != XML_ELEMENT_NODE)
        return;
    if (isElement(node, "style")) {
        xmlChar* type = xmlGetNoNsProp(node, BAD_CAST "type");
        bool css = type == nullptr || std::strcmp(reinterpret_cast<const char*>(type), "text/css") == 0;
        xmlFree(type);
        xmlChar* text = xmlNodeGetContent(node);
        if (text != nullptr && css)
            readStyleText(reinterpret_cast<const char*>(text), sheet);
        else if (text != nullptr && !blankText(reinterpret_cast<const char*>(text)))
            sheet->passedOver = true;
        xmlFree(text);
        return;
    }
    for (xmlNode* child = node->children; child != nullptr; child = child->next)
        readStyleSheets(child, sheet);
}

// The sheets' declarations for the element put before its own style, by
// their selectors' specificity and then their order, so that its style
// overrides them as they override its presentation attributes.
void applyStyleSheet(xmlNode* node, const StyleSheet& sheet)
{
    const char* type = reinterpret_cast<const char*>(node->name);
    xmlChar* idValue = xmlGetNoNsProp(node, BAD_CAST "id");
    xmlChar* classValue = xmlGetNoNsProp(node, BAD_CAST "class");
    std::string id = idValue != nullptr ? reinterpret_cast<const char*>(idValue) : "";
    std::string classList = classValue != nullptr ? reinterpret_cast<const char*>(classValue) : "";
    xmlFree(idValue);
    xmlFree(classValue);
    std::vector<std::string> classes;
    std::size_t at = 0;
    while (at < classList.size()) {
        std::size_t start = classList.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos)
            break;
        std::size_t stop = classList.find_first_of(" \t\r\n", start);
        if (stop == std::string::npos)
            stop = classList.size();
        classes.push_back(classList.substr(start, stop - start));
        at = stop;
    }
    std::vector<const StyleRule*> matched;
    for (const StyleRule& rule : sheet.rules) {
        if ((!rule.type.empty() && rule.type != type) || (!rule.id.empty() && rule.id != id))
            continue;
        bool all = std::all_of(rule.classes.begin(), rule.classes.end(), [&](const std::string& c) {
            return std::find(classes.begin(), classes.end(), c) != classes.end();
        });
        if (all)
            matched.push_back(&rule);
    }
    if (matched.empty())
        return;
    std::stable_sort(matched.begin(), matched.end(),
                     [](const StyleRule* a, const StyleRule* b) { return a->specificity < b->specificity; });
    std::string style;
    for (const StyleRule* rule : matched)
        style += rule->declarations + ";";
    xmlChar* own = xmlGetNoNsProp(node, BAD_CAST "style");
    if (own != nullptr)
        style += reinterpret_cast<const char*>(own);
    xmlFree(own);
    xmlSetProp(node, BAD_CAST "style", BAD_CAST style.c_str());
}

// A rect's negative rx or ry is an error that leaves the radius unset, to
// be taken from the other one, as a browser draws it; SVG++ would leave
// the whole rect out.
void dropNegativeRadii(xmlNode* node)
{
    if (!isElement(node, "rect"))
        return;
    for (const char* name : {"rx", "ry"}) {
        xmlChar* value = xmlGetNoNsProp(node, BAD_CAST name);
        if (value == nullptr)
            continue;
        bool negative = std::strtod(reinterpret_cast<const char*>(value), nullptr) < 0;
        xmlFree(value);
        if (negative)
            xmlUnsetProp(node, BAD_CAST name);
    }
}

// The attributes whose numbers SVG++ reads as a list, and path data, as
// SVG's grammar reads them (see svgSplitNumbers); the style sheets' rules
// and the font shorthand.
void mendNumbers(xmlNode* node, const StyleSheet* sheet)
{
    if (sheet != nullptr && !sheet->rules.empty())
        applyStyleSheet(node, *sheet);
    dropNegativeRadii(node);
    static const char* const lists[] = {"transform", "patternTransform", "gradientTransform",
                                        "points", "viewBox"};
    for (xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        if (attribute->ns != nullptr || attribute->children == nullptr)
            continue;
        const char* name = reinterpret_cast<const char*>(attribute->name);
        if (std::strcmp(name, "style") == 0 || std::strcmp(name, "font") == 0) {
            mendFont(node, attribute);
            continue;
        }
        bool path = std::strcmp(name, "d") == 0;
        bool list = std::any_of(std::begin(lists), std::end(lists),
                                [name](const char* known) { return std::strcmp(name, known) == 0; });
        if (!path && !list)
            continue;
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        if (value == nullptr)
            continue;
        std::string text = reinterpret_cast<const char*>(value);
        xmlFree(value);
        if (path ? svgArcRadiiMadePositive(&text) : svgSplitNumbers(&text))
            xmlSetProp(node, attribute->name, BAD_CAST text.c_str());
    }
}

// A root svg element without a namespace (older clip art) is read as SVG,
// and so is every element without one under it: libxml2 gives an element
// that an entity's text brings in no namespace even where SVG's is the
// default.
void adoptIntoSvg(xmlNode* node, xmlNs* svg, const StyleSheet* sheet)
{
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (node->ns == nullptr)
            xmlSetNs(node, svg);
        mendNumbers(node, sheet);
        adoptIntoSvg(node->children, svg, sheet);
    }
}

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// libxml2 asks this for the document file itself and for every external
// entity or DTD; only the one file is opened.
const char* allowedFile = nullptr;
xmlExternalEntityLoader defaultLoader = nullptr;
long refusedFiles = 0;
std::string firstRefused;

xmlParserInputPtr refuseOtherFiles(const char* url, const char* id, xmlParserCtxtPtr context)
{
    if (allowedFile != nullptr && url != nullptr && std::strcmp(url, allowedFile) == 0) {
        allowedFile = nullptr;
        return defaultLoader(url, id, context);
    }
    if (refusedFiles++ == 0)
        firstRefused = url != nullptr ? url : id != nullptr ? id : "";
    return nullptr;
}

// The parser's first error, which names a limit where later ones only say
// what broke because of it.
int firstProblemCode = 0;
std::string firstProblem;

void keepFirstProblem(void*, xmlErrorPtr problem)
{
    if (firstProblem.empty() && problem != nullptr && problem->level >= XML_ERR_ERROR
        && problem->message != nullptr) {
        firstProblem = problem->message;
        firstProblemCode = problem->code;
    }
}

// libxml2's limits said in words a user can act on; an option of the
// parser's own is never named, since grs has no way to pass it.
std::string limitInWords(int code, const std::string& message)
{
    if (message.find("Excessive depth") != std::string::npos)
        return "elements are nested more than 256 deep, more than grs reads; flatten the groups";
    if (code == XML_ERR_ATTRIBUTE_NOT_FINISHED || message.find("length too long") != std::string::npos
        || message.find("huge text node") != std::string::npos
        || message.find("too long") != std::string::npos)
        return "an attribute or a text holds more than 10,000,000 characters (a path's data, say), "
               "more than grs reads in one; split it over several elements";
    if (message.find("amplification") != std::string::npos
        || message.find("reference loop") != std::string::npos)
        return "its entities expand to far more than the file holds; refused, as a file built to "
               "exhaust memory would be";
    return "";
}

// Internal entities substituted, with libxml2's limits on their expansion
// (no huge mode); no network; messages taken from the parser, not printed.
const int parseOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

bool parsed(xmlParserCtxt* parser, const xmlDoc* doc, std::string* error)
{
    const xmlError* problem = xmlCtxtGetLastError(parser);
    if (doc != nullptr && (problem == nullptr || problem->level < XML_ERR_ERROR))
        return true;
    std::string limit = limitInWords(firstProblemCode, firstProblem);
    if (!limit.empty()) {
        *error = "not SVG grs can read: " + limit;
        return false;
    }
    std::string message = problem != nullptr && problem->message != nullptr ? problem->message
                                                                             : std::string("not XML");
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    if (problem != nullptr && problem->code == XML_IO_LOAD_ERROR)
        message = "it refers to an external entity or DTD; other files are never read";
    *error = (problem != nullptr && problem->line > 0 ? "line " + std::to_string(problem->line) + ": " : "")
             + "not well-formed XML: " + message;
    return false;
}

bool walkDocument(xmlDoc* doc, const std::string& name, SvgDrawing* drawing, std::string* error,
                  std::size_t bound)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!isElement(root, "svg")
        || (root->ns != nullptr && std::strcmp(reinterpret_cast<const char*>(root->ns->href), svgNamespace) != 0)) {
        *error = "not SVG: the root element is not an svg element";
        return false;
    }
    xmlNs* svg = root->ns != nullptr ? root->ns : xmlNewNs(root, BAD_CAST svgNamespace, nullptr);
    if (svg == nullptr) {
        *error = "out of memory";
        return false;
    }
    StyleSheet sheet;
    readStyleSheets(root, &sheet);
    drawing->styleSheet = sheet.passedOver;
    adoptIntoSvg(root, svg, &sheet);
    Recorder recorder(drawing, name, root, bound);
    if (recorder.expandsPastBound()) {
        *error = "its uses expand to more than " + std::to_string(bound)
                 + " elements; refused, as a file built to exhaust memory would be";
        return false;
    }
    try {
        Traversal::load_document(root, recorder);
    } catch (const std::exception& failure) {
        *error = std::string("not SVG grs can read: ") + failure.what();
        return false;
    } catch (...) {
        *error = "not SVG grs can read";
        return false;
    }
    if (recorder.overflowed()) {
        *error = "its uses expand to more than " + std::to_string(bound)
                 + " elements and outline steps; refused, as a file built to exhaust memory would be";
        return false;
    }
    recorder.addNotes();
    return true;
}

// The walk of a drawing as libxml2 parses it: each child of the outermost
// svg element is walked as soon as its end tag is read and then freed, so
// the XML tree never holds more than one of them. A drawing that refers
// across the document (a use) or declares entities (whose nodes libxml2
// shares between their references) is read whole instead.
struct Stream {
    SvgDrawing* drawing = nullptr;
    const std::string* name = nullptr;
    std::size_t bound = 0;
    xmlNode* root = nullptr;
    xmlNs* svg = nullptr;
    std::unique_ptr<Recorder> recorder;
    bool readWhole = false;  // given up: the document is read again, whole
    bool notSvg = false;
    bool outOfMemory = false;
    bool walking = false;    // the outermost element's content is being walked
    std::size_t elements = 0;
    bool walkFailed = false;
    std::string walkError;   // what SVG++ threw, when it says
};

typedef boost::mpl::erase_key<svgpp::traits::child_element_types<tag::element::svg>::type,
                              tag::element::a>::type RootChildren;

// The walk a parser feeds: libxml2 hands each callback its parser, which
// carries the walk in its user slot.
Stream* streamOf(void* context)
{
    return static_cast<Stream*>(static_cast<xmlParserCtxt*>(context)->_private);
}

void readWhole(Stream* stream, xmlParserCtxt* parser)
{
    stream->readWhole = true;
    xmlStopParser(parser);
}

// Sets SVG's namespace on an element that has none, and on its content.
void adoptElement(xmlNode* node, xmlNs* svg)
{
    if (node->ns == nullptr)
        xmlSetNs(node, svg);
    mendNumbers(node, nullptr);
    adoptIntoSvg(node->children, svg, nullptr);
}

void startRoot(Stream* stream, xmlNode* root)
{
    stream->root = root;
    if (!isElement(root, "svg")
        || (root->ns != nullptr && std::strcmp(reinterpret_cast<const char*>(root->ns->href), svgNamespace) != 0)) {
        stream->notSvg = true;
        return;
    }
    stream->svg = root->ns != nullptr ? root->ns : xmlNewNs(root, BAD_CAST svgNamespace, nullptr);
    if (stream->svg == nullptr) {
        stream->outOfMemory = true;
        return;
    }
    if (root->ns == nullptr)
        xmlSetNs(root, stream->svg);
    mendNumbers(root, nullptr);
    stream->recorder = std::make_unique<Recorder>(stream->drawing, *stream->name, root, stream->bound);
    // Its attributes only: it has no content yet.
    Traversal::load_document(root, *stream->recorder);
    stream->walking = stream->recorder->walkContent();
}

// Walks the outermost element's children read so far, all of them complete,
// in document order, and frees them.
void walkRootChildren(Stream* stream)
{
    xmlNode* root = stream->root;
    while (root->children != nullptr) {
        xmlNode* node = root->children;
        if (node->type == XML_ELEMENT_NODE && stream->walking && stream->elements <= stream->bound) {
            adoptElement(node, stream->svg);
            Recorder& recorder = *stream->recorder;
            // Before the walk: a gradient may be used in the child that
            // defines it. One defined in a later child is not known yet,
            // and its fills hide nothing.
            recorder.takeDefinitions(node);
            bool walked = Traversal::load_referenced_element<
                svgpp::expected_elements<RootChildren>,
                svgpp::processed_elements<DrawnElements>>::load(node, recorder);
            stream->walking = walked && recorder.walkNextChild();
        }
        xmlUnlinkNode(node);
        xmlFreeNode(node);
    }
}

void walkFailed(Stream* stream, const char* what)
{
    stream->walkFailed = true;
    stream->walkError = what;
    stream->walking = false;
}

void streamStart(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                 int namespaces, const xmlChar** namespaceList, int attributes, int defaulted,
                 const xmlChar** attributeList)
{
    xmlSAX2StartElementNs(context, localName, prefix, uri, namespaces, namespaceList, attributes,
                          defaulted, attributeList);
    auto* parser = static_cast<xmlParserCtxt*>(context);
    Stream* stream = streamOf(context);
    if (stream->readWhole || parser->node == nullptr)
        return;
    stream->elements++;
    const char* local = reinterpret_cast<const char*>(localName);
    if (std::strcmp(local, "use") == 0 || std::strcmp(local, "clipPath") == 0 || std::strcmp(local, "mask") == 0
        || std::strcmp(local, "marker") == 0 || std::strcmp(local, "pattern") == 0
        || std::strcmp(local, "style") == 0 || (parser->nodeNr == 2 && std::strcmp(local, "a") == 0)) {
        // A use, a clip path, a mask or a marker may be referred to from
        // anywhere in the document, and a style sheet styles all of it; an
        // a takes its content's rules from its parent, which SVG++ walks
        // itself.
        readWhole(stream, parser);
        return;
    }
    if (parser->nodeNr != 1 || stream->root != nullptr)
        return;
    try {
        startRoot(stream, parser->node);
    } catch (const std::exception& failure) {
        walkFailed(stream, failure.what());
    } catch (...) {
        walkFailed(stream, "");
    }
}

void streamEnd(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri)
{
    xmlSAX2EndElementNs(context, localName, prefix, uri);
    auto* parser = static_cast<xmlParserCtxt*>(context);
    Stream* stream = streamOf(context);
    if (stream->readWhole || stream->root == nullptr || parser->nodeNr != 1 || parser->node != stream->root)
        return;
    try {
        walkRootChildren(stream);
    } catch (const std::exception& failure) {
        walkFailed(stream, failure.what());
    } catch (...) {
        walkFailed(stream, "");
    }
}

void streamEntity(void* context, const xmlChar* name, int type, const xmlChar* publicId,
                  const xmlChar* systemId, xmlChar* content)
{
    xmlSAX2EntityDecl(context, name, type, publicId, systemId, content);
    Stream* stream = streamOf(context);
    if (!stream->readWhole)
        readWhole(stream, static_cast<xmlParserCtxt*>(context));
}

// What the walk as the document was parsed found, in the order a walk of
// the whole tree reports it.
bool streamed(const Stream& walk, std::string* error)
{
    if (walk.notSvg || walk.root == nullptr) {
        *error = "not SVG: the root element is not an svg element";
        return false;
    }
    if (walk.outOfMemory) {
        *error = "out of memory";
        return false;
    }
    if (walk.elements > walk.bound) {
        *error = "its uses expand to more than " + std::to_string(walk.bound)
                 + " elements; refused, as a file built to exhaust memory would be";
        return false;
    }
    if (walk.walkFailed) {
        *error = "not SVG grs can read" + (walk.walkError.empty() ? "" : ": " + walk.walkError);
        return false;
    }
    if (walk.recorder->overflowed()) {
        *error = "its uses expand to more than " + std::to_string(walk.bound)
                 + " elements and outline steps; refused, as a file built to exhaust memory would be";
        return false;
    }
    walk.recorder->addNotes();
    return true;
}

enum Read { readDone, readFailed, readAgainWhole };

// Parses from memory, or from the named file, which libxml2 opens itself
// so that it can uncompress it; then walks the drawing, as it is parsed
// when streaming.
Read readDocument(const char* data, std::size_t size, const std::string& name, bool fromFile,
                  bool streaming, SvgDrawing* drawing, std::string* error, std::size_t bound)
{
    std::unique_ptr<xmlParserCtxt, XmlContextFree> parser(xmlNewParserCtxt());
    if (!parser) {
        *error = "out of memory";
        return readFailed;
    }
    defaultLoader = xmlGetExternalEntityLoader();
    allowedFile = fromFile ? name.c_str() : nullptr;
    refusedFiles = 0;
    xmlSetExternalEntityLoader(refuseOtherFiles);
    firstProblem.clear();
    firstProblemCode = 0;
    parser->sax->serror = keepFirstProblem;
    Stream walk;
    walk.drawing = drawing;
    walk.name = &name;
    walk.bound = bound;
    if (streaming) {
        parser->_private = &walk;
        parser->sax->startElementNs = streamStart;
        parser->sax->endElementNs = streamEnd;
        parser->sax->entityDecl = streamEntity;
    }
    std::unique_ptr<xmlDoc, XmlDocFree> doc(
        fromFile ? xmlCtxtReadFile(parser.get(), name.c_str(), nullptr, parseOptions)
                 : xmlCtxtReadMemory(parser.get(), data, int(size), name.c_str(), nullptr, parseOptions));
    xmlSetExternalEntityLoader(defaultLoader);
    allowedFile = nullptr;
    if (walk.readWhole)
        return readAgainWhole;
    if (!parsed(parser.get(), doc.get(), error))
        return readFailed;
    if (streaming ? !streamed(walk, error) : !walkDocument(doc.get(), name, drawing, error, bound))
        return readFailed;
    if (refusedFiles > 0)
        drawing->notes.push_back(std::to_string(refusedFiles) + " external entit"
                                 + (refusedFiles == 1 ? "y" : "ies") + " left out (the first: '"
                                 + firstRefused + "'); other files are never read");
    return readDone;
}

bool readEither(const char* data, std::size_t size, const std::string& name, bool fromFile,
                SvgDrawing* drawing, std::string* error, std::size_t bound)
{
    Read read = readDocument(data, size, name, fromFile, true, drawing, error, bound);
    if (read == readAgainWhole) {
        *drawing = SvgDrawing();
        read = readDocument(data, size, name, fromFile, false, drawing, error, bound);
    }
    return read == readDone;
}

}  // namespace

bool readSvg(const char* data, std::size_t size, const std::string& name, SvgDrawing* drawing,
             std::string* error, std::size_t bound)
{
    if (size > std::size_t(INT32_MAX)) {
        *error = "too large for an SVG document";
        return false;
    }
    return readEither(data, size, name, false, drawing, error, bound);
}

bool readSvgFile(const std::string& name, SvgDrawing* drawing, std::string* error)
{
    return readEither(nullptr, 0, name, true, drawing, error, svgExpansionBound);
}

std::string svgFileStart(const std::string& name, std::size_t size)
{
    std::string bytes;
    xmlParserInputBufferPtr input = xmlParserInputBufferCreateFilename(name.c_str(), XML_CHAR_ENCODING_NONE);
    if (input == nullptr)
        return bytes;
    std::vector<char> chunk(size);
    int got = input->readcallback != nullptr ? input->readcallback(input->context, chunk.data(), int(size)) : 0;
    if (got > 0)
        bytes.assign(chunk.data(), std::size_t(got));
    xmlFreeParserInputBuffer(input);
    return bytes;
}

bool svgRootInText(const std::string& start)
{
    std::size_t at = 0;
    if (start.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
    while (at < start.size()) {
        at = start.find('<', at);
        if (at == std::string::npos || at + 1 >= start.size())
            return false;
        char next = start[at + 1];
        if (next == '?' || next == '!') {
            // A declaration, comment or DOCTYPE: look past its end.
            std::size_t end = start.compare(at, 4, "<!--") == 0 ? start.find("-->", at) : start.find('>', at);
            if (end == std::string::npos)
                return false;
            at = end + 1;
            continue;
        }
        std::size_t nameEnd = at + 1;
        while (nameEnd < start.size() && !std::isspace(static_cast<unsigned char>(start[nameEnd]))
               && start[nameEnd] != '>' && start[nameEnd] != '/')
            nameEnd++;
        std::string name = start.substr(at + 1, nameEnd - at - 1);
        std::size_t colon = name.find(':');
        return (colon == std::string::npos ? name : name.substr(colon + 1)) == "svg";
    }
    return false;
}

