#pragma once
// telvan-cli report: the commissioning report of a configuration, as a PDF, without a screen.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

int report(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
