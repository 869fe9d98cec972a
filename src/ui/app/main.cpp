#include "app/CommandLine.h"
#include "app/GuardedApplication.h"
#include "app/MainWindow.h"
#include "app/ProgramWindows.h"
#include "app/QtMessageBoxes.h"
#include "app/QtUrlOpener.h"
#include "app/QuitOnFirstPaint.h"
#include "app/UiText.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[])
{
    // --version and --help answer without a display; a reader that went away is a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    const telvan::ProgramOptions options =
        telvan::parseProgramOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.exitCode) {
        std::ostream& stream = *options.exitCode == 0 ? std::cout : std::cerr;
        stream << options.message << std::flush;
        // A full or closed standard output is a failure, as it is for telvan-cli.
        if (!stream || std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::cerr << "Telvan_DMX: cannot write to standard output\n";
            return 2;
        }
        return *options.exitCode;
    }
    telvan::GuardedApplication application(argc, argv);
    telvan::QtMessageBoxes boxes;
    telvan::QtUrlOpener urlOpener;
    telvan::SocketIcmpEchoClient echoClient;
    telvan::SpawnProgramRunner programRunner;
    telvan::SystemClock clock;
    telvan::CurlHttpGet http;
    std::filesystem::path programDir = telvan::runningProgramDir();
    if (programDir.empty())
        programDir = QCoreApplication::applicationDirPath().toStdU16String();
    telvan::ProgramWindows windows(telvan::resolveDataLocations(programDir, options.dataDir),
                                   {boxes, urlOpener, echoClient, programRunner, clock, http});
    boxes.useTexts(windows.mainWindow().strings());
    application.onFailure = [&boxes, &windows](const std::string& reason) {
        boxes.error(windows.mainWindow().strings()[telvan::Msg::UnexpectedFailure] + reason);
    };
    // For timing the start-up as a whole process: the program ends once its window has painted.
    telvan::QuitOnFirstPaint quitOnFirstPaint;
    if (std::getenv("TELVAN_QUIT_WHEN_SHOWN"))
        windows.mainWindow().installEventFilter(&quitOnFirstPaint);
    windows.mainWindow().show();
    return application.exec();
}
