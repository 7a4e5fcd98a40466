// SVG through SVG++ on libxml2. SVG++ is a template library that takes long
// to compile, so all of it stays in this one file. The document is parsed
// from memory without network, without loading DTDs and without
// substituting entities; then SVG++ walks the shapes and paths and hands
// each outline, with the transforms in force, to a recording context.
#include "cli/svg_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

// libxml's own headers come before SVG++'s adapter, which uses them.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <boost/mpl/fold.hpp>
#include <boost/mpl/insert.hpp>
#include <boost/mpl/joint_view.hpp>
#include <boost/mpl/set.hpp>
#include <svgpp/policy/xml/libxml2.hpp>
#include <svgpp/svgpp.hpp>

namespace {

struct Matrix {
    double a, b, c, d, e, f;  // x' = a x + c y + e, y' = b x + d y + f
};

const Matrix identity = {1, 0, 0, 1, 0, 0};

Matrix times(const Matrix& m, const Matrix& n)
{
    return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b, m.a * n.c + m.c * n.d,
            m.b * n.c + m.d * n.d, m.a * n.e + m.c * n.f + m.e, m.b * n.e + m.d * n.f + m.f};
}

void apply(const Matrix& m, double x, double y, double* outX, double* outY)
{
    *outX = m.a * x + m.c * y + m.e;
    *outY = m.b * x + m.d * y + m.f;
}

// The most one curve is cut into, whatever the tolerance: a bound on the
// work a hostile file can ask for.
constexpr int maxPiecesPerCurve = 1000;

// What SVG++ reports per element: where it begins and ends, its transforms
// and its outline. A class because SVG++ calls methods of its context.
class Recorder {
public:
    explicit Recorder(SvgDrawing* drawing) : drawing_(drawing)
    {
        // The outermost svg element is the document itself: SVG++ reports
        // no entry or exit for it.
        frames_.push_back({identity, 100, 100, false, true});
    }

    template <class Tag>
    void on_enter_element(Tag)
    {
        Frame frame = frames_.back();
        frame.outermost = false;
        frames_.push_back(frame);
        commands_.clear();
    }

    void on_exit_element()
    {
        Frame& frame = frames_.back();
        if (!commands_.empty() && !frame.hidden) {
            SvgElement element;
            Matrix flip = {1, 0, 0, -1, 0, 0};
            Matrix m = times(flip, frame.matrix);
            double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
            std::copy(values, values + 6, element.matrix);
            element.commands = std::move(commands_);
            drawing_->elements.push_back(std::move(element));
        }
        commands_.clear();
        frames_.pop_back();
    }

    void transform_matrix(const boost::array<double, 6>& m)
    {
        Matrix& current = frames_.back().matrix;
        current = times(current, {m[0], m[1], m[2], m[3], m[4], m[5]});
    }

    // Viewports of nested svg elements map their viewBox into the parent;
    // the outermost one only scales the whole drawing, which the fit into
    // the picture's extent undoes, so its user units are the source's.
    void set_viewport(double x, double y, double width, double height)
    {
        if (!frames_.back().outermost)
            transform_matrix({1, 0, 0, 1, x, y});
        frames_.back().width = width;
        frames_.back().height = height;
    }
    void set_viewbox_size(double width, double height)
    {
        frames_.back().width = width;
        frames_.back().height = height;
    }
    void set_viewbox_transform(double tx, double ty, double sx, double sy, bool)
    {
        if (!frames_.back().outermost)
            transform_matrix({sx, 0, 0, sy, tx, ty});
    }
    void get_reference_viewport_size(double& width, double& height)
    {
        width = frames_[frames_.size() - 2].width;
        height = frames_[frames_.size() - 2].height;
    }
    void disable_rendering() { frames_.back().hidden = true; }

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

private:
    struct Frame {
        Matrix matrix;
        double width, height;  // the viewport size percentages refer to
        bool hidden;
        bool outermost;
    };

    void add(SvgCommand::Kind kind, std::initializer_list<double> values)
    {
        SvgCommand command = {kind, {0, 0, 0, 0, 0, 0, 0}};
        std::copy(values.begin(), values.end(), command.v);
        commands_.push_back(command);
    }

    SvgDrawing* drawing_;
    std::vector<Frame> frames_;
    std::vector<SvgCommand> commands_;
};

// Attributes and elements SVG++ does not know (editors' own, newer SVG's)
// are passed over, as a browser does; malformed values still fail.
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
    template <class XMLElement>
    static bool unexpected_element(const Recorder&, const XMLElement&)
    {
        return true;
    }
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

