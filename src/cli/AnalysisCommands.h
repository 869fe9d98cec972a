#pragma once
// telvan-cli check and timing: every problem of a project, and the bus timing model.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

int check(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);
int timing(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
