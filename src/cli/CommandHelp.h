#pragma once
// What each command of telvan-cli takes and does, in one table: the general help, each
// command's own help (telvan-cli help COMMAND, COMMAND --help) and the usage line a command
// prints when its arguments are wrong all come from it.
#include <string>
#include <string_view>

namespace telvan::cli {

// The help of all commands, for telvan-cli --help.
std::string generalHelp();

// One command's usage, what it does, its exit codes and an example; empty for no such command.
std::string commandHelp(std::string_view command);

// "usage: telvan-cli COMMAND ...", for a command called with wrong arguments.
std::string usageLine(std::string_view command);

} // namespace telvan::cli
