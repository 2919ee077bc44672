/*
 * Round-trip tests for the CxF3 document model. A sample document with every colour kind, a
 * specification, a header tag and custom sets is written and parsed back. Further cases cover
 * dropped extra components, unique ids after removing a set, default-namespace input, refusal of
 * malformed input without touching the output, and control characters. sampleDocument builds a
 * fresh document on each call, so results can be compared against an untouched copy.
 */
#include "cxf/cxf_document.h"

#include <gtest/gtest.h>

#include <set>

using namespace huemaro::cxf;

namespace {

Document sampleDocument()
{
    Document doc;
    doc.creator = "HuemaroBellun";
    doc.creationDate = "2026-12-10T12:00:00";
    doc.setHeaderTag("NXOROWLENGTH", "3");
    doc.setSpecification({"cs-xyz", "D50", "2_Degree", "E308_Table5", "Colorimetric_Emissive"});
    // 127.5 checks that a non-integral value survives; maxRange stays at its default of 255.
    ColorValue rgb{ColorKind::RGB, {255, 0, 127.5}};
    // Aggregate order is kind, values, specification; "cs-xyz" names the specification set above.
    ColorValue xyz{ColorKind::XYZ, {41.24, 21.26, 1.93}, "cs-xyz"};
    // Ids run on across the three calls: Targets get o1 and o2, Measurements o3 and o4, Other o5
    // to o8.
    doc.addObjects("Targets", {rgb, rgb});
    doc.addObjects("Measurements", {xyz, xyz});
    // 36 values from the default 380 nm in 10 nm steps end at 730 nm.
    ColorValue spectrum{ColorKind::Spectrum, std::vector<double>(36, 0.25)};
    spectrum.emissive = true;
    ColorValue channels{ColorKind::Channels, {10, 20, 30}};
    channels.channelNames = {"0", "1", "2"};
    doc.addObjects("Other", {spectrum, channels, ColorValue{ColorKind::CMYK, {1, 2, 3, 4}},
                             ColorValue{ColorKind::Lab, {50, -3.5, 1e-7}}});
    doc.setCustomSet({"ProfileParameters", {{"Ambient", "120"}, {"Gamma", "2.2"}}});
    // This value holds &, < and quotes, which must be escaped in the attribute and come back
    // unchanged.
    doc.setCustomSet({"CustomAttributes", {{"FlareCompensation", "Off"}, {"Name", "a&b<\"c\">"}}});
    return doc;
}

bool sameColor(const ColorValue& a, const ColorValue& b)
{
    // maxRange is compared only for RGB, the one kind whose MaxRange is written and read;
    // increment is not compared.
    return a.kind == b.kind && a.values == b.values && a.specification == b.specification && a.emissive == b.emissive
           && a.startWavelength == b.startWavelength && a.channelNames == b.channelNames
           && (a.kind != ColorKind::RGB || a.maxRange == b.maxRange);
}

} // namespace

TEST(CxfDocument, WritesAndReadsBackEveryPartExactly)
{
    const Document doc = sampleDocument();
    const std::string text = write(doc);
    EXPECT_NE(text.find(kCoreNamespace), std::string::npos);

    Document back;
    std::string error;
    ASSERT_TRUE(parse(text, back, &error)) << error;
    EXPECT_EQ(back.creator, doc.creator);
    EXPECT_EQ(back.creationDate, doc.creationDate);
    EXPECT_EQ(back.headerTag("NXOROWLENGTH"), std::optional<std::string>("3"));
    ASSERT_EQ(back.objects.size(), doc.objects.size());
    // Document order and ids must survive, and each sample object holds exactly one colour.
    for (std::size_t i = 0; i < doc.objects.size(); ++i) {
        EXPECT_EQ(back.objects[i].type, doc.objects[i].type);
        EXPECT_EQ(back.objects[i].id, doc.objects[i].id);
        ASSERT_EQ(back.objects[i].colors.size(), 1u);
        EXPECT_TRUE(sameColor(back.objects[i].colors[0], doc.objects[i].colors[0])) << i;
    }
    EXPECT_EQ(back.objectsOfType("Targets").size(), 2u);
    // "Measurements 2" is the name addObjects gave, so this checks that the Name attribute
    // round-trips.
    EXPECT_EQ(back.objectsOfType("Measurements")[1]->name, "Measurements 2");
    ASSERT_NE(back.customSet("CustomAttributes"), nullptr);
    EXPECT_EQ(back.customSet("CustomAttributes")->values, doc.customSet("CustomAttributes")->values);
    ASSERT_NE(back.specification("cs-xyz"), nullptr);
    EXPECT_EQ(back.specification("cs-xyz")->measurementType, "Colorimetric_Emissive");
}

