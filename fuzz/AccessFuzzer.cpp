/*
 * Reads fuzzed bytes as the Modbus access file into blank read and write tables. The tables must
 * keep their fixed row count whatever the input holds. The first problem found in them is then put
 * into words using texts loaded once for the whole process.
 */
#include "files/ModbusAccessFile.h"

#include "FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Loaded once and kept across inputs; only the tables are rebuilt for each input.
    static telvan::LangStrings strings = [] {
        telvan::LangStrings loaded;
        telvan::LoadDefaultTexts(loaded);
        return loaded;
    }();
    telvan::AccessTables tables = telvan::blankAccessTables();
    telvan::readModbusAccessFile(telvan::fuzz::writeInput("ModbusM_SetAccess.xml", data, size),
                                 tables);
    // A reader that grows or shrinks either grid on odd input stops the run here.
    if (tables.read.rows() != telvan::kAccessGridRows ||
        tables.write.rows() != telvan::kAccessGridRows)
        std::abort();
    if (const std::optional<telvan::Problem> problem = telvan::firstAccessProblem(tables))
        telvan::describe(*problem, strings);
    return 0;
}
