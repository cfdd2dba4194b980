// The program's entry: the viewer, or what the command line asks for instead.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/orbit.h"
#include "cli/periodic.h"
#include "cli/render.h"
#include "cli/verify.h"
#include "ui/viewer.h"

// Turns the command line, without the program's own name (skipped only when argc is above zero, so
// argc 0 gives an empty list), into a CommandLine, and on a parse failure prints the reason to
// stderr and returns EXIT_BAD_ARGUMENTS. Help and version print their text and return 0, and the
// other non-viewer modes return their command's own exit code. Only Viewer mode reaches runViewer,
// with the parsed picture.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    CommandLine command;
    std::string error;
    if (!parseCommandLine(args, &command, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return EXIT_BAD_ARGUMENTS;
    }
    switch (command.mode) {
    case CommandMode::Help:
        std::fputs(usageText().c_str(), stdout);
        return 0;
    case CommandMode::Version:
        std::printf("%s\n", versionText().c_str());
        return 0;
    case CommandMode::Render:
        return renderCommand(command);
    case CommandMode::Verify:
        return verifyCommand(command);
    case CommandMode::OrbitInfo:
        return orbitInfoCommand(command);
    case CommandMode::ExportOrbit:
        return exportOrbitCommand(command);
    case CommandMode::PeriodicOrbit:
        return periodicOrbitCommand(command);
    case CommandMode::Viewer:
        break;
    }
    return runViewer(command.picture);
}
