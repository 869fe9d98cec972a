/*
 * Writes a commissioning report as a PDF, either for one project folder or, with --site, for the
 * site read from the data directory's projects folder. Options are taken out first; what remains
 * must be empty with --site and exactly the folder otherwise, and --technician, --remarks and
 * --evidence belong to the single-folder form only. Because fonts and the PDF writer need a GUI
 * application, one is created off screen when none exists yet and lives until the function
 * returns.
 */
#include "ReportCommand.h"

#include "CliSupport.h"
#include "CommandHelp.h"
#include "CommissioningReport.h"
#include "site/SiteList.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace telvan::cli {

int report(std::vector<std::string> arguments, std::ostream& out, std::ostream& err)
{
    const std::optional<std::string> output = takeOption(arguments, "--output");
    const std::optional<std::string> technician = takeOption(arguments, "--technician");
    const std::optional<std::string> remarks = takeOption(arguments, "--remarks");
    const std::optional<std::string> evidence = takeOption(arguments, "--evidence");
    const bool wholeSite = takeFlag(arguments, "--site");
    // --evidence must be none, latest or all; when it is absent, the chain below falls through to
    // Latest.
    if (arguments.size() != (wholeSite ? 0u : 1u) || !output || output->empty() ||
        (wholeSite && (technician || remarks || evidence)) ||
        (evidence && *evidence != "none" && *evidence != "latest" && *evidence != "all")) {
        err << usageLine("report");
        return 2;
    }
    if (!wholeSite && !isProjectFolder(arguments[0], err))
        return 2;
    // Fonts and the PDF writer need a GUI application; no screen is needed for it.
    std::unique_ptr<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        // A platform the user has already set in QT_QPA_PLATFORM is left alone.
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // argc and argv are static because QGuiApplication keeps referring to them for as long as
        // it exists.
        static int argc = 1;
        static char name[] = "telvan-cli";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    if (wholeSite) {
        const DataLocations locations = resolveDataLocations(runningProgramDir(), std::nullopt);
        const auto progress = progressOnTerminal(err);
        const Site site = readSite(locations.dataDir / kProjectsFolder, cliTexts(), progress);
        const ReportWrite written =
            writeSiteReport(site, pathToUtf8(locations.dataDir.lexically_normal().filename()),
                            pathFromUtf8(*output), progress);
        if (!written.written) {
            err << "telvan-cli: " << describe(*written.failure, cliTexts()) << '\n';
            return 2;
        }
        // The count shown is the number of site entries read, with the page count of the written
        // file.
        out << *output << ": " << site.entries.size() << " configurations, " << written.pages
            << (written.pages == 1 ? " page" : " pages") << '\n';
        return 0;
    }
    const std::filesystem::path folder = pathFromUtf8(arguments[0]);
    ReportRequest request{.projectDir = folder,
                          .configurationName = pathToUtf8(folder.lexically_normal().filename()),
                          .technician = technician.value_or(""),
                          .remarks = remarks.value_or(""),
                          .evidence = evidence == "none"  ? EvidenceShown::None
                                      : evidence == "all" ? EvidenceShown::All
                                                          : EvidenceShown::Latest};
    // A folder given with a trailing separator has an empty filename: "proj/" stays "proj/" after
    // normalising, so the name is taken from its parent path instead, giving "proj".
    if (request.configurationName.empty())
        request.configurationName = pathToUtf8(folder.lexically_normal().parent_path().filename());
    const ReportWrite written = writeCommissioningReport(request, pathFromUtf8(*output));
    if (!written.written) {
        err << "telvan-cli: " << describe(*written.failure, cliTexts()) << '\n';
        return 2;
    }
    out << *output << ": " << written.pages << (written.pages == 1 ? " page" : " pages") << '\n';
    return 0;
}

} // namespace telvan::cli
