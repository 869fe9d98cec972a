#pragma once
// telvan-cli update: Update Device from the command line, one step a line.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

// `input` answers the question about warnings; it is asked only when `inputIsTerminal`.
int update(std::vector<std::string> arguments, std::ostream& out, std::ostream& err,
           std::istream& input, bool inputIsTerminal);

} // namespace telvan::cli
