#pragma once
// Every problem of a project at once: the checks of the three editors, where rules overlap in
// the data areas, and what the bus timing says.
#include "analysis/BusTiming.h"
#include "files/DmxDefaultsFile.h"
#include "files/ModbusAccessFile.h"
#include "files/ParGenFile.h"
#include "lang/Problem.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace telvan {

// The problems the access table editor lists: every failing check of both tables, the overlaps
// of each table and the timing warnings, in table and row order.
std::vector<Problem> accessEditorProblems(const AccessTables& tables, const BusTiming& timing);

struct ProjectCheck
{
    std::vector<Problem> problems;
    BusTiming timing;
    bool hasErrors() const;
};

// Reads the three files of `projectDir` as the editors do and checks everything; each problem
// names its file. Files that are missing are checked as the editors' defaults.
ProjectCheck checkProject(const std::filesystem::path& projectDir,
                          double turnaroundMs = kDefaultTurnaroundMs);
// The same for a configuration already loaded; with the differences between what the editors
// show and what the device gets.
ProjectCheck checkConfiguration(const LoadedConfiguration& loaded,
                                double turnaroundMs = kDefaultTurnaroundMs);

// A stable name for what a problem is about, for programs that read the check ("overlap",
// "slave_id", ...).
std::string_view problemCode(Msg message);

std::string_view severityName(Severity severity);

} // namespace telvan
