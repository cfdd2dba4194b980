/*
 * Runs the two one-orbit commands. orbitInfoCommand computes the orbit's numbers with the exact
 * sine and prints them. exportOrbitCommand streams the orbit's points as CSV into a file opened
 * with FileWriteBegin, through callbacks that share an ExportContext holding the file, the
 * progress and the last error. The file is committed only when every write succeeded.
 */
#include "cli/orbit.h"

#include <cstdio>
#include <string>

#include "cli/progress.h"
#include "engine/orbit_export.h"
#include "engine/orbit_numbers.h"
#include "platform/pmfilewrite.h"

int orbitInfoCommand(const CommandLine& command) {
    OrbitNumbers numbers;
    computeOrbitNumbers(command.orbit.start, command.k, command.orbit.iterates, MapSine::Exact, &numbers);
    // Only the JSON gets a newline added; the table is printed as orbitNumbersTable returns it.
    const std::string text = command.textFormat ? orbitNumbersTable(numbers) : orbitNumbersJson(numbers) + "\n";
    std::fputs(text.c_str(), stdout);
    return 0;
}

namespace {

struct ExportContext {
    HFILEWRITE file = nullptr;
    RenderProgress* progress = nullptr;
    std::string error;
};

}  // namespace

int exportOrbitCommand(const CommandLine& command) {
    ExportContext context;
    context.file = FileWriteBegin(command.output.c_str(), &context.error);
    if (!context.file) {
        std::fprintf(stderr, "dezorir: %s\n", context.error.c_str());
        return EXIT_BAD_ARGUMENTS;
    }
    bool written = false;
    {
        RenderProgress progress(command.orbit.iterates, command.quiet);
        context.progress = &progress;
        OrbitCsvSink sink;
        sink.context = &context;
        sink.write = [](void* c, const char* data, size_t size) {
            auto* e = static_cast<ExportContext*>(c);
            return FileWriteData(e->file, data, size, &e->error) == TRUE;
        };
        sink.progress = [](void* c, uint64_t done) {
            static_cast<ExportContext*>(c)->progress->replayed.store(done);
            return true;
        };
        written = writeOrbitCsv(command.orbit.start, command.k, command.orbit.iterates, MapSine::Exact, sink);
    }
    // A failed write is discarded rather than committed, and the message it left in context.error
    // is printed below.
    if (!written) {
        FileWriteDiscard(context.file);
    } else if (FileWriteCommit(context.file, &context.error)) {
        return 0;
    }
    std::fprintf(stderr, "dezorir: %s\n", context.error.c_str());
    return EXIT_BAD_ARGUMENTS;
}
