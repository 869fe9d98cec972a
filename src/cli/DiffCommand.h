#pragma once
// telvan-cli diff: what changes on a device between two image sets.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

int diff(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
