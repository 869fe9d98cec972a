#pragma once
// telvan-cli: builds and inspects device images without a screen.
#include <iostream>
#include <string>
#include <vector>

namespace telvan::cli {

// Runs the command line `arguments` (without the program name); returns the exit code. A command
// that asks the user reads the answer from `input`, and asks only when it is a terminal.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        std::istream& input = std::cin, bool inputIsTerminal = false);

} // namespace telvan::cli
