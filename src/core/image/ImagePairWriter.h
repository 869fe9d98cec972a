#pragma once
// Replaces the pair bin/bank1.bin and bin/bank2.bin as one step: after a failure, or a kill at
// any instant, bin holds the complete old pair or the complete new pair, never one of each.
#include "base/FileIo.h"
#include "files/ProjectFiles.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace telvan {

// The steps of one replacement, in the order they run.
enum class PairStep {
    CleanLeftovers, // restore or remove what an interrupted replacement left in the project
    CreateStaging,  // a fresh folder beside bin
    WriteBank1,     // bank1.bin into it, flushed to disk
    WriteBank2,     // bank2.bin into it, flushed to disk
    SyncStaging,    // the fresh folder's entries flushed to disk
    SetAside,       // where names cannot be exchanged: the old bin renamed aside
    Swap,           // the fresh folder becomes bin (exchanging names with the old one)
    SyncProject,    // the project folder's entries flushed to disk
    RetireOld,      // the old pair removed, other files of the old bin moved into the new one
};
inline constexpr int kPairStepCount = static_cast<int>(PairStep::RetireOld) + 1;

const char* pairStepName(PairStep step);

// Called before each step; a returned text makes that step fail with it. Tests use it to fail
// each step in turn, or to stop the process there.
using PairStepHook = std::function<std::optional<std::string>(PairStep)>;

struct PairWriteOptions
{
    PairStepHook beforeStep{};
    // Off, the old bin is renamed aside and the new one renamed in, as on a system that cannot
    // exchange two names in one step.
    bool exchangeNames = true;
};

// Writes the pair into `projectDir`/bin. On failure returns what failed and why, and bin is as it
// was; a temporary folder left by a kill is cleaned up by the next call.
std::optional<std::string> writeImagePair(const std::filesystem::path& projectDir,
                                          std::span<const std::uint8_t> bank1,
                                          std::span<const std::uint8_t> bank2,
                                          const PairWriteOptions& options = {});

} // namespace telvan
