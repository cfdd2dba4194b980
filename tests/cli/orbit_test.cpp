// --orbit-info and --export-orbit as a person runs them: the numbers printed
// against closed forms, the CSV file put in place whole or not at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/cli/program.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

// The number after "key": in one line of JSON.
double jsonNumber(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? NAN : std::strtod(json.c_str() + at + key.size() + 3, nullptr);
}

TEST(OrbitCommands, OrbitInfoPrintsTheKnownNumbers) {
    // At K = 0 J stays 2 pi w; at the hyperbolic fixed point (0, 0) the
    // exponent is the log of [[1, K], [1, 1 + K]]'s larger eigenvalue, at K = 1
    // the square of the golden ratio.
    const ProgramRun still = runProgram({"--orbit-info", "1.8849555921538759,2,1000", "--k", "0"});
    ASSERT_EQ(still.code, 0) << still.err;
    EXPECT_EQ(std::count(still.out.begin(), still.out.end(), '\n'), 1) << still.out;
    EXPECT_NEAR(jsonNumber(still.out, "rotation_number"), 0.3, 1e-15);
    EXPECT_NE(still.out.find("\"regime\":\"regular\""), std::string::npos) << still.out;

    const ProgramRun saddle = runProgram({"--orbit-info", "0,0,100000", "--k", "1"});
    ASSERT_EQ(saddle.code, 0) << saddle.err;
    EXPECT_NEAR(jsonNumber(saddle.out, "lyapunov"), std::log((3.0 + std::sqrt(5.0)) / 2.0), 1e-5);
    EXPECT_NE(saddle.out.find("\"regime\":\"chaotic\""), std::string::npos) << saddle.out;

    const ProgramRun table = runProgram({"--orbit-info", "0,0,100000", "--k", "1", "--format", "text"});
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("\nregime           chaotic (exponent above 0.01)\n"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\nLyapunov exp.    0.9624"), std::string::npos) << table.out;
}

TEST(OrbitCommands, ExportReplacesTheFileWholeOrLeavesItAsItWas) {
    const fs::path folder = fs::temp_directory_path() / ("dezorir-export-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "sub");
    const fs::path target = folder / "orbit.csv";
    std::ofstream(target) << std::string(100'000, 'x');

    const ProgramRun run = runProgram({"--export-orbit", "1,2,3", "--k", "0.5", "--out", target.string()});
    ASSERT_EQ(run.code, 0) << run.err;
    std::ostringstream read;
    read << std::ifstream(target).rdbuf();
    const std::string text = read.str();
    EXPECT_EQ(text.substr(0, 16), "n,J,theta\n0,1,2\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;

    const ProgramRun refused = runProgram({"--export-orbit", "1,2,3", "--out", (folder / "sub").string()});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err, "dezorir: Cannot write " + (folder / "sub").string() + ": it is a folder.\n");
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace cli_test
