// Runs the built program as a person would from a shell, for the command
// line's tests: its arguments, its environment, its exit code and its output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cli_test {

struct ProgramRun {
    int code = -1;  // the exit code; -1 if it did not exit by itself
    std::string out;
    std::string err;
};

// Changes to the inherited environment: "NAME=value" sets, "NAME" removes.
// The program gets a runtime folder of its own, as a desktop session gives
// one (without it Qt warns on stderr).
// As `user` (a uid other than -1) the program runs without root's rights,
// which ignore file permissions.
inline ProgramRun runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                             int user = -1) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("dezorir-run-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string outPath = (folder / "out").string(), errPath = (folder / "err").string();
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
        for (const std::string& change : environment) {
            const size_t equals = change.find('=');
            if (equals == std::string::npos) unsetenv(change.c_str());
            else setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        if (user != -1 && (setgid(user) != 0 || setuid(user) != 0)) _exit(126);
        std::vector<char*> argv{const_cast<char*>(DEZORIR_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(DEZORIR_PROGRAM, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ProgramRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const auto slurp = [](const std::string& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    };
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    fs::remove_all(folder);
    return run;
}

}  // namespace cli_test
