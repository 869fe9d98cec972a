#include "exchange/CsvRecords.h"

#include "base/EncodingConversion.h"
#include "base/Text.h"

#include <csv.h>

#include <algorithm>
#include <memory>

namespace telvan {

namespace {

// The separator the header line uses: the one of ',' and ';' it holds more of outside quotes.
char detectSeparator(std::string_view text)
{
    int commas = 0;
    int semicolons = 0;
    bool inQuotes = false;
    for (char c : text) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == '\n' || c == '\r'))
            break;
        else if (!inQuotes && c == ',')
            ++commas;
        else if (!inQuotes && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

// Collects records from libcsv's callbacks, with the physical line each starts on. The text is
// fed one physical line at a time, so that `line` is the line being read.
struct Records
{
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;
    std::vector<std::string> current;
    int line = 1;
    int currentLine = 1;

    static void field(void* data, std::size_t size, void* self)
    {
        auto& records = *static_cast<Records*>(self);
        const std::string_view text(static_cast<const char*>(data), data ? size : 0);
        // A quoted field may run over several lines; it started that many lines back.
        if (records.current.empty())
            records.currentLine =
                records.line - static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        records.current.emplace_back(text);
    }
    static void record(int, void* self)
    {
        auto& records = *static_cast<Records*>(self);
        if (records.current.empty())
            records.currentLine = records.line;
        const std::size_t fields = records.current.size();
        records.rows.push_back(std::move(records.current));
        records.lines.push_back(records.currentLine);
        records.current.clear();
        records.current.reserve(fields); // the next record has as many, most likely
    }
};

// Feeds `text` to the parser line by line; false when it is not CSV.
bool parseLines(csv_parser& parser, std::string_view text, Records& records)
{
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (csv_parse(&parser, text.data() + start, next - start, Records::field, Records::record,
                      &records) != next - start)
            return false;
        start = next;
        if (end != std::string_view::npos)
            ++records.line;
    }
    return csv_fini(&parser, Records::field, Records::record, &records) == 0;
}

// UTF-16 shows as a byte-order mark, or as a zero byte beside every ASCII one.
bool looksLikeUtf16(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return true;
    const std::string_view head = bytes.substr(0, 64);
    const auto zeros = std::count(head.begin(), head.end(), '\0');
    return head.size() >= 4 && zeros * 3 >= static_cast<long>(head.size());
}

int neverSpace(unsigned char)
{
    return 0; // blanks around a value are part of it
}

} // namespace

CsvRecords readCsvRecords(std::string_view bytes)
{
    CsvRecords result;
    if (looksLikeUtf16(bytes)) {
        result.failure = Problem{.message = Msg::CsvUtf16};
        return result;
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::string converted;
    if (!isValidUtf8(bytes)) {
        converted = convertToUtf8(bytes, "WINDOWS-1252");
        bytes = converted;
    }
    result.separator = detectSeparator(bytes);

    csv_parser parser{};
    csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
    const std::unique_ptr<csv_parser, void (*)(csv_parser*)> owner(&parser, csv_free);
    csv_set_delim(&parser, static_cast<unsigned char>(result.separator));
    csv_set_space_func(&parser, neverSpace);
    Records records;
    if (!parseLines(parser, bytes, records)) {
        const int error = csv_error(&parser);
        result.failure = Problem{.message = error == CSV_EPARSE ? Msg::CsvBadQuote : Msg::CsvNotCsv,
                                 .value = std::to_string(records.line)};
        return result;
    }
    if (records.rows.empty()) {
        result.failure = Problem{.message = Msg::CsvNoHeader};
        return result;
    }
    result.rows = std::move(records.rows);
    result.lines = std::move(records.lines);
    return result;
}

std::vector<std::vector<std::string>> tabSeparatedRecords(std::string_view text)
{
    csv_parser parser{};
    csv_init(&parser, 0);
    const std::unique_ptr<csv_parser, void (*)(csv_parser*)> owner(&parser, csv_free);
    csv_set_delim(&parser, '\t');
    csv_set_space_func(&parser, neverSpace);
    Records records;
    csv_parse(&parser, text.data(), text.size(), Records::field, Records::record, &records);
    csv_fini(&parser, Records::field, Records::record, &records);
    return std::move(records.rows);
}

} // namespace telvan
