#pragma once
// What one pass of the converter's Modbus master over its rules takes on the serial line, by the
// timing rules of Modbus over serial line V1.02 (2.5.1.1): one request at a time, 3.5 character
// times of silence around each frame (1.75 ms above 19200 baud).
#include "files/ModbusAccessFile.h"
#include "files/ParGenFile.h"
#include "lang/Problem.h"
#include "model/Configuration.h"

#include <cstdint>
#include <vector>

namespace telvan {

// The slave's reply delay assumed when none is given, in milliseconds.
inline constexpr double kDefaultTurnaroundMs = 5.0;

struct RuleTiming
{
    AccessTableKind table = AccessTableKind::Read;
    int row = 0; // 1-based row of its table
    std::uint8_t function = 0;
    int requestBytes = 0;
    int responseBytes = 0;
    double answeredUs = 0;
    double unansweredUs = 0;
    std::uint32_t pollTimeMs = 0;
    // Polled every Poll Time; the others are sent on a change or a command only.
    bool periodic = false;
};

struct BusTiming
{
    double characterUs = 0;
    double silentUs = 0;
    double turnaroundUs = 0;
    // The converter's wait after each request, counted in every rule's time.
    double cyclicUs = 0;
    // Every rule the image holds, in table order.
    std::vector<RuleTiming> rules;
    double passAnsweredUs = 0;
    double passUnansweredUs = 0;
    // The share of the line the periodic rules take: 1 is all of it.
    double busLoad = 0;
};

// The figures for the rules the device runs (the Read table for DMX output, the Write table for
// DMX input), with the serial line as the device gets it. Nothing when the images cannot be
// built.
BusTiming estimateBusTiming(const Configuration& configuration,
                            double turnaroundMs = kDefaultTurnaroundMs);
// The same for what the editors hold.
BusTiming estimateBusTiming(const CommParameters& parameters, const AccessTables& tables,
                            double turnaroundMs = kDefaultTurnaroundMs);

// A warning on every periodic rule polled more often than one pass takes, and one when the
// periodic rules ask more of the line than it has.
std::vector<Problem> timingProblems(const BusTiming& timing);

// Microseconds as whole milliseconds for the user ("412 ms").
std::string millisecondsText(double microseconds);

} // namespace telvan
