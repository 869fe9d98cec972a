#pragma once
// The records of a CSV file as spreadsheets write it: a comma or semicolon separator (the one the
// header line uses), quoted fields with separators, quotes and line breaks inside, a UTF-8
// byte-order mark, UTF-8 or Windows-1252 text, CR LF or LF.
#include "lang/Problem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvan {

struct CsvRecords
{
    // The header line first; each record's fields as UTF-8.
    std::vector<std::vector<std::string>> rows;
    // The line each record starts on, from 1, as a text editor counts them.
    std::vector<int> lines;
    char separator = ',';
    // Why the file cannot be read as CSV (UTF-16, a stray quote, no header line).
    std::optional<Problem> failure;
};

CsvRecords readCsvRecords(std::string_view bytes);

// Tab-separated text as spreadsheets put it on the clipboard, read leniently.
std::vector<std::vector<std::string>> tabSeparatedRecords(std::string_view text);

} // namespace telvan
