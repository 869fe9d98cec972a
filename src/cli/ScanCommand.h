#pragma once
// telvan-cli scan: which slaves answer on a line, and at which line settings.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

int scan(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
