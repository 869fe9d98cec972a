/*
 * Simulates Modbus slaves that serve only the points the configuration's rules read or write.
 * fromConfiguration gathers each usable probe rule's range per slave and table, merges the ranges
 * into sorted, disjoint Blocks and fills them from the ValueSource; setValuesFromCsv and tick
 * change those values later. answer handles one PDU against the blocks: it reads, writes, raises
 * exceptions and applies the silent and exception faults in faults_, and fills a ServedRequest as
 * it goes. answerTcp and answerRtu cut frames from a receive buffer, pass them to answer, queue
 * the replies and erase the bytes they used. Every point access goes through blockFor.
 */
#include "bus/SimulatedSlaves.h"

#include "base/BigEndian.h"
#include "base/Text.h"
#include "bus/ModbusFrames.h"
#include "bus/ProbeRules.h"
#include "exchange/CsvRecords.h"
#include "model/RuleRecord.h"

#include <algorithm>

namespace telvan {

namespace {

using namespace telvan::modbus;

// Standard Modbus exception codes: illegal function, illegal data address and illegal data value.
// kPoints is the size of one table's address space, 0 to 65535.
constexpr int kIllegalFunction = 1;
constexpr int kIllegalAddress = 2;
constexpr int kIllegalValue = 3;
constexpr int kPoints = 65536;

// Functions not listed here return nothing, and answer reports them as illegal function. Report
// Server ID has no table and is handled before this is called.
std::optional<PointTable> tableOfFunction(std::uint8_t function)
{
    switch (function) {
    case kReadCoils:
    case kWriteSingleCoil:
    case kWriteMultipleCoils:
        return PointTable::Coils;
    case kReadDiscreteInputs:
        return PointTable::DiscreteInputs;
    case kReadHoldingRegisters:
    case kWriteSingleRegister:
    case kWriteMultipleRegisters:
        return PointTable::HoldingRegisters;
    case kReadInputRegisters:
        return PointTable::InputRegisters;
    default:
        return std::nullopt;
    }
}

// Tables that hold bits store 0 or 1 in each 16-bit slot.
bool bitTable(PointTable table)
{
    return table == PointTable::Coils || table == PointTable::DiscreteInputs;
}

// The comparison is case-insensitive and ignores surrounding space. It accepts the four long names
// that the refusal message lists, plus shorter forms such as "coil" and "holding".
std::optional<PointTable> tableOfText(std::string_view text)
{
    const std::string upper = toUpperAscii(trimView(text));
    if (upper == "COIL STATUS" || upper == "COIL" || upper == "COILS")
        return PointTable::Coils;
    if (upper == "INPUT STATUS" || upper == "DISCRETE" || upper == "DISCRETE INPUT" ||
        upper == "DISCRETE INPUTS")
        return PointTable::DiscreteInputs;
    if (upper == "HOLDING REGISTER" || upper == "HOLDING" || upper == "HOLDING REGISTERS")
        return PointTable::HoldingRegisters;
    if (upper == "INPUT REGISTER" || upper == "INPUT" || upper == "INPUT REGISTERS")
        return PointTable::InputRegisters;
    return std::nullopt;
}

} // namespace

const char* pointTableName(PointTable table)
{
    switch (table) {
    case PointTable::Coils:
        return "coils";
    case PointTable::DiscreteInputs:
        return "discrete inputs";
    case PointTable::HoldingRegisters:
        return "holding registers";
    case PointTable::InputRegisters:
        return "input registers";
    }
    return "";
}

// Expects sorted IDs. A run of three or more prints as "first-last", while a run of two prints as
// two IDs: {1, 2, 3, 7, 8} gives "1-3, 7, 8".
std::string slaveIdsText(const std::vector<int>& ids)
{
    std::string text;
    for (std::size_t first = 0; first < ids.size();) {
        std::size_t last = first;
        while (last + 1 < ids.size() && ids[last + 1] == ids[last] + 1)
            ++last;
        text += (text.empty() ? "" : ", ") + std::to_string(ids[first]);
        if (last > first)
            text += (last == first + 1 ? ", " : "-") + std::to_string(ids[last]);
        first = last + 1;
    }
    return text;
}

// "fixed:N" is accepted only for N from 0 to 65535; any other text returns nothing.
std::optional<ValueSource> valueSourceOf(std::string_view text)
{
    text = trimView(text);
    if (text == "zero")
        return ValueSource{ValueSource::Kind::Zero, 0};
    if (text == "counter")
        return ValueSource{ValueSource::Kind::Counter, 0};
    if (text == "random")
        return ValueSource{ValueSource::Kind::Random, 0};
    if (text.starts_with("fixed:")) {
        const std::optional<std::int32_t> value = parseInteger(text.substr(6));
        if (value && *value >= 0 && *value <= 0xFFFF)
            return ValueSource{ValueSource::Kind::Fixed, static_cast<std::uint16_t>(*value)};
    }
    return std::nullopt;
}

SimulatedSlaves SimulatedSlaves::fromConfiguration(const Configuration& configuration,
                                                   ValueSource values)
{
    SimulatedSlaves slaves;
    slaves.source_ = values;
    // Each slave's ranges by table, merged where they overlap or touch.
    std::array<std::array<std::vector<std::pair<int, int>>, 4>, 256> wanted{};
    for (const AccessTableKind kind : {AccessTableKind::Read, AccessTableKind::Write})
        for (const ProbeRule& rule : probeRules(configuration.tables.table(kind), kind)) {
            const std::optional<PointTable> table = tableOfFunction(rule.function);
            // A rule is skipped if it is invalid, has an unknown function, a slave outside 0 to
            // 255, no points, or a range past the last address; address 65530 with count 10 ends
            // at 65540 and is dropped. Only rules that pass mark their slave in named_.
            if (!rule.valid || !table || rule.slave < 0 || rule.slave > 255 || rule.count < 1 ||
                rule.address < 0 || rule.address + rule.count > kPoints)
                continue;
            slaves.named_[static_cast<std::size_t>(rule.slave)] = true;
            wanted[static_cast<std::size_t>(rule.slave)][static_cast<std::size_t>(*table)]
                .emplace_back(rule.address, rule.address + rule.count);
        }
    for (std::size_t slave = 0; slave < wanted.size(); ++slave)
        for (std::size_t table = 0; table < 4; ++table) {
            std::vector<std::pair<int, int>>& ranges = wanted[slave][table];
            // Sorting by start lets a single pass merge the ranges.
            std::sort(ranges.begin(), ranges.end());
            std::vector<Block>& blocks = slaves.slaves_[slave][table];
            for (const auto& [first, end] : ranges) {
                // A range that starts at or before the current block's end joins that block.
                // [10,20) then [20,25) become one block at 10 with 15 values; [10,20) then [12,15)
                // keep 10 values because resize takes the larger size. This keeps the blocks
                // disjoint and sorted, which blockFor relies on.
                if (!blocks.empty() &&
                    first <= blocks.back().first + static_cast<int>(blocks.back().values.size())) {
                    Block& last = blocks.back();
                    last.values.resize(static_cast<std::size_t>(
                        std::max(end - last.first, static_cast<int>(last.values.size()))));
                } else {
                    // New blocks are zero-filled, which is the starting value for the Zero and
                    // Counter sources.
                    blocks.push_back(
                        {first, std::vector<std::uint16_t>(static_cast<std::size_t>(end - first))});
                }
            }
        }
    // Fixed fills registers with the number itself and bits with 1 if it is non-zero. Random draws
    // 16 bits for a register and one bit for a coil or input.
    if (values.kind == ValueSource::Kind::Fixed || values.kind == ValueSource::Kind::Random) {
        for (Tables& tables : slaves.slaves_)
            for (std::size_t table = 0; table < 4; ++table)
                for (Block& block : tables[table])
                    for (std::uint16_t& value : block.values)
                        value = values.kind == ValueSource::Kind::Fixed
                                    ? (bitTable(static_cast<PointTable>(table)) ? values.fixed != 0
                                                                                : values.fixed)
                                    : static_cast<std::uint16_t>(
                                          bitTable(static_cast<PointTable>(table))
                                              ? slaves.random_() & 1
                                              : slaves.random_() & 0xFFFF);
    }
    return slaves;
}

std::vector<int> SimulatedSlaves::slaveIds() const
{
    std::vector<int> ids;
    // Ascending IDs of slaves named by at least one usable rule.
    for (int slave = 0; slave < 256; ++slave)
        if (named_[static_cast<std::size_t>(slave)])
            ids.push_back(slave);
    return ids;
}

std::vector<ServedRange> SimulatedSlaves::ranges() const
{
    // One entry per block, ordered by slave, then table, then starting address.
    std::vector<ServedRange> ranges;
    for (int slave = 0; slave < 256; ++slave)
        for (std::size_t table = 0; table < 4; ++table)
            for (const Block& block : slaves_[static_cast<std::size_t>(slave)][table])
                ranges.push_back({slave, static_cast<PointTable>(table), block.first,
                                  static_cast<int>(block.values.size())});
    return ranges;
}

SimulatedSlaves::ValuesRead SimulatedSlaves::setValuesFromCsv(std::string_view bytes)
{
    ValuesRead read;
    const CsvRecords records = readCsvRecords(bytes);
    // When the CSV cannot be parsed, only `failure` is set and no value changes.
    if (records.failure) {
        read.failure = describe(*records.failure, builtInTexts());
        return read;
    }
    // A file without a header line starts with a row whose slave, address and value are numbers
    // and whose type is one the slaves know.
    const auto isDataRow = [](const std::vector<std::string>& fields) {
        return fields.size() >= 4 && parseInteger(trimView(fields[0])) && tableOfText(fields[1]) &&
               parseInteger(trimView(fields[2])) && parseInteger(trimView(fields[3]));
    };
    // A first row that parses as data is kept; anything else in the first row is taken as a header
    // and skipped. An empty file gives first = 1, so the loop does not run.
    const std::size_t first = !records.rows.empty() && isDataRow(records.rows[0]) ? 0 : 1;
    for (std::size_t record = first; record < records.rows.size(); ++record) {
        const std::vector<std::string>& fields = records.rows[record];
        const std::string line = "line " + std::to_string(records.lines[record]) + ": ";
        // Blank lines are skipped without a refusal.
        if (fields.size() == 1 && trimView(fields[0]).empty())
            continue;
        if (fields.size() < 4) {
            read.refused.push_back(line + "a row holds slave, type, address and value");
            continue;
        }
        const std::optional<std::int32_t> slave = parseInteger(trimView(fields[0]));
        const std::optional<PointTable> table = tableOfText(fields[1]);
        const std::optional<std::int32_t> address = parseInteger(trimView(fields[2]));
        const std::optional<std::int32_t> value = parseInteger(trimView(fields[3]));
        // The refusal names the first field that fails, checked in the order slave, type, address,
        // value.
        if (!slave || !table || !address || !value) {
            read.refused.push_back(line + (!slave     ? "the slave is not a number"
                                           : !table   ? "the type is not one of Coil Status, "
                                                        "Input Status, Holding Register, Input "
                                                        "Register"
                                           : !address ? "the address is not a number"
                                                      : "the value is not a number"));
            continue;
        }
        const bool bits = bitTable(*table);
        if (*value < 0 || *value > (bits ? 1 : 0xFFFF)) {
            read.refused.push_back(line + "the value is outside 0 to " + (bits ? "1" : "65535"));
            continue;
        }
        // Only points that some rule covers can be set; the file never creates points. A later row
        // for the same point overwrites an earlier one.
        Block* block = blockFor(*slave, *table, *address, 1);
        if (!block) {
            read.refused.push_back(line + "no rule reads or writes " + pointTableName(*table) +
                                   " " + std::to_string(*address) + " of slave " +
                                   std::to_string(*slave));
            continue;
        }
        block->values[static_cast<std::size_t>(*address - block->first)] =
            static_cast<std::uint16_t>(*value);
    }
    return read;
}

void SimulatedSlaves::tick()
{
    // Zero and Fixed values stay as they are. Counter continues from the current values, including
    // any loaded from a file.
    if (source_.kind != ValueSource::Kind::Counter && source_.kind != ValueSource::Kind::Random)
        return;
    for (Tables& tables : slaves_)
        for (std::size_t table = 0; table < 4; ++table) {
            const bool bits = bitTable(static_cast<PointTable>(table));
            for (Block& block : tables[table])
                for (std::uint16_t& value : block.values) {
                    if (source_.kind == ValueSource::Kind::Counter)
                        value = bits ? value ^ 1 : static_cast<std::uint16_t>(value + 1);
                    else
                        value =
                            static_cast<std::uint16_t>(bits ? random_() & 1 : random_() & 0xFFFF);
                }
        }
}

const SimulatedSlaves::Block* SimulatedSlaves::blockFor(int slave, PointTable table, int address,
                                                        int count) const
{
    // Any int may come from a values file: the range is checked before it is summed.
    if (slave < 0 || slave > 255 || address < 0 || count < 1 || address > kPoints - count)
        return nullptr;
    const std::vector<Block>& blocks =
        slaves_[static_cast<std::size_t>(slave)][static_cast<std::size_t>(table)];
    // The last block that begins at or before the address.
    auto after = std::upper_bound(blocks.begin(), blocks.end(), address,
                                  [](int at, const Block& block) { return at < block.first; });
    if (after == blocks.begin())
        return nullptr;
    const Block& block = *std::prev(after);
    return address + count <= block.first + static_cast<int>(block.values.size()) ? &block
                                                                                  : nullptr;
}

SimulatedSlaves::Block* SimulatedSlaves::blockFor(int slave, PointTable table, int address,
                                                  int count)
{
    // Reuses the const lookup and hands back a mutable pointer into slaves_.
    return const_cast<Block*>(std::as_const(*this).blockFor(slave, table, address, count));
}

std::optional<std::uint16_t> SimulatedSlaves::value(int slave, PointTable table, int address) const
{
    // Returns nothing for any point that no block covers.
    const Block* block = blockFor(slave, table, address, 1);
    if (!block)
        return std::nullopt;
    return block->values[static_cast<std::size_t>(address - block->first)];
}

std::vector<std::uint8_t> SimulatedSlaves::exception(std::uint8_t function, int code,
                                                     ServedRequest& served)
{
    // The exception reply is the function code with the exception bit set, followed by the code;
    // `served` records the code.
    served.exception = code;
    return {static_cast<std::uint8_t>(function | modbusframe::kExceptionBit),
            static_cast<std::uint8_t>(code)};
}

std::optional<std::vector<std::uint8_t>>
SimulatedSlaves::answer(std::uint8_t unit, std::span<const std::uint8_t> pdu, ServedRequest& served)
{
    // `served` is reset so it holds only this request's fields. The address is taken as early as
    // the PDU allows, so unanswered requests record it too.
    served = {};
    served.slave = unit;
    if (pdu.empty())
        return std::nullopt;
    served.function = pdu[0];
    if (pdu.size() >= 3)
        served.address = u16BigEndianAt(pdu, 1);
    // An unknown or silenced slave gets no reply, and `unanswered` says which case applied.
    if (!serves(unit) || faults_.silent.contains(unit)) {
        served.unanswered = serves(unit) ? ServedRequest::Unanswered::SilentSlave
                                         : ServedRequest::Unanswered::UnknownSlave;
        return std::nullopt;
    }
    const std::uint8_t function = pdu[0];
    served.function = function;
    // A configured exception for this unit answers every function with that code, Report Server ID
    // included.
    if (const auto fault = faults_.exceptions.find(unit); fault != faults_.exceptions.end())
        return exception(function, fault->second, served);
    if (function == modbusframe::kReportServerId) {
        const std::string name = "Telvan simulated slave " + std::to_string(unit);
        // The byte count covers the name plus the run indicator byte; for unit 3 the name has 24
        // characters, so the count is 25.
        std::vector<std::uint8_t> reply{function, static_cast<std::uint8_t>(name.size() + 1)};
        reply.insert(reply.end(), name.begin(), name.end());
        reply.push_back(0xFF); // running
        return reply;
    }
    const std::optional<PointTable> table = tableOfFunction(function);
    if (!table)
        return exception(function, kIllegalFunction, served);
    // Every function that remains needs an address and a count or value, which is 5 bytes
    // including the function code.
    if (pdu.size() < 5)
        return exception(function, kIllegalValue, served);
    const int address = u16BigEndianAt(pdu, 1);
    served.address = address;
    const bool bits = bitTable(*table);
    std::vector<std::uint8_t> reply{function};

    // The value sits at bytes 3 and 4. A single coil accepts only 0xFF00 (stored as 1) or 0x0000
    // (stored as 0). The reply echoes the first five bytes of the request.
    if (function == kWriteSingleCoil || function == kWriteSingleRegister) {
        const std::uint16_t value = u16BigEndianAt(pdu, 3);
        served.count = 1;
        if (function == kWriteSingleCoil && value != 0xFF00 && value != 0x0000)
            return exception(function, kIllegalValue, served);
        Block* block = blockFor(unit, *table, address, 1);
        if (!block)
            return exception(function, kIllegalAddress, served);
        const std::uint16_t stored = function == kWriteSingleCoil ? (value ? 1 : 0) : value;
        block->values[static_cast<std::size_t>(address - block->first)] = stored;
        served.written = {stored};
        reply.assign(pdu.begin(), pdu.begin() + 5);
        return reply;
    }

    const int count = u16BigEndianAt(pdu, 3);
    served.count = count;
    if (function == kWriteMultipleCoils || function == kWriteMultipleRegisters) {
        // The limits are 0x7B0 (1968) coils or 0x7B (123) registers. The byte count must match the
        // packed size and the PDU must end exactly after the data; 10 coils need 2 bytes and a PDU
        // of 8 bytes.
        const int limit = bits ? 0x7B0 : 0x7B;
        const std::size_t bytes =
            bits ? (static_cast<std::size_t>(count) + 7) / 8 : 2 * static_cast<std::size_t>(count);
        if (count < 1 || count > limit || pdu.size() < 6 || pdu[5] != bytes ||
            pdu.size() != 6 + bytes)
            return exception(function, kIllegalValue, served);
        Block* block = blockFor(unit, *table, address, count);
        if (!block)
            return exception(function, kIllegalAddress, served);
        // Coils are unpacked least significant bit first: point `index` is bit index % 8 of data
        // byte index / 8. Registers are read big-endian from byte 6 on.
        for (int index = 0; index < count; ++index) {
            const std::uint16_t value =
                bits ? static_cast<std::uint16_t>(
                           (pdu[6 + static_cast<std::size_t>(index) / 8] >> (index % 8)) & 1)
                     : u16BigEndianAt(pdu, 6 + 2 * static_cast<std::size_t>(index));
            block->values[static_cast<std::size_t>(address - block->first + index)] = value;
            served.written.push_back(value);
        }
        // The reply echoes the function, address and count.
        reply.assign(pdu.begin(), pdu.begin() + 5);
        return reply;
    }

    // Reads allow at most 2000 bits or 125 registers, and the request must be exactly 5 bytes
    // long.
    const int limit = bits ? 2000 : 125;
    if (count < 1 || count > limit || pdu.size() != 5)
        return exception(function, kIllegalValue, served);
    const Block* block = blockFor(unit, *table, address, count);
    if (!block)
        return exception(function, kIllegalAddress, served);
    const std::uint16_t* values =
        block->values.data() + static_cast<std::ptrdiff_t>(address - block->first);
    if (bits) {
        // Bits are packed least significant bit first; for 10 coils that is 2 bytes, and coil 9
        // becomes bit 1 of the second byte.
        std::vector<std::uint8_t> packed((static_cast<std::size_t>(count) + 7) / 8, 0);
        for (int index = 0; index < count; ++index)
            if (values[index])
                packed[static_cast<std::size_t>(index) / 8] |=
                    static_cast<std::uint8_t>(1u << (index % 8));
        reply.push_back(static_cast<std::uint8_t>(packed.size()));
        reply.insert(reply.end(), packed.begin(), packed.end());
    } else {
        // The byte count is 2 * count, at most 250, so it fits in one byte.
        reply.push_back(static_cast<std::uint8_t>(2 * count));
        for (int index = 0; index < count; ++index)
            appendU16BigEndian(reply, values[index]);
    }
    return reply;
}

// Returns false when the bytes at the current position cannot be a Modbus TCP header. Frames
// before them are already answered and erased, and the offending bytes stay in the buffer.
bool SimulatedSlaves::answerTcp(
    std::vector<std::uint8_t>& received,
    std::vector<std::pair<std::vector<std::uint8_t>, ServedRequest>>& replies)
{
    std::size_t used = 0;
    bool modbus = true;
    // The MBAP header's length counts the unit and the PDU.
    while (received.size() - used >= modbusframe::kTcpHeaderBytes) {
        const std::uint8_t* frame = received.data() + used;
        const std::size_t length = static_cast<std::size_t>((frame[4] << 8) | frame[5]);
        // Bytes 2 and 3 are the protocol ID and must be 0. Bytes 4 and 5 give a length that must
        // cover at least the unit and a function code.
        if (length < 2 || length > 254 || frame[2] != 0 || frame[3] != 0) {
            modbus = false;
            break;
        }
        // An incomplete frame is left in the buffer for the next call. The 6 header bytes come
        // before the span that the length covers.
        if (received.size() - used < 6 + length)
            break;
        const auto transaction = static_cast<std::uint16_t>((frame[0] << 8) | frame[1]);
        ServedRequest served;
        // The unit is at byte 6, and the PDU is the length minus the unit byte. Refused slaves
        // queue an empty reply so the caller can still log them.
        if (const auto reply = answer(frame[6], {frame + 7, length - 1}, served))
            replies.emplace_back(modbusframe::tcpFrame(transaction, frame[6], *reply), served);
        else if (served.unanswered != ServedRequest::Unanswered::No)
            replies.emplace_back(std::vector<std::uint8_t>(), served);
        used += 6 + length;
    }
    // Only whole frames that were handled are removed.
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(used));
    return modbus;
}

