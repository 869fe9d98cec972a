#include "model/Configuration.h"

#include "base/Paths.h"
#include "base/Text.h"
#include "base/XmlFile.h"
#include "files/ModbusAccessNames.h"
#include "files/ProjectFiles.h"
#include "lang/AddedTexts.h"
#include "model/BuildError.h"
#include "model/RuleCompiler.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

namespace telvan {

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The rules compiled from the table the DMX direction picks, with the editor's mnemonic of each.
void takeRules(std::vector<CompiledRow> compiled, Configuration& configuration)
{
    const AccessTableKind used = configuration.usedTable();
    const CellTable& table = configuration.tables.table(used);
    const int mnemonic = accessColumnOf(used, access::kMnemonic);
    configuration.sent.reserve(compiled.size());
    for (const CompiledRow& rule : compiled)
        configuration.sent.push_back(
            {.table = used,
             .row = rule.row,
             .record = rule.record,
             .mnemonic = rule.row < table.rows() ? table.at(mnemonic, rule.row) : std::string()});
}

// The device's DMX default of each channel: the low byte of the row's integer, 0 for a text that
// is none.
template <typename Text>
void takeDmxDefaults(std::size_t rows, const Text& textOf, Configuration& configuration)
{
    for (std::size_t channel = 0; channel < rows && channel < kDmxChannelSlots; ++channel)
        configuration.dmxDefaults[channel] =
            static_cast<std::uint8_t>(integerOr(textOf(channel), 0));
}

Problem differs(const char* file, const char* attribute, std::string value, int row = 0)
{
    return {.message = Msg::DeviceValueDiffers,
            .severity = Severity::Warning,
            .file = file,
            .row = row,
            .attribute = attribute,
            .value = std::move(value)};
}

// A list index the device takes as it stands while the editor shows its default instead.
void compareListIndex(const std::optional<std::string>& text, std::size_t items,
                      const char* element, const std::string& deviceValue,
                      std::vector<Problem>& differences)
{
    if (!text)
        return;
    const std::optional<std::int32_t> index = parseInteger(*text);
    if (index && (*index < 0 || *index >= static_cast<std::int32_t>(items)))
        differences.push_back(
            differs(kParGenFileName, element, quoted(*text) + " -> " + deviceValue));
}

// A number the editor shows (as typed) that is not the one the device gets.
void compareNumber(const std::string& shown, long long device, const char* element,
                   std::vector<Problem>& differences)
{
    const std::optional<std::int32_t> value = parseInteger(trimView(shown));
    if (!value || *value != device)
        differences.push_back(
            differs(kParGenFileName, element, quoted(shown) + " -> " + std::to_string(device)));
}

// The fields of the communication editor against the device's settings: a missing element whose
// device default is not the editor's, and texts the device reads otherwise.
void compareShownParameters(const Configuration& configuration, std::vector<Problem>& differences)
{
    const CommParameters& shown = configuration.parameters;
    const DeviceSettings& device = configuration.settings;
    if ((shown.serial == 0) != configuration.settings.rs232)
        differences.push_back(
            differs(kParGenFileName, pargen::kSerial,
                    quoted(shown.serial >= 0 && shown.serial < static_cast<int>(kSerialItems.size())
                               ? kSerialItems[static_cast<std::size_t>(shown.serial)]
                               : "?") +
                        " -> " + kSerialItems[configuration.settings.rs232 ? 0 : 1]));
    compareNumber(shown.dmxChannels, configuration.settings.dmxChannels(), pargen::kDmxChannels,
                  differences);
    for (std::size_t byte = 0; byte < 4; ++byte) {
        compareNumber(shown.ip[byte], device.ip[byte], pargen::kIp[byte], differences);
        compareNumber(shown.mask[byte], device.mask[byte], pargen::kMask[byte], differences);
        if (shown.gatewayEnabled)
            compareNumber(shown.gateway[byte], device.gateway[byte], pargen::kGateway[byte],
                          differences);
    }
    compareNumber(shown.timeout, configuration.settings.timeoutMs, pargen::kTimeout, differences);
    compareNumber(shown.cyclicDelay, configuration.settings.cyclicDelayMs, pargen::kCyclicDelay,
                  differences);
}

void compareParGen(const ParGenContent& content, const Configuration& configuration,
                   std::vector<Problem>& differences)
{
    if (content.dmxDirection && *content.dmxDirection != "0" && *content.dmxDirection != "1")
        differences.push_back(
            {.message = Msg::DmxDirectionDiffers,
             .severity = Severity::Warning,
             .file = kParGenFileName,
             .attribute = pargen::kDmxDirection,
             .value = std::string(
                          kDmxDirectionItems[configuration.settings.dmxInChannels != 0 ? 0 : 1]) +
                      " (" + quoted(*content.dmxDirection) + ")"});
    const SerialLine line = configuration.settings.line();
    compareListIndex(content.baudRate, kBaudRates.size(), pargen::kBaudRate,
                     std::to_string(line.baudRate), differences);
    compareListIndex(content.parity, kParityItems.size(), pargen::kParity,
                     std::to_string(line.parity), differences);
    compareListIndex(content.stopBits, kStopBitsItems.size(), pargen::kStopBits,
                     std::to_string(configuration.settings.stopBitsCode), differences);
}

void compareDmxDefaults(const Configuration& configuration, std::vector<Problem>& differences)
{
    for (std::size_t channel = 0; channel < configuration.dmx.size(); ++channel) {
        const std::string& text = configuration.dmx[channel].defaultValue;
        const std::optional<std::int32_t> value = parseInteger(text);
        if (value && *value >= 0 && *value <= 255)
            continue;
        const int device = channel < kDmxChannelSlots ? configuration.dmxDefaults[channel] : 0;
        differences.push_back(differs(kDmxDefaultsFileName, dmxdefaults::kDefaultValue,
                                      quoted(text) + " -> " + std::to_string(device),
                                      static_cast<int>(channel) + 1));
    }
}

// Rules whose Enable reads as yes to a person (blanks around it, a small y) but not to the device,
// and types the checks accept that the device does not know.
void compareEnables(const Configuration& configuration, std::vector<Problem>& differences)
{
    std::set<int> sent;
    for (const SentRule& rule : configuration.sent)
        sent.insert(rule.row);
    const AccessTableKind kind = configuration.usedTable();
    const CellTable& table = configuration.tables.table(kind);
    const int enable = accessColumnOf(kind, access::kEnable);
    const int rules = accessRuleCount(table, kind);
    const char* section =
        kind == AccessTableKind::Read ? access::kReadSection : access::kWriteSection;
    // A type the checks take (blanks around it) but the device does not: it sends function 0.
    const int type = accessColumnOf(kind, access::kType);
    for (const SentRule& rule : configuration.sent)
        if (rule.record.FunctionCode == 0 && rule.row < table.rows() &&
            isKnownRuleType(kind, table.at(type, rule.row)))
            differences.push_back({.message = Msg::DeviceValueDiffers,
                                   .severity = Severity::Warning,
                                   .file = kModbusAccessFileName,
                                   .section = section,
                                   .row = rule.row,
                                   .attribute = access::kType,
                                   .value = quoted(table.at(type, rule.row)) + " -> function 0"});
    for (int row = 1; row <= rules; ++row) {
        const std::string& text = table.at(enable, row);
        if (!sent.contains(row) && equalsIgnoreCaseAscii(trimView(text), "Y"))
            differences.push_back({.message = Msg::NotSentToDevice,
                                   .severity = Severity::Warning,
                                   .file = kModbusAccessFileName,
                                   .section = section,
                                   .row = row,
                                   .attribute = access::kEnable,
                                   .value = quoted(text)});
    }
}

// Interprets the device's side with `interpret`; a BuildError it throws empties that side and
// is kept as the build problem. Then the differences between the two sides.
template <typename Interpret>
void interpretDeviceSide(const Interpret& interpret, const ParGenContent& content, bool parGenRead,
                         Configuration& configuration)
{
    try {
        interpret();
    } catch (const BuildError& error) {
        configuration.buildProblem = error.problem();
        configuration.settings = DeviceSettings{};
        configuration.dmxDefaults.fill(0);
        configuration.sent.clear();
        return;
    }
    compareParGen(content, configuration, configuration.differences);
    // Without the file the editor and the device each take their own defaults; the editor writes
    // its own at the first save.
    if (parGenRead)
        compareShownParameters(configuration, configuration.differences);
    compareDmxDefaults(configuration, configuration.differences);
    compareEnables(configuration, configuration.differences);
}

// A file that exists but cannot be read, or is not well-formed XML, leaves the device nothing.
void throwUnlessLoaded(const XmlLoad& load, const char* file)
{
    if (load.status == FileRead::Unreadable || load.status == FileRead::Malformed)
        throw BuildError(loadProblem(load, file));
}

// The rules of the access file's section that the DMX direction picks, from the file's own rows
// (as the device's loader reads them: a repeated attribute counts once, its first).
std::vector<CompiledRow> compileFileRules(const XmlLoad& load, const pugi::xml_document& document,
                                          const std::string& fileName, AccessTableKind used)
{
    // A file that is not there runs no rule; one that cannot be loaded leaves the device nothing.
    if (load.status == FileRead::Unreadable || load.status == FileRead::Malformed)
        throw BuildError(loadProblem(load, fileName));
    if (!load)
        return {};
    const pugi::xml_node root = documentRoot(document);
    if (!root)
        throw BuildError({.message = Msg::BuildNoRoot, .file = fileName});
    const char* sectionName =
        used == AccessTableKind::Read ? access::kReadSection : access::kWriteSection;
    const pugi::xml_node section = root.child(sectionName);
    if (!section)
        throw BuildError({.message = Msg::BuildNoSection, .file = fileName, .value = sectionName});
    std::vector<pugi::xml_node> rows;
    for (pugi::xml_node row = section.first_child(); row; row = row.next_sibling())
        rows.push_back(row);
    return compileRules(
        used, fileName, static_cast<int>(rows.size()),
        [&](int row) { return RuleAttributes::of(rows[static_cast<std::size_t>(row - 1)]); },
        UnfinishedRules::EndTheBuild);
}

} // namespace

