/*
 * Turns a configuration on disk into a commissioning report PDF, and a whole site into one PDF of
 * a cover page followed by each configuration's report. reportHtml builds the report as HTML from
 * the loaded configuration and its check, archive and evidence records, and setReport puts that
 * HTML into a QTextDocument together with the data-map image it refers to. ReportPdf paints one or
 * more such documents into an in-memory PDF, page by page with a footer, and then writes the bytes
 * to disk in one go. Its begin must succeed before draw, and write comes last. Its page counter is
 * shared across all draws, so a second document starts on a new page.
 */
#include "CommissioningReport.h"

#include "analysis/DataArea.h"
#include "analysis/ProjectCheck.h"
#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/ProductInfo.h"
#include "base/Text.h"
#include "files/AccessColumns.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"
#include "files/ModbusAccessNames.h"
#include "files/ParGenFile.h"
#include "image/DeviceImages.h"
#include "image/ImageInspector.h"
#include "model/Configuration.h"
#include "update/Evidence.h"
#include "update/UpdateArchive.h"

#include <QAbstractTextDocumentLayout>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>

namespace telvan {

namespace {

// Builds the FileCannotBeWritten problem for the target path. The same builder serves both a
// refused output path and a failed atomic write, with the reason text carried as the value.
Problem notWritten(const std::filesystem::path& pdf, std::string reason)
{
    return {
        .message = Msg::FileCannotBeWritten, .file = pathToUtf8(pdf), .value = std::move(reason)};
}

// Bytes per row of the data map; each row is labelled with the offset of its first byte.
constexpr int kMapBytesPerLine = 50;
// Pixel size of one byte's cell in the map; each of its 8 bits gets a strip about kMapCell/8 wide.
constexpr int kMapCell = 12;

// Every text from the configuration, files or request goes through this before entering the HTML,
// so characters such as < and & show as text and do not become markup.
QString esc(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

// Cells are pasted in as given, so callers escape any text cell themselves; header switches every
// cell to <th>.
QString row(std::initializer_list<QString> cells, bool header = false)
{
    QString html = "<tr>";
    for (const QString& cell : cells)
        html += (header ? "<th>" : "<td>") + cell + (header ? "</th>" : "</td>");
    return html + "</tr>";
}

// The settings as the device gets them (the parameter block), in the communication editor's words.
QString parametersTable(const Configuration& configuration)
{
    // Renders a four-byte address as dotted text through dottedAddress.
    const auto address = [&](const std::array<std::uint8_t, 4>& bytes) {
        return QString::fromStdString(dottedAddress(bytes));
    };
    const DeviceSettings& device = configuration.settings;
    const SerialLine line = configuration.settings.line();
    // A parity index past the item list shows "?" instead of reading past the array.
    const char* parity = line.parity < kParityItems.size() ? kParityItems[line.parity] : "?";
    QString html = "<table class='grid' width='100%' cellspacing='0'>";
    html +=
        row({"DMX", QString(kDmxDirectionItems[configuration.settings.dmxOutput ? 1 : 0]) + ", " +
                        QString::number(configuration.settings.dmxChannels()) + " channels" +
                        (configuration.parameters.dmxEndLineRes ? ", end-line resistor on" : "")});
    // rs232 selects item 0 of kSerialItems, and anything else selects item 1. Parity is lowercased
    // to read within the sentence.
    html += row({"Modbus master line", QString(kSerialItems[line.rs232 ? 0 : 1]) + ", " +
                                           QString::number(line.baudRate) + " baud, parity " +
                                           QString(parity).toLower() + ", " +
                                           (line.stopBits == 2 ? "2 stop bits" : "1 stop bit")});
    html += row({"Time-out / cyclic delay", QString::number(line.timeoutMs) + " ms / " +
                                                QString::number(line.cyclicDelayMs) + " ms"});
    const QString gateway = address(device.gateway);
    // A gateway of all 255s is reported as not used rather than as an address.
    html += row({"Ethernet", address(device.ip) + ", mask " + address(device.mask) + ", gateway " +
                                 (gateway == "255.255.255.255" ? QString("not used") : gateway)});
    return html + "</table>";
}

// Y/N text for an option bit, used in both the rule and the conversion tables.
QString flagText(bool set)
{
    return set ? "Y" : "N";
}

// The type a rule's function code stands for, in the table's own spelling; for a code no type
// gives, the cell as typed.
QString typeText(const SentRule& rule, const CellTable& table)
{
    // For a known type, the enum value indexes the ReadTypes item list, so the enum's order must
    // match that list's order. An Unknown type falls back to the escaped text of the rule's Type
    // cell.
    const RuleType type = rule.type();
    if (type == RuleType::Unknown)
        return esc(table.at(accessColumnOf(rule.table, access::kType), rule.row));
    return QString::fromStdString(columnItems(ItemList::ReadTypes)[static_cast<std::size_t>(type)]);
}

// The rules as the device gets them (their compiled records, each value one way however it was
// typed), with every column it gets: the table's own, then, for the rules that set them, the
// conversions and the topic.
QString rulesTable(const std::vector<SentRule>& rules, const CellTable& table)
{
    // An empty rule list gives a sentence instead of an empty table.
    if (rules.empty())
        return "<p>No enabled rule.</p>";
    // The whole table takes its column layout from the first rule, so every rule passed in must
    // come from the same table; both callers pass one table's rules.
    const bool write = rules.front().write();
    // The header row repeats on every page the table runs over. No cell breaks within a word or
    // a number: only the type and the mnemonic wrap, between their words.
    std::vector<const char*> headers = {"Row",    "Slave",      "Type",         "Address",
                                        "Points", "Poll<br>ms", "Max<br>errors"};
    // The two write-only columns come after column 2 (Type), so Type stays at index 2 and Mnemonic
    // stays last in both layouts.
    if (write)
        headers.insert(headers.end(), {"On<br>change", "On<br>CMD"});
    headers.insert(headers.end(), {"Position", "Bit", "Swap", "Swap<br>word", "Mnemonic"});
    QString html = "<table class='grid rules' width='100%' cellspacing='0'><thead><tr>";
    for (const char* name : headers)
        html += QString("<th class='nw'>%1</th>").arg(name);
    html += "</tr></thead>";
    QString conversions;
    for (const SentRule& rule : rules) {
        const RuleRecord& record = rule.record;
        // The cells are pushed in exactly the header order; adding a column means changing both
        // lists together.
        std::vector<QString> cells = {
            QString::number(rule.row),       QString::number(record.SlaveId),
            typeText(rule, table),           QString::number(record.Address),
            QString::number(record.NPoint),  QString::number(record.PollTime),
            QString::number(record.MaxError)};
        if (write) {
            cells.push_back(flagText(record.Options & options::kOnChange));
            cells.push_back(flagText(record.Options & options::kOnCommand));
        }
        cells.insert(cells.end(),
                     {QString::number(record.Position),
                      rule.bits() ? QString::number(record.StartBit) : QString(),
                      flagText(record.Options & options::kSwap),
                      flagText(record.Options & options::kSwapWord), esc(rule.mnemonic)});
        html += "<tr>";
        for (std::size_t column = 0; column < cells.size(); ++column) {
            // Only Type (index 2) and Mnemonic (the last cell) may wrap, and every other cell gets
            // the nowrap class. For example, a write table has 14 cells, so index 13 is the
            // mnemonic.
            const bool wraps = column == 2 || column + 1 == cells.size();
            html += (wraps ? "<td>" : "<td class='nw'>") + cells[column] + "</td>";
        }
        html += "</tr>";
        // A rule with no data format, operation or topic gets no row in the conversions table.
        if (record.DataFormat == 0 && record.OperationCode == 0 && record.TopicIndex == 0)
            continue;
        const bool floatConversion = record.DataFormat & dataformat::kFloatConversion;
        // Byte order only matters for float conversion, so the endian cell stays empty without it
        // and the little-endian flag decides otherwise.
        const QString endian = !floatConversion ? QString()
                               : record.DataFormat & dataformat::kLittleEndian
                                   ? access::kLittleEndian
                                   : access::kBigEndian;
        conversions +=
            row({QString::number(rule.row), flagText(floatConversion),
                 record.OperationCode == 0 || record.OperationCode >= access::kOperations.size()
                     ? QString()
                     : esc(std::string(access::kOperations[record.OperationCode])),
                 endian, flagText(record.DataFormat & dataformat::kSigned),
                 record.TopicIndex == 0 ? QString() : QString::number(record.TopicIndex)});
    }
    html += "</table>";
    // The second table appears only if at least one rule produced a conversion row.
    if (!conversions.isEmpty())
        html += "<p>Conversions the device makes, and topics:</p>"
                "<table class='grid' width='100%' cellspacing='0'>" +
                row({"Row", "Float conv.", "Operation", "Endian", "Signed", "Topic index"}, true) +
                conversions + "</table>";
    return html;
}

// Colour for any bit claimed by more than one rule, shared by the map and its legend.
constexpr QColor kMapOverlap(0xD0, 0x10, 0x10);

// A colour derived from the row number alone, so the same rule has the same colour in the map and
// in the legend.
QColor ruleColour(int row)
{
    return QColor::fromHsv(ruleHue(row), kRuleSaturation, kRuleValue);
}

// The data area of the table the device uses, a cell a byte, each rule in its own colour; the
// first byte of each line at the left, the byte within the line along the top.
QImage dataMap(const std::vector<RuleSpan>& spans)
{
    // Margins that hold the left offset labels and the top column labels.
    constexpr int kLeft = 40, kTop = 16;
    // Rounds up to whole lines: with 120 bytes, (120 + 49) / 50 = 3 lines, the last one partly
    // filled.
    const int lines = (kDataAreaBytes + kMapBytesPerLine - 1) / kMapBytesPerLine;
    // The extra pixel in each direction keeps the right and bottom cell borders inside the image.
    QImage image(kLeft + kMapBytesPerLine * kMapCell + 1, kTop + lines * kMapCell + 1,
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Left labels give each line's first byte offset: 0, 50, 100, and so on.
    for (int line = 0; line < lines; ++line)
        painter.drawText(QRect(0, kTop + line * kMapCell, kLeft - 4, kMapCell),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(line * kMapBytesPerLine));
    // Top labels every 10 bytes (+0 to +40), each in a box four cells wide.
    for (int column = 0; column < kMapBytesPerLine; column += 10)
        painter.drawText(QRect(kLeft + column * kMapCell, 0, 4 * kMapCell, kTop),
                         Qt::AlignLeft | Qt::AlignVCenter, "+" + QString::number(column));
    // Per-bit bookkeeping across the whole area: the last rule's row claiming a bit, and how many
    // rules claim it. An owner of 0 marks a bit that no rule claims.
    std::vector<int> owners(kDataAreaBytes * 8, 0), counts(kDataAreaBytes * 8, 0);
    for (const RuleSpan& span : spans)
        for (int bit = span.firstBit; bit < span.firstBit + span.bitCount; ++bit) {
            owners[static_cast<std::size_t>(bit)] = span.row;
            ++counts[static_cast<std::size_t>(bit)];
        }
    for (int byte = 0; byte < kDataAreaBytes; ++byte) {
        const QRect cell(kLeft + (byte % kMapBytesPerLine) * kMapCell,
                         kTop + (byte / kMapBytesPerLine) * kMapCell, kMapCell, kMapCell);
        for (int bit = 0; bit < 8; ++bit) {
            const std::size_t index = static_cast<std::size_t>(byte * 8 + bit);
            if (!owners[index])
                continue;
            // A bit claimed twice or more is drawn in the overlap colour, whatever its owner;
            // otherwise it takes its owner's colour.
            const QColor colour = counts[index] > 1 ? kMapOverlap : ruleColour(owners[index]);
            // The strips start at bit*12/8, which is 0, 1, 3, 4, 6, 7, 9 and 10 pixels. They are
            // 12/8 + 1 = 2 pixels wide, so neighbouring strips leave no white gap.
            painter.fillRect(
                QRect(cell.left() + bit * kMapCell / 8, cell.top(), kMapCell / 8 + 1, kMapCell),
                colour);
        }
        // The grid is drawn after the bit fills, so each cell's border stays visible on top of the
        // colour.
        painter.setPen(QColor(0xC8, 0xC8, 0xC0));
        painter.drawRect(cell);
    }
    return image;
}

// The key of the map: a colour swatch for each rule with its row, name and bytes, then the
// overlap and unused colours, and the rules that ask for bytes past the area's end.
QString mapLegend(const std::vector<RuleSpan>& spans, const CellTable& table, AccessTableKind kind)
{
    // A one-row legend entry: a coloured cell set through bgcolor, then its text.
    const auto swatch = [](const QColor& colour, const QString& text) {
        return "<tr><td width='18' bgcolor='" + colour.name() + "'>&nbsp;</td><td>" + text +
               "</td></tr>";
    };
    QString html = "<table class='grid' cellspacing='0'>";
    QString overflow;
    for (const RuleSpan& span : spans) {
        // The mnemonic is read from the used table at the span's row; an empty one leaves just the
        // row number.
        const std::string& name = table.at(accessColumnOf(kind, access::kMnemonic), span.row);
        html += swatch(ruleColour(span.row),
                       "Row " + QString::number(span.row) + (name.empty() ? "" : ": " + esc(name)) +
                           (span.firstByte() == span.lastByte() ? " (byte " : " (bytes ") +
                           esc(byteRangeText(span)) + ")");
        // Overflowing bits are rounded up to whole bytes, so 9 bits past the end reads as 2 bytes.
        // These warnings follow the legend table.
        if (span.overflowBits > 0)
            overflow += "<p style='color:#D01010'>Row " + QString::number(span.row) + " asks for " +
                        QString::number((span.overflowBits + 7) / 8) + " bytes past byte " +
                        QString::number(kDataAreaBytes - 1) + ", where the data area ends.</p>";
    }
    // The two fixed entries close the legend whatever the spans are.
    html += swatch(kMapOverlap, "filled by two rules") + swatch(Qt::white, "unused");
    return html + "</table>" + overflow;
}

// The report as rich text; the data map is the resource "datamap.png".
// One record of the bus: when, on which line, with which images, each rule's outcome (the
// failures first).
QString evidenceHtml(const Evidence& evidence, const std::string& bank1Sha256,
                     const std::string& bank2Sha256)
{
    // A probe and a bench run differ in the heading and in the last two column headers.
    const bool probe = evidence.kind == EvidenceKind::Probe;
    QString html = "<h3>" + QString(probe ? "Test on the bus" : "Bench run") + ", " +
                   esc(evidence.timeLocal) + "</h3>";
    // The summary is escaped first and its line breaks are turned into <br>, so the inserted tags
    // are not escaped.
    html += "<p>Line: " + esc(evidence.line) + "<br>" + esc(evidence.summary).replace("\n", "<br>");
    // The first-pass comparison appears only when both the measured and the model time are
    // present.
    if (evidence.passMeasuredMs && evidence.passModelMs)
        html += "<br>First pass: " + QString::number(*evidence.passMeasuredMs, 'f', 1) +
                " ms measured, " + QString::number(*evidence.passModelMs, 'f', 1) +
                " ms by the timing model";
    html += "</p>";
    // The evidence carries the digests of the images it was made with. Any difference from this
    // report's digests is flagged.
    if (evidence.bank1Sha256 != bank1Sha256 || evidence.bank2Sha256 != bank2Sha256)
        html += "<p><b>Made with other images than the ones described here.</b></p>";
    std::vector<const EvidenceRule*> rules;
    for (const EvidenceRule& rule : evidence.rules)
        rules.push_back(&rule);
    // The comparator puts failed rules before the others, and stable_sort keeps the recorded order
    // within each group.
    std::stable_sort(rules.begin(), rules.end(), [](const EvidenceRule* a, const EvidenceRule* b) {
        return a->failed && !b->failed;
    });
    html += "<table class='grid' width='100%' cellspacing='0'>" +
            row({"Table", "Row", "Mnemonic", "Slave", "Asked", "Outcome",
                 probe ? "Values" : "Counts", probe ? "Time (ms)" : "Mean (ms)"},
                true);
    for (const EvidenceRule* rule : rules) {
        // The values text is shown unless the rule has counts, which then replace it.
        QString counts = esc(rule->values);
        if (rule->counts)
            counts = QString("%1 requests, %2 answers, %3 time-outs, %4 exceptions")
                         .arg(rule->counts->requests)
                         .arg(rule->counts->answers)
                         .arg(rule->counts->timeouts)
                         .arg(rule->counts->exceptions);
        // Failed outcomes are set in bold so they stand out in the list.
        const QString outcome =
            rule->failed ? "<b>" + esc(rule->outcome) + "</b>" : esc(rule->outcome);
        html += row({rule->table == AccessTableKind::Read ? "Read" : "Write",
                     QString::number(rule->row), esc(rule->mnemonic), QString::number(rule->slave),
                     esc(rule->asked), outcome, counts,
                     rule->timeMs ? QString::number(*rule->timeMs, 'f', 1) : QString()});
    }
    return html + "</table>";
}

QString reportHtml(const ReportRequest& request, const LoadedConfiguration& loaded)
{
    // Everything below reads from this one loaded configuration, its check and its archive,
    // gathered once here.
    const Configuration& configuration = loaded.configuration;
    const AccessTables& tables = configuration.tables;
    const AccessTableKind used = configuration.usedTable();
    const ProjectCheck check = checkConfiguration(loaded);
    // The front entry of this archive list is the one reported as the last update.
    const std::vector<ArchiveEntry> history = listArchive(request.projectDir);

    // The nw class keeps its cells on one line. It repeats the grid border and padding so that
    // those cells still look like the rest of the grid.
    QString html = "<html><head><style>"
                   "body { font-family: 'DejaVu Sans'; font-size: 9pt; }"
                   "h1 { font-size: 16pt; } h2 { font-size: 12pt; margin-top: 14px; }"
                   "table.grid { border-collapse: collapse; width: 100%; }"
                   "table.grid td, table.grid th { border: 1px solid #999; padding: 2px 4px; }"
                   "th { background: #e6e6e6; } td { padding-right: 10px; }"
                   "table.rules { font-size: 8pt; } table.rules th { font-size: 7pt; }"
                   "table.grid td.nw, table.grid th.nw { border: 1px solid #999; "
                   "padding: 2px 4px; white-space: nowrap; }"
                   "</style></head><body>";
    html += "<h1>Commissioning report</h1><table>";
    html += row({"Configuration", "<b>" + esc(request.configurationName) + "</b>"});
    html += row({"Device", esc(std::string(kSoftwareCode)) + " \u2013 " +
                               esc(std::string(kSoftwareDescription))});
    html += row(
        {"Date", QLocale::system().toString(QDateTime::currentDateTime(), QLocale::LongFormat)});
    html += row({"Program", "Telvan_DMX " + esc(std::string(kPackageVersion))});
    QString lastUpdate = "none recorded";
    if (!history.empty()) {
        const ArchiveEntry& last = history.front();
        const std::optional<std::int64_t>& exit = last.manifest.updaterExitCode;
        // Decides the update result in order: a damaged record, then a missing exit code, then
        // exit code 0 as done, and any other code as failed with that code.
        const QString result =
            last.damaged() ? "record damaged"
            : !exit        ? "result not recorded"
            : *exit == 0   ? "done (updater exit code 0)"
                           : "<b>failed</b> (updater exit code " + QString::number(*exit) + ")";
        lastUpdate =
            esc(last.manifest.deviceAddress) + ", " + esc(last.manifest.timeLocal) + ": " + result;
    }
    html += row({"Last update", lastUpdate});
    html += "</table>";

    // Communication parameters appear only for a configuration that reports itself built.
    if (configuration.built())
        html += "<h2>Communication parameters</h2>" + parametersTable(configuration);
    // The table the device runs for its DMX direction first; the other only when it holds
    // rules, said to stay on the PC.
    const AccessTableKind other =
        used == AccessTableKind::Read ? AccessTableKind::Write : AccessTableKind::Read;
    const auto heading = [](AccessTableKind kind) {
        return QString(kind == AccessTableKind::Read ? "Modbus read rules" : "Modbus write rules");
    };
    html += "<h2>" + heading(used) + " (sent to the device)</h2>" +
            rulesTable(configuration.sent, tables.table(used));
    // The other table as the device would run it if its DMX direction picked that table.
    const std::vector<SentRule> otherRules = rulesOf(tables.table(other), other);
    if (!otherRules.empty())
        html += "<h2>" + heading(other) + ": not sent to the device in DMX " +
                (used == AccessTableKind::Read ? "output" : "input") + " mode</h2>" +
                rulesTable(otherRules, tables.table(other));

    html += "<h2>DMX defaults other than zero</h2>";
    // The device's byte decides; a text it reads otherwise is shown beside it.
    QString defaults;
    // The loop runs over the channel list. A channel beyond kDmxChannelSlots has no device byte,
    // counts as 0 and is skipped.
    for (std::size_t channel = 0; channel < configuration.dmx.size(); ++channel) {
        const std::uint8_t device =
            channel < kDmxChannelSlots ? configuration.dmxDefaults[channel] : 0;
        const std::string& text = configuration.dmx[channel].defaultValue;
        // A zero device byte is skipped even if the channel's text gives another value, since the
        // device's byte decides.
        if (device == 0)
            continue;
        const QString value = QString::number(device);
        // Channels are shown counting from 1. The file's text is added only when it does not parse
        // to the device byte; for example, a byte of 12 with text "0x0C" would show both if
        // parseInteger does not read it as 12.
        defaults +=
            row({QString::number(channel + 1),
                 parseInteger(text) == device ? value
                                              : value + " (the file says \"" + esc(text) + "\")",
                 esc(configuration.dmx[channel].mnemonic)});
    }
    html += defaults.isEmpty()
                ? QString("<p>All channels default to zero.</p>")
                : "<table class='grid' width='100%' cellspacing='0'>" +
                      row({"Channel", "Default", "Mnemonic"}, true) + defaults + "</table>";

    // The data area always starts a new page.
    html += QString("<h2 style='page-break-before: always'>Data area (%1 table)</h2>")
                .arg(used == AccessTableKind::Read ? "read" : "write");
    // The img source names the resource that setReport registers under "datamap.png"; the width of
    // 512 scales the map to fit the page.
    html += "<p><img src='datamap.png' width='512'></p>" +
            mapLegend(ruleSpans(configuration.sent), tables.table(used), used);

    // The load fraction is shown as a rounded percentage: 0.374 gives 37 %.
    html += "<h2>Bus timing</h2><p>One pass over the rules: " +
            esc(millisecondsText(check.timing.passAnsweredUs)) + " answered, " +
            esc(millisecondsText(check.timing.passUnansweredUs)) +
            " when no slave answers; bus load " +
            QString::number(std::lround(check.timing.busLoad * 100)) + " %.</p>";

    html += "<h2>Problems</h2>";
    if (check.problems.empty()) {
        html += "<p>None.</p>";
    } else {
        // As the editor lists them: errors first, an overlap once, the table by its heading.
        const std::vector<Problem> listed = listedProblems(check.problems);
        html += "<table class='grid' width='100%' cellspacing='0'>" +
                row({"Severity", "Where", "Row", "Problem"}, true);
        for (const Problem& problem : listed) {
            // Problems in the read or write section are located by that page's title, and any
            // other problem by its file.
            const std::string where =
                problem.section == access::kReadSection    ? builtInTexts()[Msg::AccessReadPage]
                : problem.section == access::kWriteSection ? builtInTexts()[Msg::AccessWritePage]
                                                           : problem.file;
            // severityName gives a non-terminated view, so the QString is built from its data and
            // its size.
            html += row({QString::fromUtf8(severityName(problem.severity).data(),
                                           static_cast<int>(severityName(problem.severity).size())),
                         esc(where), problem.row > 0 ? QString::number(problem.row) : QString(),
                         esc(describeForList(problem, builtInTexts()))});
        }
        html += "</table>";
    }

    // The images' digests, for this section and for the evidence made with other images.
    std::string bank1Sha256, bank2Sha256;
    html += "<h2>Device images</h2>";
    // Without built images there are no digests to show. The digests stay empty and the evidence
    // check below compares against them.
    if (const std::optional<Problem>& problem = configuration.buildProblem) {
        html +=
            "<p>The images cannot be built: " + esc(describe(*problem, builtInTexts())) + "</p>";
    } else {
        // The images are encoded again from the configuration, so their digests and checksum
        // describe exactly what this configuration would send.
        const DeviceImages images = encodeImages(configuration);
        bank1Sha256 = sha256Hex(std::span<const std::uint8_t>(images.bank1));
        bank2Sha256 = sha256Hex(std::span<const std::uint8_t>(images.bank2));
        html += "<table class='grid' width='100%' cellspacing='0'>";
        html += row({"Parameter block checksum",
                     QString::number(inspectBank1(images.bank1).storedChecksum)});
        html += row({"Rules", QString::number(configuration.sent.size())});
        html += row({"bank1.bin SHA-256", "<tt>" + esc(bank1Sha256) + "</tt>"});
        html += row({"bank2.bin SHA-256", "<tt>" + esc(bank2Sha256) + "</tt>"});
        html += "</table>";
    }

    // All shows every evidence entry that parsed and skips the rest. Otherwise only the newest
    // probe and the newest run appear, so at most two records.
    if (request.evidence != EvidenceShown::None) {
        const std::vector<EvidenceEntry> entries = listEvidence(request.projectDir);
        std::vector<Evidence> shown;
        if (request.evidence == EvidenceShown::All) {
            for (const EvidenceEntry& entry : entries)
                if (entry.evidence)
                    shown.push_back(*entry.evidence);
        } else {
            for (const EvidenceKind kind : {EvidenceKind::Probe, EvidenceKind::Run})
                if (std::optional<Evidence> newest = newestEvidence(entries, kind))
                    shown.push_back(std::move(*newest));
        }
        // The heading appears only when there is at least one record to show.
        if (!shown.empty()) {
            html += "<h2>Evidence of the bus</h2>";
            for (const Evidence& evidence : shown)
                html += evidenceHtml(evidence, bank1Sha256, bank2Sha256);
        }
    }

    // An underline to fill in by hand. Remarks get three of them when none were given.
    const QString blank = "<br>____________________________________________";
    html += "<h2>Technician and remarks</h2><table>";
    html += row({"Technician", request.technician.empty() ? blank : esc(request.technician)});
    html += row({"Remarks", request.remarks.empty() ? blank + blank + blank
                                                    : esc(request.remarks).replace("\n", "<br>")});
    html += row({"Signature", blank});
    html += "</table></body></html>";
    return html;
}

} // namespace

namespace {

// The site's cover: a table of every configuration, then the site's problems.
QString siteCoverHtml(const Site& site, const std::string& siteName)
{
    QString html = "<html><head><style>"
                   "body { font-family: 'DejaVu Sans'; font-size: 9pt; }"
                   "h1 { font-size: 16pt; } h2 { font-size: 12pt; margin-top: 14px; }"
                   "table.grid { border-collapse: collapse; width: 100%; }"
                   "table.grid td, table.grid th { border: 1px solid #999; padding: 2px 4px; }"
                   "</style></head><body>";
    html += "<h1>Site report \u2013 " + esc(siteName) + "</h1>";
    html += "<p>" + QString::number(site.entries.size()) + " configurations.</p>";
    // Headings on one line each, so that no word is broken; the updates are in each report.
    html += "<table class='grid' width='100%' style='font-size: 8pt'><tr style='white-space: "
            "nowrap'><th>Configuration</th><th>Address</th><th>DMX</th><th>Rules<br>read / "
            "write</th><th>Errors</th><th>Warnings</th><th>Images</th><th>Since<br>last sent</th>"
            "</tr>";
    for (const SiteEntry& entry : site.entries) {
        // No value means the configuration was never sent; true means it changed since then, and
        // false means it is as sent.
        const QString changed = !entry.changedSinceUpdate   ? "never sent"
                                : *entry.changedSinceUpdate ? "changed"
                                                            : "as sent";
        // Addresses and figures are never broken over two lines.
        html += "<tr><td>" + esc(entry.name) + "</td><td style='white-space: nowrap'>" +
                esc(entry.address) + "</td><td style='white-space: nowrap'>" +
                (entry.dmxOutput ? "output " : "input ") + QString::number(entry.channels) +
                "</td><td style='white-space: nowrap'>" + QString::number(entry.readRules) + " / " +
                QString::number(entry.writeRules) + "</td><td>" + QString::number(entry.errors) +
                "</td><td>" + QString::number(entry.warnings) + "</td><td>" +
                imagesStateName(entry.images) + "</td><td>" + changed + "</td></tr>";
    }
    html += "</table>";
    if (!site.problems.empty()) {
        html += "<h2>Problems of the site</h2><ul>";
        for (const SiteProblem& problem : site.problems)
            html += "<li>" + esc(siteProblemText(problem, " and ", builtInTexts())) + "</li>";
        html += "</ul>";
    }
    return html + "</body></html>";
}

// One report being written: the PDF made in memory, its documents drawn one after the other,
// each with its name and page numbers at the foot of its pages.
class ReportPdf
{
public:
    // writer_ takes buffer_'s address, so buffer_ must stay declared before writer_ to exist when
    // writer_ is built. The buffer is then opened for writing before anything is painted.
    explicit ReportPdf(const QString& title) : writer_(&buffer_)
    {
        buffer_.open(QIODevice::WriteOnly);
        // US-customary locales get Letter paper and all others get A4.
        const bool letter = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
        writer_.setPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
        writer_.setPageMargins(QMarginsF(18, 16, 18, 20), QPageLayout::Millimeter);
        // Rendering is at 300 dpi, so the text laid out at 96 dpi is drawn 300 / 96 = 3.125 times
        // larger.
        writer_.setResolution(300);
        writer_.setTitle(title);
        writer_.setCreator("Telvan_DMX " + QString::fromStdString(std::string(kPackageVersion)));
    }

    // Must succeed before any draw; the painter paints into the writer for the whole report.
    bool begin() { return painter_.begin(&writer_); }

    // Draws `document` from a new page; its pages are numbered on their own.
    void draw(QTextDocument& document, const QString& name)
    {
        // The viewport is in device pixels at the writer's resolution.
        const QRect page = painter_.viewport();
        // Text laid out at 96 dpi and drawn scaled to the writer's resolution.
        const double scale = writer_.resolution() / 96.0;
        // Converts the page to layout units and reserves 60 layout units of height for the footer.
        // At 3.125 scale that is 187.5 device pixels, of which the footer text uses the lowest
        // 125.
        const QSizeF pageInPoints(page.width() / scale, (page.height() - 60 * scale) / scale);
        document.setPageSize(pageInPoints);
        // The page count is taken only after the page size is set, because it depends on it.
        const int pages = document.pageCount();
        for (int index = 0; index < pages; ++index) {
            // pages_ spans all the documents drawn. The PDF's first page already exists, so a new
            // page is started before every later page, including the first page of each later
            // document.
            if (pages_++ > 0)
                writer_.newPage();
            painter_.save();
            painter_.scale(scale, scale);
            // Shifts the document up by whole pages so that page index lands at the top. The clip
            // then limits drawing to that page's slice.
            painter_.translate(0, -index * pageInPoints.height());
            const QRectF clip(0, index * pageInPoints.height(), pageInPoints.width(),
                              pageInPoints.height());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = clip;
            painter_.setClipRect(clip);
            document.documentLayout()->draw(&painter_, context);
            // Restored before the footer, so the footer is drawn in unscaled device pixels.
            painter_.restore();
            QFont footer("DejaVu Sans");
            footer.setPointSizeF(8);
            painter_.setFont(footer);
            // The page number always fits; a long name gives way in its middle.
            const QString pageText = QString(" \u2013 page %1 of %2")
                                         .arg(QString::number(index + 1), QString::number(pages));
            const QFontMetrics metrics = painter_.fontMetrics();
            // The name is shortened in its middle to fit the width left after the page text, so
            // the page number is never cut.
            const QString shown = metrics.elidedText(
                name, Qt::ElideMiddle, page.width() - metrics.horizontalAdvance(pageText));
            // The footer is centred in the bottom band, 40 layout units high, of the page.
            painter_.drawText(QRect(0, page.height() - static_cast<int>(40 * scale), page.width(),
                                    static_cast<int>(40 * scale)),
                              Qt::AlignCenter, shown + pageText);
        }
    }

    // Ends the PDF and writes it whole, or says why not.
    ReportWrite write(const std::filesystem::path& pdf)
    {
        // Ending the painter finishes the PDF. A failed end or an empty buffer means no PDF was
        // made, and nothing is written to disk.
        if (!painter_.end() || buffer_.data().isEmpty())
            return {false, pages_, Problem{.message = Msg::PdfNotMade, .file = pathToUtf8(pdf)}};
        // The whole buffer goes to disk in one atomic write. On failure the reason from
        // writeFileAtomically is carried in the problem.
        if (const SaveResult saved = writeFileAtomically(
                pdf, std::string_view(buffer_.data().constData(),
                                      static_cast<std::size_t>(buffer_.data().size())));
            !saved)
            return {false, pages_, notWritten(pdf, saved.failure)};
        // On success the page count covers every document drawn into this PDF.
        return {true, pages_, {}};
    }

private:
    QBuffer buffer_;
    QPdfWriter writer_;
    QPainter painter_;
    // Counts pages across every draw call and is returned by write.
    int pages_ = 0;
};

// The report of one configuration, with its data map.
void setReport(QTextDocument& document, const ReportRequest& request)
{
    // The configuration is loaded fresh from the project folder each time a report is set up.
    const LoadedConfiguration loaded = loadConfiguration(request.projectDir);
    // The map is registered under the same name that the HTML's img tag uses.
    document.addResource(QTextDocument::ImageResource, QUrl("datamap.png"),
                         dataMap(ruleSpans(loaded.configuration.sent)));
    document.setHtml(reportHtml(request, loaded));
}

} // namespace

// A refused output path returns at once, before any configuration is loaded or PDF is started,
// with zero pages.
ReportWrite writeCommissioningReport(const ReportRequest& request, const std::filesystem::path& pdf)
{
    if (const std::string refused = notAnOutputFile(pdf); !refused.empty())
        return {false, 0, notWritten(pdf, refused)};
    // Made in memory and written whole: a full disk never leaves a cut or empty report behind.
    ReportPdf report("Commissioning report - " + QString::fromStdString(request.configurationName));
    // The report document is filled before the painter starts; if begin fails, nothing has been
    // written.
    QTextDocument document;
    setReport(document, request);
    if (!report.begin())
        return {false, 0, Problem{.message = Msg::PdfNotMade, .file = pathToUtf8(pdf)}};
    // A single document, so its page numbers are also the PDF's page numbers.
    report.draw(document, QString::fromStdString(request.configurationName));
    return report.write(pdf);
}

ReportWrite
writeSiteReport(const Site& site, const std::string& siteName, const std::filesystem::path& pdf,
                const std::function<void(std::size_t done, std::size_t total)>& progress)
{
    // The path check comes first here too, so a refused path costs no work.
    if (const std::string refused = notAnOutputFile(pdf); !refused.empty())
        return {false, 0, notWritten(pdf, refused)};
    ReportPdf report("Site report - " + QString::fromStdString(siteName));
    if (!report.begin())
        return {false, 0, Problem{.message = Msg::PdfNotMade, .file = pathToUtf8(pdf)}};
    // The cover is drawn first and numbered on its own; each configuration that follows restarts
    // its own page numbering.
    QTextDocument cover;
    cover.setHtml(siteCoverHtml(site, siteName));
    report.draw(cover, QString::fromStdString(siteName));
    for (std::size_t index = 0; index < site.entries.size(); ++index) {
        const SiteEntry& entry = site.entries[index];
        QTextDocument document;
        // Only the folder and the name are set, so every other request field keeps its default for
        // each configuration's report.
        setReport(document, {.projectDir = entry.folder, .configurationName = entry.name});
        report.draw(document, QString::fromStdString(entry.name));
        // Progress is reported after each configuration is drawn, counting from 1 to the number of
        // entries; the cover is not counted.
        if (progress)
            progress(index + 1, site.entries.size());
    }
    // One write for the whole site, so a failure leaves no partial site report.
    return report.write(pdf);
}

} // namespace telvan
