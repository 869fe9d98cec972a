/*
 * Keeps every telvan-cli command's help in one table and builds three things from it: the usage
 * line shown on a failure, a single command's help for "help COMMAND" or "COMMAND --help", and the
 * general help. Each entry's texts carry their own line breaks, and indented adds spaces after
 * each break so continued lines align under the first. The order of kCommands is the order of the
 * general help's usage lines and summaries. A name not in the table gives the generic usage line,
 * or an empty help, which run takes to mean no such command.
 */
#include "CommandHelp.h"

#include <array>

namespace telvan::cli {

namespace {

// Each field is a view of a string literal, so entries need no storage of their own and the table
// can be constexpr.
struct Command
{
    // find compares this field exactly with the name typed on the command line.
    std::string_view name;
    std::string_view arguments; // after "telvan-cli NAME", continued lines indented
    std::string_view summary;   // for the general help, wrapped at 80 columns
    // commandHelp indents the continued lines of this text under "exit codes: ".
    std::string_view exitCodes;
    // The example is printed as it is, after "example: ". A second line must carry its own nine
    // spaces, as profile's example does.
    std::string_view example;
};

// The count 18 must be raised with each added command. More initialisers than the count do not
// compile, and fewer would leave trailing entries with empty texts that generalHelp would still
// print.
constexpr std::array<Command, 18> kCommands = {{
    {"build", "PROJECT_DIR",
     "compiles ParGen.xml, DMX_Default_Values.xml and ModbusM_SetAccess.xml of\n"
     "PROJECT_DIR into PROJECT_DIR/bin/bank1.bin and bank2.bin, as Update Device does",
     "0 built; 1 the builder refused the configuration; 2 a file or the folder cannot be\n"
     "read, the images cannot be written, or another program holds the configuration",
     "telvan-cli build \"Hall A\""},
    {"inspect", "[--json] FILE...",
     "decodes bank1.bin (parameter block) or bank2.bin (DMX defaults and rules),\n"
     "told apart by their size; --json prints the same as JSON",
     "0 decoded; 1 a file cannot be read, has neither size or a wrong checksum; 2 usage",
     "telvan-cli inspect \"Hall A/bin/bank1.bin\""},
    {"check", "PROJECT_DIR [--json]",
     "lists every problem of the three files, overlapping rules and timing warnings\n"
     "included",
     "0 no errors; 1 errors; 2 the folder or one of its files cannot be read",
     "telvan-cli check \"Hall A\" --json"},
    {"timing", "PROJECT_DIR [--turnaround MS] [--json]",
     "estimates one pass of the Modbus master over the rules and the bus load;\n"
     "--turnaround is the slaves' reply delay in ms (default 5, at most the time-out)",
     "0 estimated; 2 the access file is missing or cannot be read, or usage",
     "telvan-cli timing \"Hall A\" --turnaround 20"},
    {"export", "PROJECT_DIR --table read|write|dmx [--output FILE]",
     "writes a table as CSV (standard output unless --output), one column per stored\n"
     "attribute, named as the project file names it (the DMX defaults with their Channel)",
     "0 written; 2 the project file cannot be read or the output cannot be written",
     "telvan-cli export \"Hall A\" --table read --output read.csv"},
    {"import", "PROJECT_DIR --table read|write|dmx FILE [--dry-run]",
     "reads such a CSV (comma or semicolon, UTF-8 or Windows-1252) into the table,\n"
     "reports what it read and refused, and writes the project file only when nothing\n"
     "was refused (never with --dry-run)",
     "0 written (or would be); 1 something was refused, nothing written; 2 a file cannot be\n"
     "read or written, or another program holds the configuration",
     "telvan-cli import \"Hall A\" --table dmx dmx.csv --dry-run"},
    {"probe",
     "PROJECT_DIR (--port DEVICE | --tcp HOST[:PORT]) [--table read|write]\n"
     "[--write [--yes] [--data FILE]] [--keep] [--decode] [--json]",
     "sends the enabled rules of one table (read by default) once each to the real\n"
     "slaves, on a serial port with the project's line settings or over Modbus TCP,\n"
     "and shows what each answered; write rules are sent only with --write, after a\n"
     "question (--yes: without), with the bytes of --data (a JSON array, or the output\n"
     "of probe --json) or zeros. --keep keeps the outcome as evidence in the\n"
     "configuration's evidence folder, for the report and the history. --decode shows\n"
     "each register reading as 16-bit values and each pair as 32-bit integers and\n"
     "floats in the orders ABCD, CDAB, BADC and DCBA, marking the one the rule's Swap\n"
     "and SwapWord select (the device's own conversions are not modelled)",
     "0 every rule sent was answered; 1 any failed; 2 the port could not be opened, or\n"
     "usage",
     "telvan-cli probe \"Hall A\" --port /dev/ttyUSB0"},
    {"update",
     "PROJECT_DIR... [--address A.B.C.D] [--option NAME] [--read-back] [--yes]\n"
     "[--json]",
     "Update Device: checks the configuration (errors refuse), asks once before the\n"
     "first device (each device, what changed on it, its warnings; --yes answers, and\n"
     "without a terminal --yes is needed), writes its images, pings the device, waits\n"
     "for another update using the updater, writes the job file, records the update\n"
     "in the history, starts the updater and waits for it, one line (or JSON object) a\n"
     "step, then a summary with the record's folder and the image checksums. The address is the "
     "configuration's own unless given; NAME\n"
     "is \"Firmware + Configuration\", \"Firmware\" or \"Configuration\" (the default).\n"
     "Several configurations are updated one after the other, each at its own address,\n"
     "one failing not stopping the others, then a result per configuration",
     "0 the updater ended with 0 (for several: every one did); 1 the ping, the job\n"
     "file or the updater failed (for several: any update did not succeed); 2 usage, a\n"
     "refused question, a missing updater or firmware, a configuration with errors,\n"
     "one another program holds, or images that cannot be written",
     "telvan-cli update \"Hall A\" --address 192.168.2.205 --yes"},
    {"slaves",
     "PROJECT_DIR (--tcp [HOST:]PORT | --port DEVICE|pty) [--values KIND |\n"
     "--values-file CSV] [--delay MS] [--silent ID]... [--exception ID:CODE]...\n"
     "[--bad-crc ID]... [--baud N] [--parity none|odd|even] [--stop-bits 1|2]\n"
     "[--seconds S] [--json]",
     "serves every slave that an enabled rule of either table names, with the points\n"
     "its rules address, over Modbus TCP (port 0: one the system picks, printed first)\n"
     "or RTU on a serial port (pty: a new pseudo-terminal, its path printed first) with\n"
     "the project's line settings unless given. KIND is zero, counter (registers count\n"
     "up and bits toggle once a second), random or fixed:N; CSV holds\n"
     "slave,type,address,value rows. A request outside the served points gets\n"
     "exception 2, an unknown function exception 1, a slave no rule names no answer.\n"
     "Each write, refused and unanswered request is one line (JSON with --json), as\n"
     "is a client dropped for not reading its replies; serves until Ctrl+C, SIGTERM\n"
     "or S seconds",
     "0 stopped; 2 usage, nothing to serve, a values file that cannot be read, or a\n"
     "port that cannot be opened",
     "telvan-cli slaves \"Hall A\" --tcp 127.0.0.1:1502 --values counter"},
    {"scan",
     "[PROJECT_DIR] (--port DEVICE | --tcp HOST[:PORT]) [--ids 1-247]\n"
     "[--line-settings auto|project] [--timeout MS] [--expect] [--json]",
     "asks each slave ID (1-247 unless --ids names others, such as 1,5,10-20) one\n"
     "harmless question: report server ID, then a read of holding register 0 when\n"
     "that is refused; an answer or an exception both mean a slave is there. On a\n"
     "serial port each line setting is tried in turn: PROJECT_DIR's first, then 9600,\n"
     "19200, 38400 and 115200 baud with even, none and odd parity (project: its own\n"
     "only). Each slave found is one line (JSON with --json) as it answers; the time-out\n"
     "is 50 ms unless given; Ctrl+C stops; nothing is ever written. --expect (with\n"
     "PROJECT_DIR) says beside each slave found the rules that name it, and ends with\n"
     "the slaves the rules name that answered, those that did not (with their rules),\n"
     "those that answered but no rule names, and any that answered only at another\n"
     "line setting than the configuration's",
     "0 a slave answered (with --expect: every slave the rules name answered); 1 none\n"
     "did (with --expect: a slave the rules name did not); 2 usage, or a port that\n"
     "cannot be opened",
     "telvan-cli scan \"Hall B\" --port /dev/ttyUSB0 --ids 1-32 --expect"},
    {"run",
     "PROJECT_DIR (--port DEVICE | --tcp HOST[:PORT] | --simulated) [--seconds S]\n"
     "[--dmx-in sacn:UNIVERSE | --dmx-in-file FILE] [--dmx-out sacn:UNIVERSE[@HOST]]\n"
     "[--write [--yes]] [--command] [--keep] [--json]",
     "runs the configuration as the converter would: the rules of the device's table\n"
     "polled at their poll times, one request at a time, the cyclic delay after each,\n"
     "a rule blocked after Max Error failures in a row; read rules fill the data area\n"
     "and DMX output channel c carries its byte c - 1 (the channel's default until a\n"
     "rule fills it), sent over sACN with --dmx-out (multicast, or to HOST); for DMX\n"
     "input, the channels come over sACN (--dmx-in; none for 2.5 s: the defaults) or\n"
     "from FILE (a JSON array of at most 512), and write rules send them (a failed\n"
     "write again at its poll time), only with --write after a\n"
     "question (--yes: without); --command sends the On CMD rules once. --simulated\n"
     "serves the slaves the rules address on this computer. A line (JSON with --json,\n"
     "with the 512 DMX channels) every second, then a summary per rule; until Ctrl+C,\n"
     "SIGTERM or S seconds. --keep keeps the counts as evidence, as probe --keep does",
     "0 stopped; 1 a rule never answered, or a write failed; 2 usage, a configuration\n"
     "that cannot be built, or a line that cannot be opened",
     "telvan-cli run \"Hall A\" --port /dev/ttyUSB0 --seconds 60"},
    {"site", "[--ping] [--json]",
     "lists every configuration of the configurator's PROJECTS as a site of\n"
     "converters: device address, DMX direction and channels, the rules of each\n"
     "table, errors and warnings, images (missing, current: what the files build now,\n"
     "or stale), changed since the last update sent to its address, that update, and\n"
     "with --ping whether the device answers; then the site's problems: two\n"
     "configurations with one address, an address that is its subnet's network or\n"
     "broadcast address",
     "0 no errors; 1 a configuration or the site has errors", "telvan-cli site --ping"},
    {"diff", "OLD NEW [--json]",
     "lists what changes on the device between two image sets (each a folder with\n"
     "bank1.bin and bank2.bin, a configuration or its name, or the four files OLD_BANK1\n"
     "OLD_BANK2 NEW_BANK1 NEW_BANK2): parameter fields, DMX defaults, rule slots and\n"
     "reserved bytes",
     "0 equal; 1 they differ; 2 an image cannot be read",
     "telvan-cli diff \"Hall A/history/20261212-203835\" \"Hall A\""},
    {"history", "PROJECT_DIR [--json]",
     "lists the updates recorded in PROJECT_DIR/history and the evidence kept in\n"
     "PROJECT_DIR/evidence, newest first: an update's time, device address, option,\n"
     "the updater's exit code, checksum and folder; a record of evidence's time,\n"
     "kind (probe or run), line, rules and failures, and file",
     "0 listed (damaged records included, as such); 2 the folder cannot be read",
     "telvan-cli history \"Hall A\""},
    {"report",
     "(PROJECT_DIR [--technician NAME] [--remarks TEXT] [--evidence none|latest|all] |\n"
     "--site) --output FILE.pdf",
     "writes the commissioning report of the configuration as a PDF (A4, or Letter\n"
     "where the locale measures in inches), every page numbered, with the evidence\n"
     "kept by probe --keep and run --keep after the images (latest: the newest of\n"
     "each, the default); with --site, one PDF for every configuration of PROJECTS: a\n"
     "cover with the site's table and problems (as telvan-cli site lists them), then\n"
     "each configuration's report",
     "0 written; 2 the output cannot be written (it is then left as it was), or usage",
     "telvan-cli report \"Hall A\" --output hall-a.pdf --technician \"J. Rossi\""},
    {"new", "NAME [--from OTHER]",
     "creates configuration NAME in the configurator's PROJECTS (the user's data\n"
     "folder when installed, TELVAN_DATA_DIR when set) with the communication\n"
     "defaults at the next free address of 192.168.0.x, and prints its folder and\n"
     "that address. With --from, NAME is a copy of configuration OTHER (a folder or\n"
     "a name in PROJECTS): its three files, not its images nor its history, at the\n"
     "next address of OTHER's subnet that no configuration holds, said first",
     "0 created; 1 the name cannot be used or exists, a file of OTHER cannot be read,\n"
     "or the folder cannot be made; 2 OTHER is no configuration",
     "telvan-cli new \"Hall C\" --from \"Hall B\""},
    {"profile",
     "list | show NAME |\n"
     "place PROJECT_DIR --table read|write --profile NAME\n"
     "  --slave ID --position BYTE [--dry-run] |\n"
     "save PROJECT_DIR --table read|write --rows 4-9 --name NAME\n"
     "  [--model TEXT] [--replace]",
     "slave profiles: a slave's register map kept once as the table's CSV, without\n"
     "slave ID or position, in PROFILES beside PROJECTS (and those shipped with the\n"
     "program). place appends a profile's rows to the table for slave ID, packed from\n"
     "data area byte BYTE, and writes the file only when every row passes the checks\n"
     "and overlaps no other rule; save writes rules of a table as a profile",
     "0 listed, shown, placed (or would be) or saved; 1 the rows were refused or the\n"
     "name cannot be used; 2 usage, a file cannot be read or written, no such profile,\n"
     "or another program holds the configuration",
     "telvan-cli profile place \"Hall A\" --table read --profile \"Energy meter 3-phase\"\n"
     "         --slave 3 --position 40"},
    {"help", "[COMMAND]", "prints this help, or one command's help with an example",
     "0 printed; 2 no such command", "telvan-cli help probe"},
}};

const Command* find(std::string_view name)
{
    // This is a linear search by exact name that returns the first match. It returns nullptr for
    // any other name, including the empty one, since no entry has an empty name. The pointer
    // points into the static table, so it stays valid for the whole run.
    for (const Command& command : kCommands)
        if (command.name == name)
            return &command;
    return nullptr;
}

// `text` with every line after the first indented by `indent`.
std::string indented(std::string_view text, std::string_view indent)
{
    // For example, "a\nb" with indent "  " gives "a\n  b". A text ending in a newline would also
    // end with the indent; no entry in the table ends with one.
    std::string result;
    for (const char c : text) {
        result += c;
        if (c == '\n')
            result += indent;
    }
    return result;
}

} // namespace

std::string usageLine(std::string_view command)
{
    // When the name is not found, this returns the line that run also prints after an unknown
    // command, where it passes an empty name.
    const Command* found = find(command);
    if (!found)
        return "usage: telvan-cli COMMAND ... (telvan-cli --help lists them)\n";
    const std::string prefix = "usage: telvan-cli " + std::string(found->name) + " ";
    // For probe, the prefix "usage: telvan-cli probe " is 24 characters long, so its second
    // argument line starts after 24 spaces and lines up with the first argument.
    return prefix + indented(found->arguments, std::string(prefix.size(), ' ')) + "\n";
}

std::string commandHelp(std::string_view command)
{
    const Command* found = find(command);
    // An empty result stands for an unknown command; run tests for it to report no such command.
    if (!found)
        return {};
    // The help begins with the same usage line a failure prints, then the summary, with a blank
    // line before each later section.
    std::string text = usageLine(command) + "\n" + std::string(found->summary) + "\n";
    // The PROJECT_DIR note is left out for new, inspect, help and site; every other command's help
    // gets it.
    if (found->name != "new" && found->name != "inspect" && found->name != "help" &&
        found->name != "site")
        text += "\nPROJECT_DIR is a configuration's folder, or its name in the configurator's "
                "PROJECTS.\n";
    // "exit codes: " is 12 characters long, so the 12-space indent lines each continued line up
    // under the first code.
    text += "\nexit codes: " + indented(found->exitCodes, "            ") + "\n";
    // The example is not passed through indented, so any extra line must already carry its own
    // spaces.
    text += "\nexample: " + std::string(found->example) + "\n";
    return text;
}

std::string generalHelp()
{
    std::string text;
    // Builds every command's usage in table order, then the fixed notes, then one summary per
    // command in the same order.
    for (const Command& command : kCommands) {
        // Only the first line says "usage: "; the others start with seven spaces so every
        // "telvan-cli" lines up. The prefix length still differs with the name, so each command's
        // continued argument lines align under that command's own first argument.
        const std::string prefix = std::string(text.empty() ? "usage: " : "       ") +
                                   "telvan-cli " + std::string(command.name) + " ";
        // The final newline closes each entry's last line, since the argument texts do not end
        // with one.
        text += prefix + indented(command.arguments, std::string(prefix.size(), ' ')) + "\n";
    }
    // --version has no table entry, so it is added by hand after the commands.
    text += "       telvan-cli --version\n"
            "\n"
            "PROJECT_DIR is a configuration's folder, or its name in the configurator's PROJECTS.\n"
            "\n"
            "exit codes: 0 done or nothing found; 1 the command's finding (errors, differences, a\n"
            "refused import, a failed rule); 2 trouble (usage, input that cannot be read, output\n"
            "that cannot be written, a port that cannot be opened, a configuration another\n"
            "program holds)\n\n";
    for (const Command& command : kCommands) {
        std::string name(command.name);
        // Each name is padded to nine columns to match the nine-space indent of the summaries'
        // continued lines. resize would cut a longer name, but the longest current names have
        // seven characters and so keep two spaces before their summary.
        name.resize(9, ' ');
        text += name + indented(command.summary, "         ") + "\n";
    }
    return text;
}

} // namespace telvan::cli