TEST(CxfDocument, WritesNoMoreComponentsThanTheKindHas)
{
    // Extra values have no element name: they are left out, never looked up
    // past the kind's names.
    Document doc;
    ColorValue cmyk;
    cmyk.kind = ColorKind::CMYK;
    cmyk.values = {10, 20, 30, 40, 50};
    ColorValue xyz;
    xyz.values = {1, 2, 3, 4};
    doc.addObjects("Targets", {cmyk, xyz});

    Document back;
    std::string error;
    ASSERT_TRUE(parse(write(doc), back, &error)) << error;
    ASSERT_EQ(back.objects.size(), 2u);
    // The fifth CMYK value has no element name and is dropped, and the XYZ keeps three of its four
    // values.
    EXPECT_EQ(back.objects[0].colors.at(0).values, (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(back.objects[1].colors.at(0).values, (std::vector<double>{1, 2, 3}));
}

TEST(CxfDocument, ObjectIdsStayUniqueAfterRemovingASet)
{
    Document doc = sampleDocument();
    // Removal leaves ids o3 to o8, and the added object must not collide with any of them.
    doc.removeObjectsOfType("Targets");
    doc.addObjects("Targets", {ColorValue{ColorKind::RGB, {1, 2, 3}}});
    std::set<std::string> ids;
    for (const Object& o : doc.objects)
        EXPECT_TRUE(ids.insert(o.id).second) << o.id;
}

TEST(CxfDocument, ReadsAnyPrefixOrTheDefaultNamespace)
{
    // The default namespace gives an empty core prefix, so bare element names match; Id only has
    // to be non-empty.
    const char* text = R"(<CxF xmlns="http://colorexchangeformat.com/CxF3-core">
      <Resources><ObjectCollection>
        <Object ObjectType="Targets" Name="t" Id="1"><ColorValues>
          <ColorRGB><R>1</R><G>2</G><B>3</B></ColorRGB></ColorValues></Object>
      </ObjectCollection></Resources></CxF>)";
    Document doc;
    ASSERT_TRUE(parse(text, doc));
    ASSERT_EQ(doc.objectsOfType("Targets").size(), 1u);
    EXPECT_EQ(doc.objects[0].colors[0].values, (std::vector<double>{1, 2, 3}));
}

TEST(CxfDocument, RefusesMalformedTextAndLeavesTheOutputAlone)
{
    const std::string head =
        R"(<x:CxF xmlns:x="http://colorexchangeformat.com/CxF3-core"><x:Resources><x:ObjectCollection>)";
    const std::string tail = "</x:ObjectCollection></x:Resources></x:CxF>";
    // The cases fail at different stages. Empty, not XML and cut short fail in pugixml. Wrong
    // namespace and wrong root fail at the root check. The rest throw ParseError from the object
    // readers, for example "1,5" stopping at the comma and "nan" failing the finite check.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty text", ""},
        {"not XML", "hello"},
        {"cut short", head + "<x:Object Id=\"1\">"},
        {"wrong namespace", R"(<x:CxF xmlns:x="urn:other"/>)"},
        {"wrong root", R"(<x:Other xmlns:x="http://colorexchangeformat.com/CxF3-core"/>)"},
        {"bad number",
         head
             + R"(<x:Object Id="1"><x:ColorValues><x:ColorCIEXYZ><x:X>1,5</x:X><x:Y>1</x:Y><x:Z>1</x:Z></x:ColorCIEXYZ></x:ColorValues></x:Object>)"
             + tail},
        {"missing component",
         head
             + R"(<x:Object Id="1"><x:ColorValues><x:ColorCIEXYZ><x:X>1</x:X><x:Y>1</x:Y></x:ColorCIEXYZ></x:ColorValues></x:Object>)"
             + tail},
        {"not finite",
         head
             + R"(<x:Object Id="1"><x:ColorValues><x:ColorCIELab><x:L>nan</x:L><x:A>1</x:A><x:B>1</x:B></x:ColorCIELab></x:ColorValues></x:Object>)"
             + tail},
        {"object without id", head + R"(<x:Object ObjectType="Targets"/>)" + tail},
        {"bad spectrum",
         head
             + R"(<x:Object Id="1"><x:ColorValues><x:ReflectanceSpectrum StartWL="380">0.1 x</x:ReflectanceSpectrum></x:ColorValues></x:Object>)"
             + tail},
    };
    for (const auto& [what, text] : cases) {
        // Each case starts from a full sample, so an unchanged object count shows that parse did
        // not touch it.
        Document doc = sampleDocument();
        std::string error;
        EXPECT_FALSE(parse(text, doc, &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
        EXPECT_EQ(doc.objects.size(), sampleDocument().objects.size()) << what;
    }
}

TEST(CxfDocument, ControlCharactersStayReadableByXml10ReadersAndComeBack)
{
    Document doc = sampleDocument();
    // TAB is allowed in XML 1.0 and passes as is, while 0x07 and 0x1f must be converted.
    const std::string name = "bell\x07 tab\t unit\x1f end";
    // Covers element text as well as attribute values.
    doc.description = "line\x01";
    doc.setCustomSet({"CustomAttributes", {{"Name", name}}});
    const std::string text = write(doc);

    // XML 1.0 allows no control character but TAB, LF and CR, not even as a
    // character reference.
    for (unsigned char c : text)
        EXPECT_TRUE(c >= 0x20 || c == '\t' || c == '\n' || c == '\r') << int(c);
    // Covers both ends of the converted range, 00 and 31, and the codes used above.
    for (const char* reference : {"&#00;", "&#01;", "&#07;", "&#31;"})
        EXPECT_EQ(text.find(reference), std::string::npos) << reference;

    Document back;
    std::string error;
    ASSERT_TRUE(parse(text, back, &error)) << error;
    // Both texts must come back byte for byte after restoreControlReferences and pugixml's
    // reference decoding.
    EXPECT_EQ(back.description, doc.description);
    ASSERT_NE(back.customSet("CustomAttributes"), nullptr);
    EXPECT_EQ(back.customSet("CustomAttributes")->values[0].value, name);
}
