/*
 * Checks the XML layer: parseXml refuses malformed bytes with a reason that gives a line and
 * leaves no root, and reads UTF-8, UTF-16 and declared single-byte encodings into the same UTF-8
 * values. documentRoot finds the element past declarations and comments. loadXmlFile tells a
 * missing path, an unreadable one and bad content apart by its status, and saveXmlFile refuses
 * values XML cannot hold while the old file stays as it was. XmlFileBesideGate is checked against
 * loadXmlFile on the same file, which serves as the reference for status, reason and tree.
 */
#include "base/XmlFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

using test::TempDir;
using test::writeFile;

// One input: its name, also used as the test's name, and the raw bytes given to parseXml.
struct XmlCase
{
    const char* name;
    std::string bytes;
};

class MalformedXmlTest : public ::testing::TestWithParam<XmlCase>
{};

// pugixml alone let every one of these through.
TEST_P(MalformedXmlTest, IsRefusedWithWhereAndWhat)
{
    pugi::xml_document document;
    // The bytes go in as they would come from disk, with no encoding given by the caller.
    const XmlLoad load = parseXml(GetParam().bytes, document);
    EXPECT_EQ(load.status, FileRead::Malformed);
    // Each refusal must say where; only the word "line " is checked, not the exact position.
    EXPECT_NE(load.reason.find("line "), std::string::npos) << load.reason;
    // A refused document has no root, so code that goes on to read it finds nothing rather than a
    // partial tree.
    EXPECT_FALSE(documentRoot(document));
}

