// Runs the built program as a person would from a shell, for the command
// line's tests: its arguments, its environment, its exit code and its output.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Changes to the inherited environment: "NAME=value" sets, "NAME" removes.
// The program gets a runtime folder of its own, as a desktop session gives
// one (without it Qt warns on stderr). As `user` (a uid other than -1) it
// runs without root's rights, which ignore file permissions. The program is
// spawned, not forked, since the test process has threads of its own.
inline ProgramRun runProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
                             int user = -1) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("dezorir-run-" + std::to_string(::getpid()));
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    const std::string outPath = (folder / "out").string(), errPath = (folder / "err").string();

    std::vector<std::string> variables{"XDG_RUNTIME_DIR=" + (folder / "runtime").string()};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) variables.push_back(*e);
    for (const std::string& change : environment) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(variables, [&name](const std::string& v) { return v.rfind(name + "=", 0) == 0; });
        if (change.find('=') != std::string::npos) variables.push_back(change);
    }
    std::vector<std::string> command;
    if (user != -1)
        command = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
                   "--clear-groups"};
    command.push_back(DEZORIR_PROGRAM);
    command.insert(command.end(), args.begin(), args.end());
    const auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> p;
        for (std::string& s : strings) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    };
    std::vector<char*> argv = pointers(command), envp = pointers(variables);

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