RuleType ruleTypeOf(std::uint8_t functionCode)
{
    switch (functionCode) {
    case modbus::kReadCoils:
    case modbus::kWriteSingleCoil:
    case modbus::kWriteMultipleCoils:
        return RuleType::CoilStatus;
    case modbus::kReadDiscreteInputs:
        return RuleType::InputStatus;
    case modbus::kReadHoldingRegisters:
    case modbus::kWriteSingleRegister:
    case modbus::kWriteMultipleRegisters:
        return RuleType::HoldingRegister;
    case modbus::kReadInputRegisters:
        return RuleType::InputRegister;
    default:
        return RuleType::Unknown;
    }
}

bool SentRule::bits() const
{
    const RuleType kind = type();
    return kind == RuleType::CoilStatus || kind == RuleType::InputStatus;
}

Configuration configurationOf(const CommParameters& parameters, AccessTables tables,
                              const std::vector<DmxChannelRow>& dmx)
{
    Configuration configuration;
    configuration.parameters = parameters;
    configuration.tables = std::move(tables);
    configuration.dmx = dmx;
    const ParGenContent content = parGenContentOf(parameters);
    interpretDeviceSide(
        [&] {
            configuration.settings = interpretParGen(content);
            takeDmxDefaults(
                dmx.size(), [&](std::size_t row) { return dmx[row].defaultValue; }, configuration);
            const AccessTableKind used = configuration.usedTable();
            const CellTable& table = configuration.tables.table(used);
            takeRules(compileRules(
                          used, kModbusAccessFileName, accessRuleCount(table, used),
                          [&](int row) { return RuleAttributes::of(table, used, row); },
                          UnfinishedRules::LeaveOut),
                      configuration);
        },
        content, true, configuration);
    return configuration;
}