// `silence` means the line has gone quiet. For units in `badCrc`, replies are sent with a
// corrupted CRC.
void SimulatedSlaves::answerRtu(
    std::vector<std::uint8_t>& received, bool silence, const std::set<int>& badCrc,
    std::vector<std::pair<std::vector<std::uint8_t>, ServedRequest>>& replies)
{
    const auto handle = [&](std::span<const std::uint8_t> frame) {
        // A frame needs at least the unit, the function and two CRC bytes. The CRC is read low
        // byte first, and frames that fail it are dropped without a record.
        if (frame.size() < 4)
            return;
        const auto crc =
            static_cast<std::uint16_t>(frame[frame.size() - 2] | (frame[frame.size() - 1] << 8));
        if (modbusframe::crc16(frame.first(frame.size() - 2)) != crc)
            return;
        const std::uint8_t unit = frame[0];
        ServedRequest served;
        // The PDU is what lies between the unit byte and the CRC.
        const auto reply = answer(unit, frame.subspan(1, frame.size() - 3), served);
        if (!reply) {
            if (served.unanswered != ServedRequest::Unanswered::No)
                replies.emplace_back(std::vector<std::uint8_t>(), served);
            return;
        }
        std::vector<std::uint8_t> out = modbusframe::rtuFrame(unit, *reply);
        // Flipping the last CRC byte makes the reply fail the master's check while the data stays
        // intact.
        if (badCrc.contains(unit))
            out.back() ^= 0xFF;
        replies.emplace_back(std::move(out), served);
    };
    std::size_t used = 0;
    for (;;) {
        const std::span<const std::uint8_t> rest(received.data() + used, received.size() - used);
        const std::size_t length = modbusframe::rtuRequestLength(rest);
        const bool tooLong = length != modbusframe::kUnknownLength && length > kRtuLongestFrame;
        // A length that is known, no longer than kRtuLongestFrame and already fully received is
        // cut off, handled, and the scan continues after it.
        if (length > 0 && !tooLong && length <= rest.size()) {
            handle(rest.first(length));
            used += length;
            continue;
        }
        // Longer than any frame without one cut from it: its first byte starts none.
        if (tooLong || rest.size() > kRtuLongestFrame) {
            // Dropping one byte restarts the search at the next byte, so garbage before a frame is
            // skipped one byte at a time.
            ++used;
            continue;
        }
        // Otherwise the rest may still become a frame, so it waits in the buffer.
        break;
    }
    // Handled and skipped bytes are removed together.
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(used));
    // A frame whose length no function tells, or a piece of one, ends with the silence.
    if (silence && !received.empty()) {
        if (modbusframe::rtuRequestLength(received) == modbusframe::kUnknownLength)
            handle(received);
        received.clear();
    }
}

} // namespace telvan
