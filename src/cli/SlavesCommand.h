#pragma once
// telvan-cli slaves: the slaves a configuration's rules address, simulated on this machine.
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

int slaves(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace telvan::cli
