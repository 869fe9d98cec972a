#pragma once
// The program's own texts in the text table's free range (1161 onward): their English defaults,
// and the messages composed from them. A language file translates them like any other entry.
#include "base/FileIo.h"
#include "base/XmlFile.h"
#include "lang/MessageId.h"
#include "lang/Problem.h"
#include "lang/ULanguage.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace telvan {

inline constexpr std::array<std::pair<Msg, std::string_view>, 53> kAddedTexts = {{
    {Msg::FileCannotBeRead, "cannot be read: "},
    {Msg::FileNotWellFormed, "is not well-formed XML: "},
    {Msg::DefaultsShownNote,
     "The default values are shown; nothing is written unless you confirm with OK."},
    {Msg::FileNotSaved, "This file could not be saved: "},
    {Msg::PreviousFileUnchanged, ". The previous file is unchanged."},
    {Msg::ThisFile, "This file "},
    {Msg::BuildNoRoot, "holds no document element."},
    {Msg::BuildNoSection, "has no section "},
    {Msg::BuildTooManyRules, "enables more rules than the device holds: "},
    {Msg::BuildAttributeMissing, "the attribute is missing: "},
    {Msg::BuildAttributeNotInteger, "the attribute is not an integer: "},
    {Msg::BuildAttributeOutOfRange, "the attribute's number lies outside the 32-bit range: "},
    {Msg::RowWord, "row "},
    {Msg::ImagesNotWritten,
     "The device images could not be written; the images in bin are unchanged. "},
    {Msg::AccessTooManyRows,
     "the section holds more rules than the table; the rows beyond it are not shown and will be "
     "dropped when you confirm with OK. Rules shown: "},
    {Msg::AccessReadNote,
     "The rows read before a fault are shown; nothing is written unless you confirm with OK."},
    {Msg::UpdaterNotStarted, "The updater could not be started: "},
    {Msg::OverlapFills, "fills bytes "},
    {Msg::OverlapWhichRow, ", which row "},
    {Msg::OverlapAlsoFills, " also fills"},
    {Msg::OverlapTakes, "takes bytes "},
    {Msg::OverlapAlsoTakes, " also takes"},
    {Msg::PollTimeShorterThanPass, "Poll Time is shorter than one pass over the rules: "},
    {Msg::BusOverloaded, "The bus load exceeds 100 %: "},
    {Msg::OnePass, "one pass: "},
    {Msg::BusLoad, ", bus load "},
    {Msg::ErrorsCount, " errors, "},
    {Msg::WarningsCount, " warnings"},
    {Msg::HiddenTable, " (hidden table)"},
    {Msg::ProblemsTab, "Problems"},
    {Msg::DataMapTab, "Data map"},
    {Msg::SavePicture, "Save picture..."},
    {Msg::SeverityError, "Error"},
    {nthAfter(Msg::SeverityError, 1), "Warning"},
    {nthAfter(Msg::SeverityError, 2), "Information"},
    {Msg::ProblemsColumnSeverity, "Severity"},
    {nthAfter(Msg::ProblemsColumnSeverity, 1), "Table"},
    {nthAfter(Msg::ProblemsColumnSeverity, 2), "Row"},
    {nthAfter(Msg::ProblemsColumnSeverity, 3), "Column"},
    {nthAfter(Msg::ProblemsColumnSeverity, 4), "Problem"},
    {Msg::ByteWord, "Byte "},
    {Msg::ByteUnused, ": no rule uses it"},
    {Msg::UndoButton, "Undo"},
    {Msg::RedoButton, "Redo"},
    {Msg::FindLabel, "Find (F3: next):"},
    {Msg::ImportRowsRead, "Rows read from the file: "},
    {Msg::ImportRefusedLine, "Refused, line "},
    {Msg::ImportUnknownColumn, "Unknown column, ignored: "},
    {Msg::ImportReplaceQuestion, "Replace the rules of this table with the rows read? Rules now: "},
    {Msg::ImportNothingChanged, "Nothing was changed: "},
    {Msg::ExportCsvAction, "Export CSV..."},
    {Msg::ImportCsvAction, "Import CSV..."},
    {Msg::PasteDropsRows, "The table ends before the pasted rows do. Paste and drop the rows "
                          "beyond its end? Rows dropped: "},
}};

// A file that exists but could not be loaded, as a problem of that file.
inline Problem loadProblem(const XmlLoad& load, std::string fileName)
{
    return {.message = load.status == FileRead::Unreadable ? Msg::FileCannotBeRead
                                                           : Msg::FileNotWellFormed,
            .file = std::move(fileName),
            .value = load.reason};
}

// `text`, then the file's name on a line of its own.
inline std::string withFileName(std::string_view text, const std::string& fileName)
{
    return std::string(text) + "\n\n" + fileName;
}

// Why a save failed, and that nothing was lost.
inline std::string saveProblemText(const SaveResult& save, const LangStrings& strings)
{
    return strings[Msg::FileNotSaved] + save.failure + strings[Msg::PreviousFileUnchanged];
}

// Why a file an editor opens could not be loaded, and that the defaults are shown.
inline std::string editorLoadProblemText(const XmlLoad& load, const LangStrings& strings)
{
    return strings[Msg::ThisFile] +
           strings[load.status == FileRead::Unreadable ? Msg::FileCannotBeRead
                                                       : Msg::FileNotWellFormed] +
           load.reason + ".\n" + strings[Msg::DefaultsShownNote];
}

} // namespace telvan
