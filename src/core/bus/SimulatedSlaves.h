#pragma once
// The Modbus slaves an access table talks to, served from the table itself: for each slave ID
// that a rule of either table names, the coils, discrete inputs, holding registers and input
// registers its rules address (the union of their ranges), with values that a technician picks.
// Requests are answered as a slave would: exception 2 outside the served ranges, exception 1 for
// a function the slave does not serve, and no answer at all for a slave that no rule names.
#include "model/Configuration.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telvan {

enum class PointTable { Coils, DiscreteInputs, HoldingRegisters, InputRegisters };

// The longest RTU frame (Modbus over Serial Line V1.02, 2.5.1.1: 256 bytes).
inline constexpr std::size_t kRtuLongestFrame = 256;

// "coils", "discrete inputs"...
const char* pointTableName(PointTable table);

// What the served points hold: zero; counting up once a second (registers count, bits toggle);
// new random values once a second; or one fixed value.
struct ValueSource
{
    enum class Kind { Zero, Counter, Random, Fixed };
    Kind kind = Kind::Zero;
    std::uint16_t fixed = 0;
};

// "zero", "counter", "random" or "fixed:N" (N from 0 to 65535); nothing for any other text.
std::optional<ValueSource> valueSourceOf(std::string_view text);

// Faults on purpose: a slave that never answers, or answers every request with an exception.
struct SlaveFaults
{
    std::set<int> silent;
    std::map<int, int> exceptions; // slave ID to exception code
};

// Slave IDs as a short list: "1-32", "1, 3-5, 9".
std::string slaveIdsText(const std::vector<int>& ids);

// One contiguous range of points a slave serves.
struct ServedRange
{
    int slave = 0;
    PointTable table = PointTable::HoldingRegisters;
    int first = 0;
    int count = 0;
};

// What a request did, for the list of requests served: a write and its values, or a refusal
// with its exception code.
struct ServedRequest
{
    // Where the request came from: "127.0.0.1:40522" over TCP, empty on a serial line.
    std::string client = {};
    // The client was dropped because it did not read its replies: nothing else is set.
    bool clientDropped = false;
    int slave = 0;
    std::uint8_t function = 0;
    int address = 0;
    int count = 0;
    int exception = 0; // 0 when answered
    std::vector<std::uint16_t> written = {};
    // Why no answer went back, when none did: no rule names the slave, or it is silent on
    // purpose.
    enum class Unanswered { No, UnknownSlave, SilentSlave };
    Unanswered unanswered = Unanswered::No;

    bool write() const
    {
        return function == 5 || function == 6 || function == 15 || function == 16;
    }
};

class SimulatedSlaves
{
public:
    // The slaves that the valid rules of both tables address.
    static SimulatedSlaves fromConfiguration(const Configuration& configuration,
                                             ValueSource values = {});

    std::vector<int> slaveIds() const;
    std::vector<ServedRange> ranges() const;
    bool serves(int slave) const { return slave >= 0 && slave < 256 && named_[slave]; }

    void setFaults(SlaveFaults faults) { faults_ = std::move(faults); }

    // Sets the values of `slave,type,address,value` rows (a comma or a semicolon; UTF-8 or
    // Windows-1252). The type is the table's type text (Coil Status, Input Status, Holding
    // Register, Input Register) or coil, discrete, holding, input. A first line that reads as
    // such a row is one; otherwise it is the header. Each line not taken comes back with its
    // number and why; a file that cannot be read as CSV at all sets nothing and says why.
    struct ValuesRead
    {
        std::optional<std::string> failure;
        std::vector<std::string> refused;
    };
    ValuesRead setValuesFromCsv(std::string_view bytes);

    // Counts up or draws new values, as the value source asks; once a second.
    void tick();

    // The reply PDU to a request PDU for `unit`, or nothing when the slave does not answer.
    // `served` says what the request did.
    std::optional<std::vector<std::uint8_t>>
    answer(std::uint8_t unit, std::span<const std::uint8_t> pdu, ServedRequest& served);

    // Answers every whole Modbus TCP frame at the front of `received` and takes it away; the
    // replies in order, each with what its request did (an empty reply for a request that gets
    // none). False when the bytes are not Modbus TCP (the connection is then dropped).
    bool answerTcp(std::vector<std::uint8_t>& received,
                   std::vector<std::pair<std::vector<std::uint8_t>, ServedRequest>>& replies);
    // The same for RTU frames, cut by the length their function tells; after the line's silent
    // interval (`silence`), what is left is one frame, answered when its CRC holds. A frame with
    // a wrong CRC, or for a slave no rule names, gets no answer; `badCrc` slaves answer with a
    // wrong CRC. `received` never keeps more than the longest frame: a byte that starts none
    // (more than that many bytes without a frame cut) is dropped.
    void answerRtu(std::vector<std::uint8_t>& received, bool silence, const std::set<int>& badCrc,
                   std::vector<std::pair<std::vector<std::uint8_t>, ServedRequest>>& replies);

    // The value of one point (a bit is 0 or 1); nothing when it is not served.
    std::optional<std::uint16_t> value(int slave, PointTable table, int address) const;

private:
    struct Block
    {
        int first = 0;
        std::vector<std::uint16_t> values;
    };
    using Tables = std::array<std::vector<Block>, 4>;

    // The block holding [address, address + count), or nothing.
    Block* blockFor(int slave, PointTable table, int address, int count);
    const Block* blockFor(int slave, PointTable table, int address, int count) const;
    std::vector<std::uint8_t> exception(std::uint8_t function, int code, ServedRequest& served);

    std::array<Tables, 256> slaves_{};
    std::array<bool, 256> named_{};
    ValueSource source_;
    SlaveFaults faults_;
    std::minstd_rand random_{20261213};
};

} // namespace telvan
