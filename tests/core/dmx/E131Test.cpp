// sACN data packets byte for byte as ANSI E1.31 lays them out, and over UDP on 127.0.0.1.
#include "dmx/E131.h"
#include "dmx/SacnSocket.h"

#include "FreeUdpPort.h"
#include "NewestLevels.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <thread>

namespace telvan {
namespace {

e131::DataPacket fullPacket()
{
    e131::DataPacket packet;
    for (std::size_t byte = 0; byte < packet.cid.size(); ++byte)
        packet.cid[byte] = static_cast<std::uint8_t>(0xA0 + byte);
    packet.sourceName = "Desk";
    packet.priority = 150;
    packet.sequence = 7;
    packet.universe = 0x0102;
    packet.levels.resize(512);
    for (std::size_t slot = 0; slot < packet.levels.size(); ++slot)
        packet.levels[slot] = static_cast<std::uint8_t>(slot * 3);
    return packet;
}

std::uint16_t at16(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

TEST(E131Test, TheDataPacketLayout)
{
    const std::vector<std::uint8_t> bytes = e131::encode(fullPacket());
    ASSERT_EQ(bytes.size(), 638u);
    EXPECT_EQ(at16(bytes, 0), 0x0010); // preamble size
    EXPECT_EQ(at16(bytes, 2), 0x0000); // postamble size
    EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 16),
              std::string("ASC-E1.17\0\0\0", 12));
    EXPECT_EQ(at16(bytes, 16), 0x726E); // root flags and length: 638 - 16
    EXPECT_EQ(at16(bytes, 18) << 16 | at16(bytes, 20), 0x00000004);
    EXPECT_EQ(bytes[22], 0xA0);         // CID
    EXPECT_EQ(at16(bytes, 38), 0x7258); // framing flags and length: 638 - 38
    EXPECT_EQ(at16(bytes, 40) << 16 | at16(bytes, 42), 0x00000002);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[44])), "Desk");
    EXPECT_EQ(bytes[107], 0);       // the name ends within its 64 bytes
    EXPECT_EQ(bytes[108], 150);     // priority
    EXPECT_EQ(at16(bytes, 109), 0); // synchronization address
    EXPECT_EQ(bytes[111], 7);       // sequence
    EXPECT_EQ(bytes[112], 0);       // options
    EXPECT_EQ(at16(bytes, 113), 0x0102);
    EXPECT_EQ(at16(bytes, 115), 0x720B); // DMP flags and length: 638 - 115
    EXPECT_EQ(bytes[117], 0x02);
    EXPECT_EQ(bytes[118], 0xA1);
    EXPECT_EQ(at16(bytes, 119), 0x0000);
    EXPECT_EQ(at16(bytes, 121), 0x0001);
    EXPECT_EQ(at16(bytes, 123), 513); // the start code and 512 slots
    EXPECT_EQ(bytes[125], 0);         // start code
    EXPECT_EQ(bytes[126 + 100], 44);  // slot 101
    EXPECT_EQ(e131::multicastGroup(0x0102), "239.255.1.2");
}

TEST(E131Test, DecodesWhatItEncodesAndRefusesOtherBytes)
{
    const e131::DataPacket packet = fullPacket();
    const std::vector<std::uint8_t> bytes = e131::encode(packet);
    const std::optional<e131::DataPacket> back = e131::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cid, packet.cid);
    EXPECT_EQ(back->sourceName, "Desk");
    EXPECT_EQ(back->universe, 0x0102);
    EXPECT_EQ(back->sequence, 7);
    EXPECT_EQ(back->levels, packet.levels);

    e131::DataPacket few = packet;
    few.levels.resize(24); // a desk may send fewer slots
    const std::optional<e131::DataPacket> short24 = e131::decode(e131::encode(few));
    ASSERT_TRUE(short24);
    EXPECT_EQ(short24->levels.size(), 24u);

    const std::pair<std::size_t, std::uint8_t> damages[] = {
        {4, 'X'},    // not ACN
        {21, 0x08},  // root vector: not data
        {43, 0x01},  // framing vector: a synchronization packet
        {117, 0x01}, // DMP vector
        {17, 0x6F},  // root length
        {124, 0x00}, // property count
        {113, 0xFA}, // universe 64002
    };
    for (const auto& [offset, value] : damages) {
        std::vector<std::uint8_t> damaged = bytes;
        damaged[offset] = value;
        EXPECT_FALSE(e131::decode(damaged)) << offset;
    }
    EXPECT_FALSE(e131::decode(std::span(bytes).first(125)));
}

TEST(E131Test, AUniverseSentToThisComputerIsReceived)
{
    std::string failure;
    const std::unique_ptr<SacnReceiver> receiver =
        SacnReceiver::open(3, test::freeUdpPort(), failure);
    ASSERT_TRUE(receiver) << failure;
    const std::unique_ptr<SacnSender> other =
        SacnSender::open(4, "127.0.0.1", receiver->port(), failure);
    const std::unique_ptr<SacnSender> sender =
        SacnSender::open(3, "127.0.0.1", receiver->port(), failure);
    ASSERT_TRUE(sender && other) << failure;
    std::vector<std::uint8_t> levels(512, 0);
    levels[0] = 255;
    levels[511] = 17;
    std::optional<std::vector<std::uint8_t>> received;
    for (int attempt = 0; attempt < 50 && !received; ++attempt) {
        ASSERT_TRUE(other->send(std::vector<std::uint8_t>(512, 99))); // another universe
        ASSERT_TRUE(sender->send(levels));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        received = test::newestLevels(*receiver);
    }
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, levels);
    EXPECT_FALSE(test::newestLevels(*receiver)); // nothing new
}

// A packet read long after it came carries the time it came: a run busy on the bus for seconds
// still applies the loss of DMX at its time. The system turns its receive stamps on a moment
// after the first socket asks (the packets before are stamped when read), so it is tried again
// until they are on.
TEST(E131Test, APacketCarriesTheTimeItArrivedNotTheTimeItWasRead)
{
    // A universe no other test sends, so that only this test's packets are read.
    constexpr std::uint16_t kUniverse = 60001;
    std::string failure;
    const std::unique_ptr<SacnReceiver> receiver =
        SacnReceiver::open(kUniverse, test::freeUdpPort(), failure);
    ASSERT_TRUE(receiver) << failure;
    const std::unique_ptr<SacnSender> sender =
        SacnSender::open(kUniverse, "127.0.0.1", receiver->port(), failure);
    ASSERT_TRUE(sender) << failure;
    bool stampedOnArrival = false;
    for (int attempt = 0; attempt < 50 && !stampedOnArrival; ++attempt) {
        const auto before = std::chrono::steady_clock::now();
        ASSERT_TRUE(sender->send(std::vector<std::uint8_t>(512, 0xA5)));
        // Waited for, not read: once poll says it is there, the system has stamped it.
        pollfd waiting{receiver->descriptor(), POLLIN, 0};
        ASSERT_EQ(::poll(&waiting, 1, 5000), 1);
        const auto queued = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::vector<SacnReceiver::Arrival> arrivals = receiver->receive();
        ASSERT_EQ(arrivals.size(), 1u);
        EXPECT_EQ(arrivals[0].packet.levels[0], 0xA5);
        EXPECT_GE(arrivals[0].at, before - std::chrono::milliseconds(5));
        stampedOnArrival = arrivals[0].at <= queued + std::chrono::milliseconds(5);
    }
    EXPECT_TRUE(stampedOnArrival) << "every packet carried the time it was read";
}

} // namespace
} // namespace telvan
