#pragma once
// One telvan-cli command run in the test's process, with what it printed.
#include "Cli.h"

#include <sstream>
#include <string>
#include <vector>

namespace telvan::test {

struct CliRun
{
    int code;
    std::string out;
    std::string err;
};

inline CliRun run(std::vector<std::string> arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = cli::run(arguments, out, err);
    return {code, out.str(), err.str()};
}

} // namespace telvan::test
