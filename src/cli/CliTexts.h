#pragma once
// The words of telvan-cli: its failures, the problems it reports and their questions, in the
// language chosen in the configurator's options (English when none is chosen). JSON keys and
// codes never change with it.
#include "lang/MessageId.h"
#include "lang/TextTable.h"

#include <initializer_list>
#include <ostream>
#include <string>

namespace telvan::cli {

const LangStrings& cliTexts();

// Says on `err` "telvan-cli: " and the text `id`, with `values` in its %1, %2...
void sayFailure(std::ostream& err, Msg id, std::initializer_list<std::string> values = {});

// Why a file that is not there could not be read, in the system's words.
std::string noSuchFileReason();

} // namespace telvan::cli
