#include "build/api/engine_document.h"

#include "base/utf.h"
#include "core/engine_support.h"

namespace vireon::api {
namespace {

constexpr const char* kParameters = "ProfileParameters";
constexpr const char* kCustomAttributes = "CustomAttributes";
constexpr const char* kDictionary = "DictionaryTags";
constexpr const char* kEmissive = "EmissiveColorimetry";

huemaro::cxf::CustomSet setOf(const char* name, const CVNameValueMap& map)
{
    huemaro::cxf::CustomSet set{name, {}};
    for (const auto& [key, value] : map.entries)
        set.values.push_back({hbase::utf16ToUtf8(key), hbase::utf16ToUtf8(value)});
    return set;
}

CVNameValueMap mapOf(const huemaro::cxf::CustomSet* set)
{
    CVNameValueMap map;
    if (set)
        for (const auto& entry : set->values)
            map.set(hbase::utf8ToUtf16(entry.name), hbase::utf8ToUtf16(entry.value));
    return map;
}

} // namespace

bool toCxfColor(const CVColor& color, huemaro::cxf::ColorValue& value)
{
    using huemaro::cxf::ColorKind;
    value = {};
    value.values = color.values;
    switch (color.space) {
    case CV_COLORSPACE_XYZ:
        value.kind = ColorKind::XYZ;
        value.specification = kEmissive;
        return true;
    case CV_COLORSPACE_LAB:
        value.kind = ColorKind::Lab;
        return true;
    case CV_COLORSPACE_RGB:
        value.kind = ColorKind::RGB;
        return true;
    case CV_COLORSPACE_CMYK:
        value.kind = ColorKind::CMYK;
        return true;
    default:
        return false;
    }
}

std::optional<CVColor> fromCxfColor(const huemaro::cxf::ColorValue& value)
{
    using huemaro::cxf::ColorKind;
    CVColor color;
    color.values = value.values;
    switch (value.kind) {
    case ColorKind::XYZ:
        color.space = CV_COLORSPACE_XYZ;
        break;
    case ColorKind::Lab:
        color.space = CV_COLORSPACE_LAB;
        break;
    case ColorKind::RGB:
        color.space = CV_COLORSPACE_RGB;
        for (double& v : color.values)
            v *= 255.0 / value.maxRange;
        break;
    case ColorKind::CMYK:
        color.space = CV_COLORSPACE_CMYK;
        break;
    default:
        return std::nullopt;
    }
    return color;
}

void appendColors(huemaro::cxf::Document& document, const std::string& type, const std::vector<CVColor>& colors)
{
    std::vector<huemaro::cxf::ColorValue> values;
    for (const CVColor& color : colors) {
        huemaro::cxf::ColorValue value;
        if (toCxfColor(color, value))
            values.push_back(std::move(value));
    }
    if (!document.specification(kEmissive))
        document.setSpecification({kEmissive, "", "2_Degree", "", "Colorimetric_Emissive"});
    document.addObjects(type, values);
}

void replaceColors(huemaro::cxf::Document& document, const std::string& type, const std::vector<CVColor>& colors)
{
    document.removeObjectsOfType(type);
    appendColors(document, type, colors);
}

std::vector<CVColor> colorsOf(const huemaro::cxf::Document& document, const std::string& type)
{
    std::vector<CVColor> colors;
    for (const huemaro::cxf::Object* object : document.objectsOfType(type)) {
        for (const auto& value : object->colors) {
            if (auto color = fromCxfColor(value)) {
                colors.push_back(std::move(*color));
                break;
            }
        }
    }
    return colors;
}

void storeParameters(huemaro::cxf::Document& document, const CVProfileDisplayParams& params)
{
    huemaro::cxf::CustomSet set{kParameters, {}};
    for (const auto& [name, value] : parameterValues(params))
        set.values.push_back({name, value});
    document.setCustomSet(std::move(set));
    if (params.dictionary)
        document.setCustomSet(setOf(kDictionary, *params.dictionary));
    if (params.customAttributes)
        storeCustomAttributes(document, *params.customAttributes);
}

bool loadParameters(const huemaro::cxf::Document& document, CVProfileDisplayParams& params)
{
    const huemaro::cxf::CustomSet* set = document.customSet(kParameters);
    if (!set)
        return false;
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& entry : set->values)
        values.emplace_back(entry.name, entry.value);
    CVProfileDisplayParams loaded = params;
    if (!applyParameterValues(values, loaded))
        return false;
    if (const auto* dictionary = document.customSet(kDictionary))
        loaded.dictionary = mapOf(dictionary);
    if (document.customSet(kCustomAttributes))
        loaded.customAttributes = customAttributesOf(document);
    params = std::move(loaded);
    return true;
}

void storeCustomAttributes(huemaro::cxf::Document& document, const CVNameValueMap& map)
{
    document.setCustomSet(setOf(kCustomAttributes, map));
}

CVNameValueMap customAttributesOf(const huemaro::cxf::Document& document)
{
    return mapOf(document.customSet(kCustomAttributes));
}

} // namespace vireon::api
