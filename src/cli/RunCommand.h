#pragma once
// telvan-cli run: the configuration at work, with this computer as the converter.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

// `input` answers the question before writes; it is asked only when `inputIsTerminal`.
int runConverter(std::vector<std::string> arguments, std::ostream& out, std::ostream& err,
                 std::istream& input, bool inputIsTerminal);

} // namespace telvan::cli
