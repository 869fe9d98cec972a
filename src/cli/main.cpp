#include "Cli.h"
#include "CliTexts.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <unistd.h>

int main(int argc, char* argv[])
{
    // A reader that went away is reported like any other failed write, not by dying silently.
    std::signal(SIGPIPE, SIG_IGN);
    int code = telvan::cli::run(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                std::cerr, std::cin, isatty(STDIN_FILENO) == 1);
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        telvan::cli::sayFailure(std::cerr, telvan::Msg::CliStdoutFailed,
                                {error ? std::strerror(error) : std::strerror(EIO)});
        code = 2;
    }
    return code;
}