typedef boost::mpl::set<svgpp::tag::element::svg, svgpp::tag::element::g,
                        svgpp::tag::element::a, svgpp::tag::element::switch_,
                        svgpp::tag::element::path, svgpp::tag::element::rect,
                        svgpp::tag::element::circle, svgpp::tag::element::ellipse,
                        svgpp::tag::element::line, svgpp::tag::element::polyline,
                        svgpp::tag::element::polygon>::type DrawnElements;

typedef boost::mpl::fold<
    boost::mpl::protect<boost::mpl::joint_view<svgpp::traits::shapes_attributes_by_element,
                                               svgpp::traits::viewport_attributes>>,
    boost::mpl::set<svgpp::tag::attribute::transform>::type,
    boost::mpl::insert<boost::mpl::_1, boost::mpl::_2>>::type ReadAttributes;

typedef svgpp::document_traversal<
    svgpp::processed_elements<DrawnElements>, svgpp::processed_attributes<ReadAttributes>,
    svgpp::basic_shapes_policy<svgpp::policy::basic_shapes::all_to_path>,
    svgpp::path_policy<PathPolicy>, svgpp::viewport_policy<svgpp::policy::viewport::calculate>,
    svgpp::error_policy<Lenient>>
    Traversal;

bool isSvgElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0
           && node->ns != nullptr
           && std::strcmp(reinterpret_cast<const char*>(node->ns->href), "http://www.w3.org/2000/svg") == 0;
}

struct Skipped {
    long uses, texts, images;
    const xmlNode* entityInAttribute;
    const xmlNode* externalEntity;  // a reference to an entity in another file
};

// What is not drawn (use, text, image), and any attribute that refers to an
// entity: its value would have to be expanded, which is never done.
void survey(const xmlNode* node, Skipped* skipped)
{
    for (; node != nullptr; node = node->next) {
        if (node->type == XML_ENTITY_REF_NODE && skipped->externalEntity == nullptr) {
            const xmlEntity* entity = xmlGetDocEntity(node->doc, node->name);
            if (entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY)
                skipped->externalEntity = node;
        }
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (isSvgElement(node, "use"))
            skipped->uses++;
        else if (isSvgElement(node, "text"))
            skipped->texts++;
        else if (isSvgElement(node, "image"))
            skipped->images++;
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next)
            for (const xmlNode* part = attribute->children; part != nullptr; part = part->next)
                if (part->type == XML_ENTITY_REF_NODE && skipped->entityInAttribute == nullptr)
                    skipped->entityInAttribute = node;
        if (!isSvgElement(node, "text"))
            survey(node->children, skipped);
    }
}

void noteSkipped(long count, const char* what, const char* why, SvgDrawing* drawing)
{
    if (count > 0)
        drawing->notes.push_back(std::to_string(count) + " " + what + (count == 1 ? "" : "s")
                                 + " skipped; " + why);
}

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

}  // namespace

bool readSvg(const char* data, std::size_t size, SvgDrawing* drawing, std::string* error)
{
    if (size > std::size_t(INT32_MAX)) {
        *error = "too large for an SVG document";
        return false;
    }
    std::unique_ptr<xmlParserCtxt, XmlContextFree> parser(xmlNewParserCtxt());
    if (!parser) {
        *error = "out of memory";
        return false;
    }
    // No network, no DTD loaded, no entity substituted, no huge mode;
    // messages are taken from the parser, not printed.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, XmlDocFree> doc(
        xmlCtxtReadMemory(parser.get(), data, int(size), "source.svg", nullptr, options));
    const xmlError* problem = xmlCtxtGetLastError(parser.get());
    if (!doc || (problem != nullptr && problem->level >= XML_ERR_ERROR)) {
        std::string message = problem != nullptr && problem->message != nullptr
                                  ? problem->message
                                  : std::string("not XML");
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        *error = (problem != nullptr && problem->line > 0 ? "line " + std::to_string(problem->line) + ": " : "")
                 + "not well-formed XML: " + message;
        return false;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root == nullptr || !isSvgElement(root, "svg")) {
        *error = "not SVG: the root element is not an svg element in the SVG namespace";
        return false;
    }
    Skipped skipped = {0, 0, 0, nullptr, nullptr};
    survey(root, &skipped);
    if (skipped.externalEntity != nullptr) {
        const xmlNode* reference = skipped.externalEntity;
        const xmlEntity* entity = xmlGetDocEntity(doc.get(), reference->name);
        *error = "line " + std::to_string(reference->parent ? reference->parent->line : 0)
                 + ": refers to " + (entity ? "the external entity '" : "the undefined entity '")
                 + reinterpret_cast<const char*>(reference->name)
                 + "'; entities are never read from other files";
        return false;
    }
    if (skipped.entityInAttribute != nullptr) {
        *error = "line " + std::to_string(skipped.entityInAttribute->line)
                 + ": an attribute refers to an entity; entities are not expanded";
        return false;
    }
    noteSkipped(skipped.uses, "use element", "what it refers to is drawn only where it stands",
                drawing);
    noteSkipped(skipped.texts, "text element", "a picture holds lines, not text", drawing);
    noteSkipped(skipped.images, "image element", "a picture holds lines, not images", drawing);

    Recorder recorder(drawing);
    try {
        Traversal::load_document(root, recorder);
    } catch (const std::exception& failure) {
        *error = std::string("not SVG grs can read: ") + failure.what();
        return false;
    } catch (...) {
        *error = "not SVG grs can read";
        return false;
    }
    return true;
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

