/*
 * Converts a RuleRecord to and from its 32 bytes in the rule table of bank2.bin, using literal
 * offsets that match the rulefield constants.
 */
#include "image/RuleRecord.h"

#include "image/ByteWriter.h"

#include <algorithm>

namespace telvan {

void serializeRuleRecord(const RuleRecord& record, std::span<std::uint8_t, kRuleRecordSize> bytes)
{
    // Zeroing first leaves the reserved bytes 14 to 19 and 22 to 23 at zero, since no write below
    // touches them.
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    putU16(bytes, 0, record.Position);
    putU16(bytes, 2, record.StartBit);
    putU32(bytes, 4, record.PollTime);
    putU8(bytes, 8, record.SlaveId);
    putU8(bytes, 9, record.FunctionCode);
    putU16(bytes, 10, record.Address);
    putU16(bytes, 12, record.NPoint);
    putU16(bytes, 20, record.TopicIndex);
    putU32(bytes, 24, record.MaxError);
    putU8(bytes, 28, record.DataFormat);
    putU8(bytes, 29, record.OperationCode);
    putU8(bytes, 30, record.ByteCount);
    putU8(bytes, 31, record.Options);
}

RuleRecord parseRuleRecord(std::span<const std::uint8_t, kRuleRecordSize> bytes)
{
    // Reads the same offsets serializeRuleRecord writes and skips the reserved bytes, so two
    // records that differ only there parse to equal RuleRecords.
    RuleRecord record;
    record.Position = getU16(bytes, 0);
    record.StartBit = getU16(bytes, 2);
    record.PollTime = getU32(bytes, 4);
    record.SlaveId = bytes[8];
    record.FunctionCode = bytes[9];
    record.Address = getU16(bytes, 10);
    record.NPoint = getU16(bytes, 12);
    record.TopicIndex = getU16(bytes, 20);
    record.MaxError = getU32(bytes, 24);
    record.DataFormat = bytes[28];
    record.OperationCode = bytes[29];
    record.ByteCount = bytes[30];
    record.Options = bytes[31];
    return record;
}

} // namespace telvan