// The last case nests entities eight deep, each ten times the one below, so &x7; would expand to
// the first entity's text ten million times; the others each break a rule of XML or name an
// encoding that cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedXmlTest,
    ::testing::Values(XmlCase{"DuplicateAttribute", R"(<a><row Enable="N" Enable="Y"/></a>)"},
                      XmlCase{"UndefinedEntity", "<a>&nbsp;</a>"},
                      XmlCase{"LessThanInAttribute", R"(<a b="<"/>)"},
                      XmlCase{"TwoTopLevelElements", "<a/><b/>"},
                      XmlCase{"TextAfterTheRoot", "<a/>text"},
                      XmlCase{"ControlCharacter", std::string("<a>\x01</a>")},
                      XmlCase{"ControlCharacterReference", "<a>&#1;</a>"},
                      XmlCase{"Unclosed", "<a>"}, XmlCase{"Empty", ""},
                      XmlCase{"UnknownEncoding",
                              R"(<?xml version="1.0" encoding="x-nothing"?><a/>)"},
                      XmlCase{"EntityExpansionBomb",
                              "<!DOCTYPE a [<!ENTITY x0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">"
                              "<!ENTITY x1 \"&x0;&x0;&x0;&x0;&x0;&x0;&x0;&x0;&x0;&x0;\">"
                              "<!ENTITY x2 \"&x1;&x1;&x1;&x1;&x1;&x1;&x1;&x1;&x1;&x1;\">"
                              "<!ENTITY x3 \"&x2;&x2;&x2;&x2;&x2;&x2;&x2;&x2;&x2;&x2;\">"
                              "<!ENTITY x4 \"&x3;&x3;&x3;&x3;&x3;&x3;&x3;&x3;&x3;&x3;\">"
                              "<!ENTITY x5 \"&x4;&x4;&x4;&x4;&x4;&x4;&x4;&x4;&x4;&x4;\">"
                              "<!ENTITY x6 \"&x5;&x5;&x5;&x5;&x5;&x5;&x5;&x5;&x5;&x5;\">"
                              "<!ENTITY x7 \"&x6;&x6;&x6;&x6;&x6;&x6;&x6;&x6;&x6;&x6;\">"
                              "]><a>&x7;</a>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Same case type as the malformed tests, here with bytes that must load.
class XmlEncodingTest : public ::testing::TestWithParam<XmlCase>
{};

// Every file reads as <a m="€é"/>, whatever its encoding.
TEST_P(XmlEncodingTest, LoadsAsUtf8)
{
    pugi::xml_document document;
    const XmlLoad load = parseXml(GetParam().bytes, document);
    ASSERT_EQ(load.status, FileRead::Read) << load.reason;
    // The value is compared byte for byte with the UTF-8 form of the euro sign and é, whatever the
    // input encoding was.
    EXPECT_STREQ(documentRoot(document).attribute("m").value(), "\u20AC\u00E9");
}

// Builds UTF-16 bytes: a byte order mark, then each code unit as two bytes in the chosen order;
// the euro sign, unit 0x20AC, becomes AC 20 little-endian and 20 AC big-endian.
std::string utf16(bool littleEndian, std::u16string_view text)
{
    // FF FE marks little-endian and FE FF big-endian, as the byte order mark's rule has it.
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t unit : text) {
        // The cast keeps only the low 8 bits, so each char holds exactly one byte of the unit.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// In windows-1252 byte 0x80 is the euro sign; ISO-8859-1 has none, so that case gives it as the
// character reference &#8364;, decimal for 0x20AC, and only é as a raw byte.
INSTANTIATE_TEST_SUITE_P(
    Encodings, XmlEncodingTest,
    ::testing::Values(
        XmlCase{"Utf8", "<a m=\"\u20AC\u00E9\"/>"},
        XmlCase{"Utf8WithByteOrderMark", "\xEF\xBB\xBF<a m=\"\u20AC\u00E9\"/>"},
        XmlCase{"Utf16LittleEndian", utf16(true, u"<a m=\"\u20AC\u00E9\"/>")},
        XmlCase{"Utf16BigEndian", utf16(false, u"<a m=\"\u20AC\u00E9\"/>")},
        XmlCase{"Windows1252",
                "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a m=\"\x80\xE9\"/>"},
        XmlCase{"Iso88591CharacterReference",
                "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a m=\"&#8364;\xE9\"/>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlFileTest, TheRootIsTheDocumentElementAfterDeclarationsAndComments)
{
    pugi::xml_document document;
    ASSERT_TRUE(parseXml("<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n<?pi x?>"
                         "<Par_Gen><DMX_DMX>0</DMX_DMX></Par_Gen><!--SW_VERSION = 1.101-->",
                         document));
    // The declaration, comment and processing instruction before the element, and the comment
    // after it, are all passed over.
    EXPECT_STREQ(documentRoot(document).name(), "Par_Gen");
    EXPECT_STREQ(documentRoot(document).child("DMX_DMX").text().get(), "0");
}

TEST(XmlFileTest, MissingUnreadableAndMalformedFilesAreToldApart)
{
    TempDir dir;
    pugi::xml_document document;
    // A path that does not exist and an empty path both count as missing.
    EXPECT_EQ(loadXmlFile(dir / "none.xml", document).status, FileRead::Missing);
    EXPECT_EQ(loadXmlFile({}, document).status, FileRead::Missing);
    // A folder under the file's name exists but cannot be read as a file, so it is Unreadable, not
    // Missing.
    std::filesystem::create_directory(dir / "folder.xml");
    const XmlLoad folder = loadXmlFile(dir / "folder.xml", document);
    EXPECT_EQ(folder.status, FileRead::Unreadable);
    EXPECT_EQ(folder.reason, "a folder stands in its place");
    writeFile(dir / "bad.xml", "<a>\n<b></a>");
    const XmlLoad bad = loadXmlFile(dir / "bad.xml", document);
    EXPECT_EQ(bad.status, FileRead::Malformed);
    EXPECT_EQ(bad.reason, "line 2, column 6: mismatched tag");
}

// Nothing is saved that the program could not read back: the old file stays.
TEST(XmlFileTest, ASaveOfWhatXmlCannotHoldIsRefusedAndKeepsTheOldFile)
{
    TempDir dir;
    writeFile(dir / "a.xml", "<old/>");
    // Each value is one XML cannot carry or is not valid UTF-8: two control characters, an
    // overlong form, a surrogate and a noncharacter.
    for (const char* value :
         {"bell\x07", "escape\x1b[31m", "\xC0\x80", "\xED\xA0\x80", "\xEF\xBF\xBF"}) {
        pugi::xml_document document;
        document.append_child("Root").append_attribute("Name").set_value(value);
        const SaveResult saved = saveXmlFile(document, dir / "a.xml");
        EXPECT_FALSE(saved) << value;
        // The failure names the element and the attribute that hold the refused value.
        EXPECT_NE(saved.failure.find("Root 1, Name holds"), std::string::npos) << saved.failure;
        // The refusal comes before any write, so the file keeps its earlier bytes.
        EXPECT_EQ(test::readFile(dir / "a.xml"), "<old/>");
    }
    pugi::xml_document document;
    // Tab is a control character XML allows and the euro sign is valid UTF-8, so this save goes
    // through.
    document.append_child("Root").append_attribute("Name").set_value("tab\tand \xE2\x82\xAC");
    EXPECT_TRUE(saveXmlFile(document, dir / "a.xml"));
}

} // namespace
} // namespace telvan

namespace telvan {
namespace {

// A large file's gate runs beside the reading of its document: what the reading made is dropped
// and made again from the refusal when the gate refuses the bytes late (a repeated attribute in the
// last row), and a file in an encoding only the gate knows is read as loadXmlFile reads it.
TEST(XmlFileBesideGateTest, ALateRefusalIsWhatTheReadingIsLeftWith)
{
    test::TempDir dir;
    std::string rows;
    // 2000 rows make the file large; the last case, with the same repeated attribute in a one-row
    // file, shows a small file is read only once.
    for (int row = 0; row < 2000; ++row)
        rows += "<row Slave_ID=\"" + std::to_string(row) + "\" Mnemonic=\"rule\"/>";
    const struct
    {
        const char* name;
        std::string bytes;
        FileRead status;
        // How often the reading is reported through the callback: 1 when the first reading stands,
        // 2 when it is dropped and made again.
        int runs;
    } cases[] = {
        {"good", "<root>" + rows + "</root>", FileRead::Read, 1},
        {"repeated attribute", "<root>" + rows + "<row a=\"1\" a=\"2\"/></root>",
         FileRead::Malformed, 2},
        {"windows-1252",
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?><root>" + rows +
             "<row Mnemonic=\"T\xFCr\"/></root>",
         FileRead::Read, 2},
        {"not closed", "<root>" + rows, FileRead::Malformed, 1},
        {"small and broken", "<root><row a=\"1\" a=\"2\"/></root>", FileRead::Malformed, 1},
    };
    for (const auto& [name, bytes, status, runs] : cases) {
        SCOPED_TRACE(name);
        writeFile(dir / "file.xml", bytes);
        pugi::xml_document sequential;
        // loadXmlFile on the same file gives the status, reason and tree the gated reading must
        // match.
        const XmlLoad expected = loadXmlFile(dir / "file.xml", sequential);
        pugi::xml_document document;
        std::vector<XmlLoad> seen;
        // The callback records each result the reading reports, in order.
        const XmlLoad load =
            XmlFileBesideGate(dir / "file.xml").read(document, [&](const XmlLoad& each) {
                seen.push_back(each);
            });
        EXPECT_EQ(load.status, status);
        EXPECT_EQ(load.status, expected.status);
        EXPECT_EQ(load.reason, expected.reason);
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(runs));
        // The last report must be the result read returns.
        EXPECT_EQ(seen.back().status, load.status);
        // Both documents must hold as many top-level nodes, so a dropped reading leaves nothing of
        // itself behind.
        EXPECT_EQ(std::distance(document.begin(), document.end()),
                  std::distance(sequential.begin(), sequential.end()));
        // For a file that was read, the last row's Mnemonic must match too; in the windows-1252
        // case this checks that byte 0xFC was converted as loadXmlFile converts it.
        if (load)
            EXPECT_STREQ(documentRoot(document).last_child().attribute("Mnemonic").value(),
                         documentRoot(sequential).last_child().attribute("Mnemonic").value());
    }
}

} // namespace
} // namespace telvan
