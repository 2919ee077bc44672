/*
 * Parses CxF3 XML with pugixml into a Document. parse restores the private-use control characters,
 * loads the XML, then readDocument walks FileInformation, Resources and CustomResources. It hands
 * objects, colours, specifications and tags to small readers that all share one Names instance for
 * namespace-aware element matching. Malformed content throws ParseError from any depth, and parse
 * turns it into a false result with a message.
 */
#include "cxf/cxf_document.h"
#include "cxf_control_characters.h"
#include "cxf_names.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace huemaro::cxf {
namespace {

// Malformed content; the message ends up in the caller's error text.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Element names are compared by local name within the namespace each prefix
// is bound to, so documents written with any prefix (or a default namespace) read.
class Names {
public:
    // Walks from the root element up through its ancestors, so only namespace declarations there
    // are seen, not those on inner elements. The first binding of the core namespace found wins.
    // For the custom namespace each binding found overwrites the previous one, and "hm" stays if
    // there is none.
    explicit Names(pugi::xml_node root)
    {
        for (pugi::xml_node n = root; n; n = n.parent()) {
            for (pugi::xml_attribute a : n.attributes()) {
                std::string name = a.name();
                if (name == "xmlns" || name.rfind("xmlns:", 0) == 0) {
                    // A plain "xmlns" binds the default namespace and is stored as an empty
                    // prefix, which is() treats as unprefixed names.
                    std::string prefix = name == "xmlns" ? std::string() : name.substr(6);
                    if (std::strcmp(a.value(), kCoreNamespace) == 0 && core_.empty() && !haveCore_) {
                        core_ = prefix;
                        haveCore_ = true;
                    }
                    if (std::strcmp(a.value(), kCustomNamespace) == 0)
                        custom_ = prefix;
                }
            }
        }
    }
    // False when no core namespace binding was found; readDocument refuses such documents.
    bool haveCore() const { return haveCore_; }
    bool isCore(pugi::xml_node node, const char* local) const { return is(node, core_, local); }
    bool isCustom(pugi::xml_node node, const char* local) const { return is(node, custom_, local); }

private:
    static bool is(pugi::xml_node node, const std::string& prefix, const char* local)
    {
        // Example: with prefix "x", "x:CxF" matches local "CxF"; with an empty prefix only a bare
        // "CxF" does.
        const char* name = node.name();
        if (prefix.empty())
            return std::strcmp(name, local) == 0;
        // strncmp returns nonzero at a shorter name's terminator, so name[prefix.size()] is read
        // only when the name is at least that long.
        return std::strncmp(name, prefix.c_str(), prefix.size()) == 0 && name[prefix.size()] == ':'
               && std::strcmp(name + prefix.size() + 1, local) == 0;
    }
    std::string core_;
    // The prefix write() uses, kept when the document does not declare the custom namespace.
    std::string custom_ = "hm";
    bool haveCore_ = false;
};

double parseNumber(std::string_view text, const char* what)
{
    // Surrounding whitespace is trimmed, so element text such as " 1.5\n" still parses.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    double value = 0.0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses empty text, trailing characters and non-finite values: "1,5" stops after "1", and
    // "nan" parses but fails isfinite.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value))
        throw ParseError(std::string("bad number in ") + what + ": \"" + std::string(text) + "\"");
    return value;
}

std::vector<double> parseNumberList(const char* text, const char* what)
{
    std::vector<double> values;
    std::string_view rest(text);
    while (true) {
        // Tokens are split on runs of space, tab, CR or LF, and text of only whitespace gives an
        // empty list. Each token must parse completely, so "0.1 x" throws at "x".
        std::size_t start = rest.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        std::size_t end = rest.find_first_of(" \t\r\n");
        values.push_back(parseNumber(rest.substr(0, end), what));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    return values;
}

int parseInt(const char* text, int fallback, const char* what)
{
    // Missing or empty attributes take the fallback, since pugixml gives an empty string for an
    // absent attribute.
    if (!text || !*text)
        return fallback;
    double value = parseNumber(text, what);
    // Integral values written as decimals, such as "380.0", are accepted; the 1e6 bound keeps the
    // cast to int in range.
    if (value != std::floor(value) || std::fabs(value) > 1e6)
        throw ParseError(std::string("bad whole number in ") + what);
    return static_cast<int>(value);
}

std::vector<NameValue> readTags(const Names& names, pugi::xml_node parent, bool custom)
{
    std::vector<NameValue> tags;
    for (pugi::xml_node node : parent.children()) {
        // With custom set, Value elements in the custom namespace are read, otherwise Tag elements
        // in the core namespace. Both take Name and Value attributes, and missing ones become
        // empty strings.
        if (custom ? names.isCustom(node, "Value") : names.isCore(node, "Tag"))
            tags.push_back({node.attribute("Name").value(), node.attribute("Value").value()});
    }
    return tags;
}

std::string childText(const Names& names, pugi::xml_node parent, const char* local)
{
    for (pugi::xml_node node : parent.children()) {
        // Only the first matching child counts; with none the result is empty, the same as an
        // absent field.
        if (names.isCore(node, local))
            return node.text().get();
    }
    return {};
}

bool readFixedColor(const Names& names, pugi::xml_node node, ColorValue& color)
{
    // Tries each fixed kind in turn; false means the node is none of them, and readColor goes on
    // to the other kinds.
    for (const detail::KindNames& kind : detail::kFixedKinds) {
        if (!names.isCore(node, kind.element))
            continue;
        color.kind = kind.kind;
        const std::size_t count = valueCount(kind.kind);
        color.values.assign(count, 0.0);
        for (std::size_t i = 0; i < count; ++i) {
            bool found = false;
            // Components are found by name, so their order in the document does not matter. Values
            // are stored in table order, for example X, Y, Z, and unknown children are ignored.
            for (pugi::xml_node part : node.children()) {
                if (names.isCore(part, kind.components[i])) {
                    color.values[i] = parseNumber(part.text().get(), kind.element);
                    found = true;
                    break;
                }
            }
            if (!found)
                throw ParseError(std::string(kind.element) + " without " + kind.components[i]);
        }
        if (kind.kind == ColorKind::RGB) {
            const char* range = node.attribute("MaxRange").value();
            // An absent MaxRange gives 255; zero or negative is refused.
            color.maxRange = *range ? parseNumber(range, "MaxRange") : 255.0;
            if (color.maxRange <= 0.0)
                throw ParseError("ColorRGB with a MaxRange that is not positive");
        }
        return true;
    }
    return false;
}

bool readColor(const Names& names, pugi::xml_node node, ColorValue& color)
{
    // Read before the kind is known, so every kind carries it; an absent attribute gives an empty
    // id.
    color.specification = node.attribute("ColorSpecification").value();
    if (readFixedColor(names, node, color))
        return true;
    const bool reflectance = names.isCore(node, detail::kReflectanceSpectrum);
    if (reflectance || names.isCore(node, detail::kEmissiveSpectrum)) {
        color.kind = ColorKind::Spectrum;
        // Emissive only when the element is EmissiveSpectrum.
        color.emissive = !reflectance;
        color.startWavelength = parseInt(node.attribute("StartWL").value(), 380, "StartWL");
        color.increment = parseInt(node.attribute("Increment").value(), 10, "Increment");
        if (color.increment <= 0)
            throw ParseError("spectrum with an increment that is not positive");
        // The value count is not tied to the wavelengths: 36 values from 380 at step 10 simply end
        // at 730 nm.
        color.values = parseNumberList(node.text().get(), "spectrum");
        if (color.values.empty())
            throw ParseError("empty spectrum");
        return true;
    }
    if (names.isCore(node, detail::kColorScheme)) {
        color.kind = ColorKind::Channels;
        // Names pair with values by position. A Channel without Name gets an empty name, and a
        // ColorScheme without channels is accepted with no values.
        for (pugi::xml_node channel : node.children()) {
            if (!names.isCore(channel, "Channel"))
                continue;
            color.channelNames.push_back(channel.attribute("Name").value());
            color.values.push_back(parseNumber(channel.text().get(), "ColorScheme"));
        }
        return true;
    }
    return false; // a colour kind we do not model: skipped
}

Object readObject(const Names& names, pugi::xml_node node)
{
    Object object;
    object.type = node.attribute("ObjectType").value();
    object.name = node.attribute("Name").value();
    object.id = node.attribute("Id").value();
    // Id is the only required attribute; ObjectType and Name may be empty.
    if (object.id.empty())
        throw ParseError("Object without Id");
    for (pugi::xml_node child : node.children()) {
        if (names.isCore(child, "ColorValues")) {
            // Each ColorValues element adds its colours, but a second TagCollection replaces the
            // tags of the first.
            for (pugi::xml_node value : child.children()) {
                ColorValue color;
                if (readColor(names, value, color))
                    object.colors.push_back(std::move(color));
            }
        } else if (names.isCore(child, "TagCollection")) {
            object.tags = readTags(names, child, false);
        }
    }
    return object;
}

ColorSpecification readSpecification(const Names& names, pugi::xml_node node)
{
    ColorSpecification spec;
    spec.id = node.attribute("Id").value();
    for (pugi::xml_node child : node.children()) {
        if (names.isCore(child, "TristimulusSpec")) {
            spec.illuminant = childText(names, child, "Illuminant");
            spec.observer = childText(names, child, "Observer");
            spec.method = childText(names, child, "Method");
        } else if (names.isCore(child, "MeasurementSpec")) {
            spec.measurementType = childText(names, child, "MeasurementType");
        }
    }
    return spec;
}

void readDocument(pugi::xml_node root, Document& document)
{
    const Names names(root);
    // Both checks matter: a root named CxF in another namespace is refused, and so is a core root
    // with another name.
    if (!names.haveCore() || !names.isCore(root, "CxF"))
        throw ParseError("not a CxF3 document (root element or namespace)");

    // Unknown sections are skipped, and a repeated FileInformation overwrites the fields read
    // before it.
    for (pugi::xml_node section : root.children()) {
        if (names.isCore(section, "FileInformation")) {
            document.creator = childText(names, section, "Creator");
            document.creationDate = childText(names, section, "CreationDate");
            document.description = childText(names, section, "Description");
            document.headerTags = readTags(names, section, false);
        } else if (names.isCore(section, "Resources")) {
            for (pugi::xml_node part : section.children()) {
                if (names.isCore(part, "ObjectCollection")) {
                    for (pugi::xml_node object : part.children()) {
                        if (names.isCore(object, "Object"))
                            document.objects.push_back(readObject(names, object));
                    }
                } else if (names.isCore(part, "ColorSpecificationCollection")) {
                    for (pugi::xml_node spec : part.children()) {
                        if (names.isCore(spec, "ColorSpecification"))
                            document.specifications.push_back(readSpecification(names, spec));
                    }
                }
            }
        } else if (names.isCore(section, "CustomResources")) {
            for (pugi::xml_node set : section.children()) {
                // Sets must be in the custom namespace; any other child of CustomResources is
                // skipped.
                if (names.isCustom(set, "Set"))
                    document.customSets.push_back({set.attribute("Name").value(), readTags(names, set, true)});
            }
        }
    }
}

} // namespace

bool parse(std::string_view text, Document& out, std::string* error)
{
    pugi::xml_document xml;
    // Must run before loading, so that pugixml decodes the restored references into the control
    // characters.
    const std::string restored = detail::restoreControlReferences(text);
    pugi::xml_parse_result result =
        xml.load_buffer(restored.data(), restored.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        // The offset counts bytes of the restored text, which is two bytes longer for each
        // converted character.
        if (error)
            *error = std::string("XML error at offset ") + std::to_string(result.offset) + ": " + result.description();
        return false;
    }
    try {
        Document document;
        readDocument(xml.document_element(), document);
        // out is assigned only after readDocument returns, so a ParseError leaves the caller's
        // document unchanged.
        out = std::move(document);
        return true;
    } catch (const ParseError& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

} // namespace huemaro::cxf
