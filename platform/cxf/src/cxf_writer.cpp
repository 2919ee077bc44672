/*
 * Serialises a Document to CxF3 XML with pugixml, using the fixed prefixes cc for the core
 * namespace and hm for the custom one, both declared on the root. write builds FileInformation,
 * Resources and CustomResources in that order, passing each colour to writeColor and each
 * name-value list to writeTags. It then saves without pugixml's declaration, prepends its own, and
 * runs the body through escapeControlReferences.
 */
#include "cxf/cxf_document.h"
#include "cxf_control_characters.h"
#include "cxf_names.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace huemaro::cxf {
namespace {

std::string number(double value)
{
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back as the same double, so parse
    // recovers each value exactly, for example 127.5 as "127.5".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string numberList(const std::vector<double>& values)
{
    std::string text;
    for (double value : values) {
        // Single spaces between values match the reader's whitespace split.
        if (!text.empty())
            text += ' ';
        text += number(value);
    }
    return text;
}

void writeTags(pugi::xml_node parent, const char* element, const std::vector<NameValue>& tags)
{
    for (const NameValue& tag : tags) {
        pugi::xml_node node = parent.append_child(element);
        // pugixml escapes &, < and quotes in attribute values when saving, so names and values
        // with those characters read back unchanged.
        node.append_attribute("Name") = tag.name.c_str();
        node.append_attribute("Value") = tag.value.c_str();
    }
}

void textChild(pugi::xml_node parent, const char* name, const std::string& text)
{
    // Empty fields write no element; the reader gives an empty string for an absent element, so
    // both read back the same.
    if (!text.empty())
        parent.append_child(name).text() = text.c_str();
}

void writeColor(pugi::xml_node parent, const ColorValue& color)
{
    pugi::xml_node node;
    if (color.kind == ColorKind::Spectrum) {
        node = parent.append_child(color.emissive ? "cc:EmissiveSpectrum" : "cc:ReflectanceSpectrum");
        // Both attributes are always written, so the reader's defaults of 380 and 10 only apply to
        // documents from elsewhere.
        node.append_attribute("StartWL") = color.startWavelength;
        node.append_attribute("Increment") = color.increment;
        node.text() = numberList(color.values).c_str();
    } else if (color.kind == ColorKind::Channels) {
        node = parent.append_child("cc:ColorScheme");
        for (std::size_t i = 0; i < color.values.size(); ++i) {
            pugi::xml_node channel = node.append_child("cc:Channel");
            // Channels beyond channelNames are named by their index, such as "0", "1".
            channel.append_attribute("Name") =
                i < color.channelNames.size() ? color.channelNames[i].c_str() : std::to_string(i).c_str();
            channel.text() = number(color.values[i]).c_str();
        }
    } else {
        for (const detail::KindNames& names : detail::kFixedKinds) {
            if (names.kind != color.kind)
                continue;
            node = parent.append_child((std::string("cc:") + names.element).c_str());
            if (color.kind == ColorKind::RGB)
                node.append_attribute("MaxRange") = number(color.maxRange).c_str();
            // Values past the kind's count are dropped because components holds names only up to
            // that count; fewer values write fewer components.
            const std::size_t count = std::min(color.values.size(), valueCount(color.kind));
            for (std::size_t i = 0; i < count; ++i)
                node.append_child((std::string("cc:") + names.components[i]).c_str()).text() =
                    number(color.values[i]).c_str();
        }
    }
    // Prepended, so ColorSpecification is the first attribute, ahead of MaxRange or StartWL.
    if (!color.specification.empty())
        node.prepend_attribute("ColorSpecification") = color.specification.c_str();
}

} // namespace

std::string write(const Document& document)
{
    pugi::xml_document xml;
    pugi::xml_node root = xml.append_child("cc:CxF");
    // The reader resolves prefixes through these declarations, not by their spelling.
    root.append_attribute("xmlns:cc") = kCoreNamespace;
    root.append_attribute("xmlns:hm") = kCustomNamespace;

    // FileInformation and ObjectCollection are always written, even when empty; specifications and
    // custom sets only when there are any.
    pugi::xml_node info = root.append_child("cc:FileInformation");
    textChild(info, "cc:Creator", document.creator);
    textChild(info, "cc:CreationDate", document.creationDate);
    textChild(info, "cc:Description", document.description);
    writeTags(info, "cc:Tag", document.headerTags);

    pugi::xml_node resources = root.append_child("cc:Resources");
    pugi::xml_node collection = resources.append_child("cc:ObjectCollection");
    for (const Object& object : document.objects) {
        pugi::xml_node node = collection.append_child("cc:Object");
        node.append_attribute("ObjectType") = object.type.c_str();
        node.append_attribute("Name") = object.name.c_str();
        node.append_attribute("Id") = object.id.c_str();
        if (!object.colors.empty()) {
            pugi::xml_node values = node.append_child("cc:ColorValues");
            for (const ColorValue& color : object.colors)
                writeColor(values, color);
        }
        if (!object.tags.empty())
            writeTags(node.append_child("cc:TagCollection"), "cc:Tag", object.tags);
    }

    if (!document.specifications.empty()) {
        pugi::xml_node specs = resources.append_child("cc:ColorSpecificationCollection");
        for (const ColorSpecification& spec : document.specifications) {
            pugi::xml_node node = specs.append_child("cc:ColorSpecification");
            node.append_attribute("Id") = spec.id.c_str();
            // TristimulusSpec is always written, MeasurementSpec only when there is a measurement
            // type.
            pugi::xml_node tristimulus = node.append_child("cc:TristimulusSpec");
            textChild(tristimulus, "cc:Illuminant", spec.illuminant);
            textChild(tristimulus, "cc:Observer", spec.observer);
            textChild(tristimulus, "cc:Method", spec.method);
            if (!spec.measurementType.empty())
                textChild(node.append_child("cc:MeasurementSpec"), "cc:MeasurementType", spec.measurementType);
        }
    }

    if (!document.customSets.empty()) {
        pugi::xml_node custom = root.append_child("cc:CustomResources");
        for (const CustomSet& set : document.customSets) {
            pugi::xml_node node = custom.append_child("hm:Set");
            node.append_attribute("Name") = set.name.c_str();
            writeTags(node, "hm:Value", set.values);
        }
    }

    std::ostringstream out;
    xml.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    // The fixed declaration holds no references, and the escaping covers the whole saved body, so
    // control characters in any attribute or text are converted.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + detail::escapeControlReferences(out.str());
}

} // namespace huemaro::cxf
