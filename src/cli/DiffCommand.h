#pragma once
// telvan-cli diff and history: what changes on a device between two image sets, and the record
// of what was sent.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

int diff(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);
// telvan-cli history: the updates recorded for a configuration, newest first.
int history(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
