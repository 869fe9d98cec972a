/*
 * Builds the job file the external updater reads: the update option picks which images go, the
 * firmware from the master folder and the two banks from the configuration's bin folder, always in
 * that order. Each chosen image becomes one Operation under a fixed header, with the read-back
 * choice shared by all of them and only the final one told to go to the application afterwards.
 * The document is saved whole through saveXmlFile.
 */
#include "update/JobFile.h"

#include "base/Paths.h"
#include "base/XmlFile.h"
#include "files/ProjectFiles.h"
#include "image/ParameterBlock.h"
#include "image/RuleRecordLayout.h"

#include <cstdio>
#include <vector>

namespace telvan {

namespace {

// Device address where the updater places the firmware.
constexpr std::uint32_t kFirmwareDeviceAddress = 0x8000;

// An address as the updater reads it: "0x", then `digits` upper-case hexadecimal digits.
std::string deviceAddressText(std::uint32_t address, int digits)
{
    // "%0*X" pads to `digits` places: 0x8000 with 4 digits gives "0x8000", and with 5 gives
    // "0x08000". Sixteen characters hold "0x", up to eight digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(address));
    return text;
}

// The values that differ from one image to the next; `bankType` and `writeCss` point to string
// literals given by the caller.
struct Operation
{
    std::filesystem::path file;
    std::string startAddress;
    const char* bankType;
    const char* writeCss;
};

// The child is appended even for an empty value, so the updater still finds the element, only
// without text.
void leaf(pugi::xml_node parent, const char* name, const std::string& value)
{
    pugi::xml_node node = parent.append_child(name);
    if (!value.empty())
        node.text().set(value.c_str());
}

// Every field other than the file, address, bank type, write flag, read back and the
// last-operation flag is a constant shared by all operations.
void appendOperation(pugi::xml_node operations, const Operation& operation, bool readBack,
                     bool last)
{
    pugi::xml_node node = operations.append_child("Operation");
    leaf(node, "Ope_Protection_Enabled", "");
    leaf(node, "Ope_GoToBoot_Before", "0");
    leaf(node, "Ope_GoToApp_Before", "0");
    leaf(node, "Ope_IP_Address", "");
    leaf(node, "Ope_Port", "2008");
    leaf(node, "Ope_Port_Sec", "2007");
    leaf(node, "Ope_Erase_Memory", "0");
    leaf(node, "Ope_FileName", pathToUtf8(operation.file));
    leaf(node, "Ope_Start_Address", operation.startAddress);
    leaf(node, "Ope_Memory_Type", "0");
    leaf(node, "Ope_Bank_Type", operation.bankType);
    leaf(node, "Ope_Read_Back", readBack ? "1" : "0");
    leaf(node, "Ope_Write_CSS", operation.writeCss);
    leaf(node, "Ope_Address_CSS", "0x07A00");
    leaf(node, "Ope_Command_CSS", "0x02");
    leaf(node, "Ope_Write_Internal_Data", "0");
    leaf(node, "Ope_WID_Address", "0x07810");
    leaf(node, "Ope_WID_Command", "0x02");
    leaf(node, "Ope_WID_Data", "0x00, 0x00, 0x00, 0x01");
    leaf(node, "Ope_GoToApp_After", last ? "1" : "0");
}

} // namespace

SaveResult Compile_XML_Parameter_New_Boot(const std::filesystem::path& jobFile,
                                          const UpdateJob& job)
{
    // The firmware address is written with 4 digits and the bank addresses with 5.
    const Operation firmware{job.masterDir / kFirmwareFileName,
                             deviceAddressText(kFirmwareDeviceAddress, 4), "1", "1"};
    const Operation parameters{job.projectDir / kBinFolder / kBank1FileName,
                               deviceAddressText(kBank1DeviceAddress, 5), "2", "0"};
    const Operation dmxAndRules{job.projectDir / kBinFolder / kBank2FileName,
                                deviceAddressText(kBank2DeviceAddress, 5), "2", "0"};
    // FirmwareOnly keeps only the firmware, ConfigurationOnly only the two banks, and any other
    // value keeps all three. Because the two tests can never both fail, at least one operation is
    // always written.
    std::vector<Operation> chosen;
    if (job.option != kConfigurationOnly)
        chosen.push_back(firmware);
    if (job.option != kFirmwareOnly) {
        chosen.push_back(parameters);
        chosen.push_back(dmxAndRules);
    }

    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Ethernet_Update");
    leaf(root, "Version", "1000");
    leaf(root, "Title", "Kolvar - DE40217 Ethernet Update");
    leaf(root, "IP_Address_Dev", job.ipAddress);
    leaf(root, "Application_Port", "10000");
    leaf(root, "Boot_Port", "2008");
    leaf(root, "Boot_Port_Sec", "2007");
    leaf(root, "Address_Protection", "0x07800");
    leaf(root.append_child("Protections"), "Protection", "0x406");
    pugi::xml_node operations = root.append_child("Operations");
    // Only the operation whose index + 1 equals the count is marked as the last.
    for (std::size_t index = 0; index < chosen.size(); ++index)
        appendOperation(operations, chosen[index], job.readBack, index + 1 == chosen.size());
    return saveXmlFile(document, jobFile);
}

} // namespace telvan
