// The CxF3 document model: objects with colour values, colour specifications,
// file information and custom resources, read from and written to the CxF3
// core XML form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace huemaro::cxf {

inline constexpr const char* kCoreNamespace = "http://colorexchangeformat.com/CxF3-core";
// Our own data (name-value sets) lives under CustomResources in this namespace.
inline constexpr const char* kCustomNamespace = "urn:huemaro:cxf3-custom";

enum class ColorKind {
    XYZ,      // ColorCIEXYZ: X, Y, Z
    Lab,      // ColorCIELab: L, A, B
    RGB,      // ColorRGB: R, G, B on the range 0..maxRange
    CMYK,     // ColorCMYK: Cyan, Magenta, Yellow, Black (0..100)
    Spectrum, // ReflectanceSpectrum / EmissiveSpectrum: values from startWavelength
    Channels, // ColorScheme with named channels (n-colour data)
};

struct NameValue {
    std::string name;
    std::string value;
    bool operator==(const NameValue& o) const { return name == o.name && value == o.value; }
};

struct ColorValue {
    ColorKind kind = ColorKind::XYZ;
    std::vector<double> values;
    std::string specification;             // id of a ColorSpecification, may be empty
    double maxRange = 255.0;               // RGB only
    bool emissive = false;                 // Spectrum only: emissive instead of reflectance
    int startWavelength = 380;             // Spectrum only, nm
    int increment = 10;                    // Spectrum only, nm
    std::vector<std::string> channelNames; // Channels only, one per value
};

struct Object {
    std::string type; // ObjectType attribute: the set the object belongs to
    std::string name;
    std::string id;
    std::vector<ColorValue> colors;
    std::vector<NameValue> tags;
};

struct ColorSpecification {
    std::string id;
    std::string illuminant;      // TristimulusSpec/Illuminant, e.g. "D50"
    std::string observer;        // TristimulusSpec/Observer, e.g. "2_Degree"
    std::string method;          // TristimulusSpec/Method, e.g. "E308_Table5"
    std::string measurementType; // MeasurementSpec/MeasurementType, e.g. "Colorimetric_Emissive"
};

struct CustomSet {
    std::string name;
    std::vector<NameValue> values;
};

struct Document {
    std::string creator;
    std::string creationDate;
    std::string description;
    std::vector<NameValue> headerTags;
    std::vector<ColorSpecification> specifications;
    std::vector<Object> objects;
    std::vector<CustomSet> customSets;

    // Objects whose ObjectType equals `type`, in document order.
    std::vector<const Object*> objectsOfType(std::string_view type) const;
    // Appends one object per colour, named "<type> <n>" with ids unique in the document.
    void addObjects(const std::string& type, const std::vector<ColorValue>& colors);
    void removeObjectsOfType(std::string_view type);

    const CustomSet* customSet(std::string_view name) const;
    // Replaces the set of that name (or appends it).
    void setCustomSet(CustomSet set);

    const ColorSpecification* specification(std::string_view id) const;
    void setSpecification(ColorSpecification spec);

    std::optional<std::string> headerTag(std::string_view name) const;
    void setHeaderTag(const std::string& name, const std::string& value);
};

// Parses CxF3 text. On failure returns false and, when `error` is given, a
// one-line reason; `out` is left untouched.
bool parse(std::string_view text, Document& out, std::string* error = nullptr);

// Serialises the document as UTF-8 XML in the CxF3 core namespace.
std::string write(const Document& document);

// Number of values a colour of this kind carries (0 for Spectrum and Channels: any).
std::size_t valueCount(ColorKind kind);

} // namespace huemaro::cxf
