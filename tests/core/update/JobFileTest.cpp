/*
 * Checks the Ethernet_Update.xml job file that Compile_XML_Parameter_New_Boot writes from an
 * UpdateJob: fixed top-level elements, then one operation per file to send. The update option
 * picks the operations: firmware from the MASTER folder, the two banks from the project's bin
 * folder, or both. Each test writes into a temporary folder and loads the result back with
 * pugixml, comparing element names, order and text exactly.
 */
#include "update/JobFile.h"

#include "base/XmlFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace telvan {
namespace {

using test::TempDir;

// Operation values that vary with the option and the read-back flag; every other element of an
// operation is fixed.
struct ExpectedOperation
{
    std::string file;
    std::string start;
    std::string bank;
    std::string readBack;
    std::string writeCss;
    std::string goToAppAfter;
};

class JobFileTest : public ::testing::Test
{
protected:
    // The job's firmware folder is MASTER and its project folder is PROJECTS/Hall, both under the
    // temporary folder; firmware() and bank() repeat these paths to build the expected file names.
    UpdateJob job(int option, bool readBack) const
    {
        return {"192.168.2.205", option, readBack, dir / "MASTER", dir / "PROJECTS" / "Hall"};
    }
    // Loads into the member document, so the returned root stays valid until the next load.
    pugi::xml_node load()
    {
        EXPECT_TRUE(loadXmlFile(dir / "Ethernet_Update.xml", document));
        return documentRoot(document);
    }
    std::string firmware() const { return (dir / "MASTER" / "Vur40217.sim").string(); }
    std::string bank(int number) const
    {
        return (dir / "PROJECTS" / "Hall" / "bin" / ("bank" + std::to_string(number) + ".bin"))
            .string();
    }
    // Compares the children of Operations in order, each as a list of element name and text pairs.
    // The count is asserted first so that indexing `operations` stays in range; a failing
    // assertion returns from this helper only.
    void expectOperations(pugi::xml_node root, const std::vector<ExpectedOperation>& expected)
    {
        std::vector<pugi::xml_node> operations;
        for (pugi::xml_node operation : root.child("Operations").children())
            operations.push_back(operation);
        ASSERT_EQ(operations.size(), expected.size());
        for (std::size_t index = 0; index < expected.size(); ++index) {
            const pugi::xml_node operation = operations[index];
            std::vector<std::pair<std::string, std::string>> actual;
            for (pugi::xml_node element : operation.children())
                actual.emplace_back(element.name(), element.text().get());
            const ExpectedOperation& e = expected[index];
            const std::vector<std::pair<std::string, std::string>> wanted = {
                {"Ope_Protection_Enabled", ""},
                {"Ope_GoToBoot_Before", "0"},
                {"Ope_GoToApp_Before", "0"},
                {"Ope_IP_Address", ""},
                {"Ope_Port", "2008"},
                {"Ope_Port_Sec", "2007"},
                {"Ope_Erase_Memory", "0"},
                {"Ope_FileName", e.file},
                {"Ope_Start_Address", e.start},
                {"Ope_Memory_Type", "0"},
                {"Ope_Bank_Type", e.bank},
                {"Ope_Read_Back", e.readBack},
                {"Ope_Write_CSS", e.writeCss},
                {"Ope_Address_CSS", "0x07A00"},
                {"Ope_Command_CSS", "0x02"},
                {"Ope_Write_Internal_Data", "0"},
                {"Ope_WID_Address", "0x07810"},
                {"Ope_WID_Command", "0x02"},
                {"Ope_WID_Data", "0x00, 0x00, 0x00, 0x01"},
                {"Ope_GoToApp_After", e.goToAppAfter}};
            EXPECT_EQ(actual, wanted) << "operation " << index;
        }
    }

    TempDir dir;
    pugi::xml_document document;
};

TEST_F(JobFileTest, TopLevelElementsInOrder)
{
    UpdateJob typed = job(kFirmwareAndConfiguration, true);
    // The address is written exactly as typed, with no checking or normalizing.
    typed.ipAddress = "192.168.02. 5";
    ASSERT_TRUE(Compile_XML_Parameter_New_Boot(dir / "Ethernet_Update.xml", typed));
    const pugi::xml_node root = load();
    EXPECT_STREQ(root.name(), "Ethernet_Update");
    std::vector<std::pair<std::string, std::string>> top;
    for (pugi::xml_node element : root.children())
        top.emplace_back(element.name(), element.first_child().type() == pugi::node_pcdata
                                             ? element.text().get()
                                             : "");
    EXPECT_EQ(top, (std::vector<std::pair<std::string, std::string>>{
                       {"Version", "1000"},
                       {"Title", "Kolvar - DE40217 Ethernet Update"},
                       {"IP_Address_Dev", "192.168.02. 5"},
                       {"Application_Port", "10000"},
                       {"Boot_Port", "2008"},
                       {"Boot_Port_Sec", "2007"},
                       {"Address_Protection", "0x07800"},
                       {"Protections", ""},
                       {"Operations", ""}}));
    EXPECT_STREQ(root.child("Protections").child("Protection").text().get(), "0x406");
    // Exactly one Protection entry.
    EXPECT_EQ(std::distance(root.child("Protections").begin(), root.child("Protections").end()), 1);
    const std::string text = test::readFile(dir / "Ethernet_Update.xml");
    // The file starts directly with the root element, with no XML declaration and no whitespace
    // before the first child.
    EXPECT_TRUE(text.starts_with("<Ethernet_Update><Version>1000</Version>"));
}

TEST_F(JobFileTest, OperationsForEachOptionAndReadBack)
{
    // Each option is compiled twice, with read-back on and off, into the same file, which each
    // compile replaces.
    for (bool readBack : {true, false}) {
        const std::string rb = readBack ? "1" : "0";
        ASSERT_TRUE(Compile_XML_Parameter_New_Boot(dir / "Ethernet_Update.xml",
                                                   job(kFirmwareAndConfiguration, readBack)));
        // Firmware comes first, at 0x8000 with Write_CSS set, then bank 1 and bank 2. Only the
        // last operation of the job has GoToApp_After set to 1.
        expectOperations(load(), {{firmware(), "0x8000", "1", rb, "1", "0"},
                                  {bank(1), "0x07000", "2", rb, "0", "0"},
                                  {bank(2), "0x80000", "2", rb, "0", "1"}});
        ASSERT_TRUE(Compile_XML_Parameter_New_Boot(dir / "Ethernet_Update.xml",
                                                   job(kFirmwareOnly, readBack)));
        // Alone, the firmware is also the last operation, so it carries GoToApp_After 1.
        expectOperations(load(), {{firmware(), "0x8000", "1", rb, "1", "1"}});
        ASSERT_TRUE(Compile_XML_Parameter_New_Boot(dir / "Ethernet_Update.xml",
                                                   job(kConfigurationOnly, readBack)));
        expectOperations(load(), {{bank(1), "0x07000", "2", rb, "0", "0"},
                                  {bank(2), "0x80000", "2", rb, "0", "1"}});
    }
}

TEST_F(JobFileTest, AFailedSaveIsReported)
{
    // A folder standing at the job file's path makes the save fail, and that failure must come
    // back as false.
    std::filesystem::create_directory(dir / "Ethernet_Update.xml");
    EXPECT_FALSE(
        Compile_XML_Parameter_New_Boot(dir / "Ethernet_Update.xml", job(kFirmwareOnly, true)));
}

} // namespace
} // namespace telvan
