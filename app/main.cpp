// lapline: the game's launcher. Parses the command line, wires a backend set and runs the loop.
#include "app/CommandLine.h"
#include "app/Launcher.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const lap::app::ParseResult parsed = lap::app::ParseCommandLine(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "lapline: %s\n\n%s", parsed.error.c_str(), lap::app::Usage().c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(lap::app::Usage().c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::puts(lap::app::VersionText().c_str());
        return 0;
    }
    return lap::app::RunGame(parsed.options);
}
