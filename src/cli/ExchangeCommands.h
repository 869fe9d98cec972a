#pragma once
// telvan-cli export and import: a table of a project as CSV, and back.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

int exportTable(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);
int importTable(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
