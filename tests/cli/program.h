// Runs the built program as a person would from a shell, for the command
// line's tests: its arguments, its environment, its exit code and its output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace cli_test {

struct ProgramRun {
    int code = -1;  // the exit code; -1 if it did not exit by itself
    std::string out;
    std::string err;
};

// The inherited environment with a runtime folder of the program's own, as a
// desktop session gives one (without it Qt warns on stderr), and changes:
// "NAME=value" sets, "NAME" removes.
inline std::vector<std::string> programEnvironment(const std::filesystem::path& folder,
                                                   const std::vector<std::string>& environment) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    std::vector<std::string> variables{"XDG_RUNTIME_DIR=" + (folder / "runtime").string()};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) variables.push_back(*e);
    for (const std::string& change : environment) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(variables, [&name](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
        if (change.find('=') != std::string::npos) variables.push_back(change);
    }
    return variables;
}

inline std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// Runs the program with its stderr on a terminal of its own and its stdout
// nowhere, and gives what it wrote to the terminal. With `until`, the program
// is ended once that text has appeared.
inline ProgramRun runProgramOnTerminal(const std::vector<std::string>& args, const std::string& until = "") {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("dezorir-tty-" + std::to_string(::getpid()));
    std::vector<std::string> variables = programEnvironment(folder, {});
    std::vector<std::string> command{DEZORIR_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv = pointersTo(command), envp = pointersTo(variables);
    ProgramRun run;
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return run;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, ptsname(terminal), O_RDWR | O_NOCTTY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned == 0) {
        // Read until the child has gone and the terminal has nothing left.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        bool ended = false, exited = false;
        int status = 0;
        for (;;) {
            pollfd ready{terminal, POLLIN, 0};
            if (poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN)) {
                char buffer[4096];
                const ssize_t got = read(terminal, buffer, sizeof buffer);
                if (got > 0) {
                    run.err.append(buffer, size_t(got));
                    continue;
                }
            }
            if (exited) break;
            if (!ended && ((!until.empty() && run.err.find(until) != std::string::npos) ||
                           std::chrono::steady_clock::now() > giveUp)) {
                kill(child, SIGTERM);
                ended = true;
            }
            exited = waitpid(child, &status, WNOHANG) == child;
        }
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(terminal);
    fs::remove_all(folder);
    return run;
}

// The program's environment is the test's, changed as programEnvironment
// says. As `user` (a uid other than -1) it runs without root's rights, which
// ignore file permissions. The program is spawned, not forked, since the
// test process has threads of its own.
inline ProgramRun runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                             int user = -1) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("dezorir-run-" + std::to_string(::getpid()));
    std::vector<std::string> variables = programEnvironment(folder, environment);
    const std::string outPath = (folder / "out").string(), errPath = (folder / "err").string();
    std::vector<std::string> command;
    if (user != -1)
        command = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
                   "--clear-groups"};
    command.push_back(DEZORIR_PROGRAM);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv = pointersTo(command), envp = pointersTo(variables);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    ProgramRun run;
    if (spawned == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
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