namespace {

// An SVG arc in centre form: centre, radii (corrected to reach the end),
// rotation and the angles it sweeps, all in the element's user space.
struct Arc {
    double cx, cy, rx, ry, cosPhi, sinPhi, start, sweep;
};

// The endpoint to centre conversion of the SVG arc. False when the arc is a
// straight line (a zero radius) or nothing (the end is the start).
bool arcCentre(double x0, double y0, const SvgCommand& command, Arc* arc)
{
    double rx = std::fabs(command.v[0]), ry = std::fabs(command.v[1]);
    double x = command.v[5], y = command.v[6];
    if (x0 == x && y0 == y)
        return false;
    if (rx == 0 || ry == 0)
        return false;
    double phi = command.v[2] * M_PI / 180;
    double c = std::cos(phi), s = std::sin(phi);
    double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
    double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double factor = denominator > 0 ? std::sqrt(std::max(0.0, numerator / denominator)) : 0;
    if ((command.v[3] != 0) == (command.v[4] != 0))
        factor = -factor;
    double cx1 = factor * rx * y1 / ry, cy1 = -factor * ry * x1 / rx;
    arc->cx = c * cx1 - s * cy1 + (x0 + x) / 2;
    arc->cy = s * cx1 + c * cy1 + (y0 + y) / 2;
    arc->rx = rx;
    arc->ry = ry;
    arc->cosPhi = c;
    arc->sinPhi = s;
    arc->start = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double end = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx);
    double sweep = end - arc->start;
    if (command.v[4] != 0 && sweep < 0)
        sweep += 2 * M_PI;
    else if (command.v[4] == 0 && sweep > 0)
        sweep -= 2 * M_PI;
    arc->sweep = sweep;
    return std::isfinite(arc->cx) && std::isfinite(arc->cy) && std::isfinite(sweep);
}

void arcPoint(const Arc& arc, double angle, double* x, double* y)
{
    double ex = arc.rx * std::cos(angle), ey = arc.ry * std::sin(angle);
    *x = arc.cx + arc.cosPhi * ex - arc.sinPhi * ey;
    *y = arc.cy + arc.sinPhi * ex + arc.cosPhi * ey;
}

// How far the matrix stretches a length at most (its Frobenius norm, which
// bounds the largest singular value).
double stretch(const Matrix& m)
{
    return std::sqrt(m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d);
}

int piecesFor(double deviation, double tolerance)
{
    if (!(deviation > 0) || !(tolerance > 0))
        return 1;
    double pieces = std::ceil(std::sqrt(deviation / tolerance));
    if (!(pieces < maxPiecesPerCurve))
        return maxPiecesPerCurve;
    return std::max(1, int(pieces));
}

struct Outline {
    Polylines* lines;
    std::vector<double> x, y;  // the subpath in progress, in picture space

    void point(const Matrix& m, double px, double py)
    {
        double tx, ty;
        apply(m, px, py, &tx, &ty);
        if (!std::isfinite(tx) || !std::isfinite(ty))
            return;
        x.push_back(tx);
        y.push_back(ty);
    }
    void end()
    {
        if (x.size() >= 2)
            addPolyline(lines, x.data(), y.data(), x.size());
        x.clear();
        y.clear();
    }
};

