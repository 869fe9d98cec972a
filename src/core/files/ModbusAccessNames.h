#pragma once
// Element and attribute names of ModbusM_SetAccess.xml.
#include <array>
#include <string_view>

namespace telvan {
inline constexpr const char* kModbusAccessFileName = "ModbusM_SetAccess.xml";
} // namespace telvan

namespace telvan::access {

inline constexpr const char* kRoot = "EtherNetIP_to_Modbus";
inline constexpr const char* kVersionComment = "SW_VERSION = 1.000";
inline constexpr const char* kReadSection = "Modbus_Read";
inline constexpr const char* kWriteSection = "Modbus_Write";
inline constexpr const char* kRow = "row";

inline constexpr const char* kEnable = "Enable";
inline constexpr const char* kSlaveId = "Slave_ID";
inline constexpr const char* kType = "Type";
inline constexpr const char* kAddress = "Address";
inline constexpr const char* kNPoint = "NPoint";
inline constexpr const char* kPollTime = "PollTime";
inline constexpr const char* kMaxError = "MaxError";
inline constexpr const char* kPosition = "Position";
inline constexpr const char* kBit = "Bit";
inline constexpr const char* kSwap = "Swap";
inline constexpr const char* kSwapWord = "SwapWord";
inline constexpr const char* kIndexTopic = "Index_Topic";
inline constexpr const char* kMnemonic = "Mnemonic";
inline constexpr const char* kOnChange = "OnChange";
inline constexpr const char* kOnCommand = "OnCMD";
// Written by other tools only; the device honours them.
inline constexpr const char* kFloatConv = "Float_Conv";
inline constexpr const char* kOperation = "Operation";
inline constexpr const char* kEndian = "Endian";
inline constexpr const char* kSigned = "Signed";

// The Operation texts the device knows, at their operation codes; any other text is code 0.
inline constexpr std::array<std::string_view, 15> kOperations = {
    "NONE",    ": 10",  ": 100", ": 1000", ": 10000", "X 10",    "X 100",  "X 1000",
    "X 10000", ": 256", "X 256", ": 0.08", "X 0.08",  ": 0.008", "X 0.008"};
// The Endian the device reads as little-endian; any other text is big-endian.
inline constexpr const char* kLittleEndian = "LITTLE";
inline constexpr const char* kBigEndian = "BIG";

inline constexpr const char* kCoilStatus = "COIL STATUS";
inline constexpr const char* kInputStatus = "INPUT STATUS";
inline constexpr const char* kHoldingRegister = "HOLDING REGISTER";
inline constexpr const char* kInputRegister = "INPUT REGISTER";

} // namespace telvan::access
