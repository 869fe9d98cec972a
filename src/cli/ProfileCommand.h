#pragma once
// telvan-cli profile: slave profiles listed, shown, placed into a table and saved from one.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

int profile(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
