/*
 * Converts a RuleRecord to and from the 32 bytes of one rule-table entry. Each field sits at its
 * fixed offset from rulefield, and multi-byte fields go through the putU16/putU32 and
 * getU16/getU32 helpers. The two functions mirror each other, so a record written and parsed back
 * comes out the same as long as both list the same fields at the same offsets. The span extent
 * fixes the size at compile time, so neither function needs a length check.
 */
#include "image/RuleRecordLayout.h"

#include "image/ByteWriter.h"

#include <algorithm>

namespace telvan {

void serializeRuleRecord(const RuleRecord& record, std::span<std::uint8_t, kRuleRecordSize> bytes)
{
    // Zeroing first leaves the reserved gaps (bytes 14 to 19 and 22 to 23) as zeros, because each
    // put call writes only its own field.
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    putU16(bytes, rulefield::kPosition, record.Position);
    putU16(bytes, rulefield::kStartBit, record.StartBit);
    putU32(bytes, rulefield::kPollTime, record.PollTime);
    putU8(bytes, rulefield::kSlaveId, record.SlaveId);
    putU8(bytes, rulefield::kFunctionCode, record.FunctionCode);
    putU16(bytes, rulefield::kAddress, record.Address);
    putU16(bytes, rulefield::kNPoint, record.NPoint);
    putU16(bytes, rulefield::kTopicIndex, record.TopicIndex);
    putU32(bytes, rulefield::kMaxError, record.MaxError);
    putU8(bytes, rulefield::kDataFormat, record.DataFormat);
    putU8(bytes, rulefield::kOperationCode, record.OperationCode);
    putU8(bytes, rulefield::kByteCount, record.ByteCount);
    putU8(bytes, rulefield::kOptions, record.Options);
}

RuleRecord parseRuleRecord(std::span<const std::uint8_t, kRuleRecordSize> bytes)
{
    RuleRecord record;
    record.Position = getU16(bytes, rulefield::kPosition);
    record.StartBit = getU16(bytes, rulefield::kStartBit);
    record.PollTime = getU32(bytes, rulefield::kPollTime);
    // Single-byte fields are read straight from the span, with no helper and no byte-order
    // question.
    record.SlaveId = bytes[rulefield::kSlaveId];
    record.FunctionCode = bytes[rulefield::kFunctionCode];
    record.Address = getU16(bytes, rulefield::kAddress);
    record.NPoint = getU16(bytes, rulefield::kNPoint);
    record.TopicIndex = getU16(bytes, rulefield::kTopicIndex);
    record.MaxError = getU32(bytes, rulefield::kMaxError);
    record.DataFormat = bytes[rulefield::kDataFormat];
    record.OperationCode = bytes[rulefield::kOperationCode];
    record.ByteCount = bytes[rulefield::kByteCount];
    record.Options = bytes[rulefield::kOptions];
    return record;
}

} // namespace telvan
