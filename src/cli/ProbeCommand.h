#pragma once
// telvan-cli probe: a project's rules against the real slaves.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace telvan::cli {

// `input` answers the question before writes; it is asked only when `inputIsTerminal`.
int probe(std::vector<std::string> arguments, std::ostream& out, std::ostream& err,
          std::istream& input, bool inputIsTerminal);

} // namespace telvan::cli