// Walks an element's outline, calling visit for every point of it at the
// given tolerance (curves cut into chords), in the element's user space.
void flattenElement(const SvgElement& element, double tolerance, Polylines* lines)
{
    Matrix m = {element.matrix[0], element.matrix[1], element.matrix[2],
                element.matrix[3], element.matrix[4], element.matrix[5]};
    double scale = stretch(m);
    Outline outline = {lines, {}, {}};
    double x = 0, y = 0, startX = 0, startY = 0;
    for (const SvgCommand& command : element.commands) {
        switch (command.kind) {
        case SvgCommand::moveTo:
            outline.end();
            x = startX = command.v[0];
            y = startY = command.v[1];
            outline.point(m, x, y);
            break;
        case SvgCommand::lineTo:
            x = command.v[0];
            y = command.v[1];
            outline.point(m, x, y);
            break;
        case SvgCommand::cubicTo: {
            const double* v = command.v;
            // The chords of n equal steps stay within M / (8 n²) of the
            // curve, M bounding its second derivative.
            double ax = x - 2 * v[0] + v[2], ay = y - 2 * v[1] + v[3];
            double bx = v[0] - 2 * v[2] + v[4], by = v[1] - 2 * v[3] + v[5];
            double bend = 6 * std::max(std::hypot(ax, ay), std::hypot(bx, by)) * scale;
            int pieces = piecesFor(bend / 8, tolerance);
            for (int i = 1; i <= pieces; i++) {
                double t = double(i) / pieces, u = 1 - t;
                double px = u * u * u * x + 3 * u * u * t * v[0] + 3 * u * t * t * v[2] + t * t * t * v[4];
                double py = u * u * u * y + 3 * u * u * t * v[1] + 3 * u * t * t * v[3] + t * t * t * v[5];
                outline.point(m, px, py);
            }
            x = v[4];
            y = v[5];
            break;
        }
        case SvgCommand::arcTo: {
            Arc arc;
            if (arcCentre(x, y, command, &arc)) {
                // A chord of angle a on radius r stays within r a² / 8.
                double radius = std::max(arc.rx, arc.ry) * scale;
                int pieces = piecesFor(radius * arc.sweep * arc.sweep / 8, tolerance);
                for (int i = 1; i < pieces; i++) {
                    double px, py;
                    arcPoint(arc, arc.start + arc.sweep * i / pieces, &px, &py);
                    outline.point(m, px, py);
                }
            }
            x = command.v[5];
            y = command.v[6];
            outline.point(m, x, y);
            break;
        }
        case SvgCommand::close:
            if (!outline.x.empty() && (x != startX || y != startY))
                outline.point(m, startX, startY);
            outline.end();
            x = startX;
            y = startY;
            // A drawing command after a close starts at the subpath's start.
            outline.point(m, x, y);
            break;
        }
    }
    outline.end();
}

}  // namespace

Box svgBounds(const SvgDrawing& drawing)
{
    Box box = emptyBox();
    for (const SvgElement& element : drawing.elements) {
        Matrix m = {element.matrix[0], element.matrix[1], element.matrix[2],
                    element.matrix[3], element.matrix[4], element.matrix[5]};
        auto grow = [&](double px, double py) {
            double tx, ty;
            apply(m, px, py, &tx, &ty);
            if (std::isfinite(tx) && std::isfinite(ty))
                growBox(&box, tx, ty);
        };
        double x = 0, y = 0;
        for (const SvgCommand& command : element.commands) {
            if (command.kind == SvgCommand::cubicTo) {
                grow(command.v[0], command.v[1]);
                grow(command.v[2], command.v[3]);
                x = command.v[4];
                y = command.v[5];
            } else if (command.kind == SvgCommand::arcTo) {
                Arc arc;
                if (arcCentre(x, y, command, &arc)) {
                    double r = std::max(arc.rx, arc.ry);
                    grow(arc.cx - r, arc.cy - r);
                    grow(arc.cx + r, arc.cy + r);
                    grow(arc.cx - r, arc.cy + r);
                    grow(arc.cx + r, arc.cy - r);
                }
                x = command.v[5];
                y = command.v[6];
            } else if (command.kind != SvgCommand::close) {
                x = command.v[0];
                y = command.v[1];
            }
            grow(x, y);
        }
    }
    return box;
}

void flattenSvg(const SvgDrawing& drawing, double tolerance, std::vector<Polylines>* elements)
{
    for (const SvgElement& element : drawing.elements) {
        Polylines lines;
        flattenElement(element, tolerance, &lines);
        if (!lines.ends.empty())
            elements->push_back(std::move(lines));
    }
}