std::vector<SentRule> rulesOf(const CellTable& table, AccessTableKind kind)
{
    const int mnemonic = accessColumnOf(kind, access::kMnemonic);
    std::vector<SentRule> rules;
    for (CompiledRow& compiled : compileTableRules(table, kind))
        rules.push_back({.table = kind,
                         .row = compiled.row,
                         .record = compiled.record,
                         .mnemonic = table.at(mnemonic, compiled.row)});
    return rules;
}

SerialLine serialLineOf(const CommParameters& parameters)
{
    return interpretParGen(parGenContentOf(parameters)).line();
}

LoadedConfiguration loadConfiguration(const std::filesystem::path& folder)
{
    LoadedConfiguration loaded;
    Configuration& configuration = loaded.configuration;
    std::vector<Problem>& problems = loaded.problems;
    const ProjectFiles files = projectFilesIn(folder);
    const auto loadFailed = [&](const XmlLoad& load, const char* file) {
        if (load.status == FileRead::Unreadable || load.status == FileRead::Malformed)
            problems.push_back(loadProblem(load, file));
    };

    // Each file is read once, for the editors' side and the device's. The access file, the
    // largest by far, is read first, so that its gate runs beside the reading of the others.
    XmlFileBesideGate accessFile(files.modbusAccess);
    const ParGenRead parGen = readParGen(files.parGen);
    loadFailed(parGen.load, kParGenFileName);
    configuration.parameters = commParametersFrom(parGen.content);

    const DmxDefaultsContentRead dmx = readDmxDefaults(files.dmxDefaults, kDmxChannelSlots);
    loadFailed(dmx.load, kDmxDefaultsFileName);
    configuration.dmx = dmxChannelRowsOf(dmx.rows, dmxChannelCountOf(parGen.content));

    // The device runs the table its DMX direction picks; the parameter block's own settings
    // without the file.
    const DeviceSettings parGenSettings =
        parGen.load ? interpretParGen(parGen.content) : DeviceSettings{};
    pugi::xml_document accessDocument;
    const std::string accessName = pathToUtf8(files.modbusAccess.filename());
    AccessFileRead access;
    std::vector<CompiledRow> fileRules;
    std::exception_ptr rulesFailure;
    bool accessReadBefore = false;
    const XmlLoad accessLoad = accessFile.read(accessDocument, [&](const XmlLoad& load) {
        if (std::exchange(accessReadBefore, true))
            configuration.tables = blankAccessTables();
        access = readModbusAccessDocument(load, accessDocument, accessName, configuration.tables);
        rulesFailure = nullptr;
        try {
            fileRules = compileFileRules(load, accessDocument, accessName,
                                         parGenSettings.dmxOutput ? AccessTableKind::Read
                                                                  : AccessTableKind::Write);
        } catch (const BuildError&) {
            rulesFailure = std::current_exception();
        }
    });
    for (std::vector<Problem>* found : {&access.errors, &access.warnings})
        for (Problem& problem : *found)
            problems.push_back(std::move(problem));

    interpretDeviceSide(
        [&] {
            throwUnlessLoaded(parGen.load, kParGenFileName);
            if (parGen.load)
                configuration.settings = parGenSettings;
            throwUnlessLoaded(dmx.load, kDmxDefaultsFileName);
            takeDmxDefaults(
                dmx.rows.size(), [&](std::size_t row) { return dmx.rows[row].defaultValue; },
                configuration);
            if (rulesFailure)
                std::rethrow_exception(rulesFailure);
            takeRules(std::move(fileRules), configuration);
        },
        parGen.content, static_cast<bool>(parGen.load), configuration);
    return loaded;
}

} // namespace telvan
