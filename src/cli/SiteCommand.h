#pragma once
// telvan-cli site: every configuration of the PROJECTS folder, as a site of converters.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

int site(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
