#pragma once
// telvan-cli: builds and inspects device images without a screen.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

// Runs the command line `arguments` (without the program name); returns the exit code.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
