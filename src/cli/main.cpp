#include "Cli.h"

#include <iostream>

int main(int argc, char* argv[])
{
    return telvan::cli::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
