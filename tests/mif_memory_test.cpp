// Peak memory of MIF/MID to SXF on pairs with one huge row, line, cell or
// column list: it stays bounded whatever their size. Measured from the
// resource usage of a child process running the built program (a bound, not
// a timing).
#include "MifFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sxfmif;
using namespace sxfmif::test;

extern char** environ;

namespace {

// Runs the program with the given arguments (output discarded); its exit
// code and its peak resident memory in kilobytes.
struct ChildRun {
    int exitCode = -1;
    long peakKb = 0;
};
ChildRun RunMeasured(std::vector<std::string> args) {
    args.insert(args.begin(), SXFMIF_CLI_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn shares the parent's memory until the program starts, so
    // the child's peak is the program's own, not a copy of this process.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    int status = 0;
    struct rusage usage {};
    if (spawned == 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.peakKb = usage.ru_maxrss;
    }
    return run;
}

// A file written piece by piece, so that this process never holds it whole
// (a program started from it inherits its peak memory).
class PieceFile {
public:
    explicit PieceFile(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {}
    ~PieceFile() {
        if (f_) std::fclose(f_);
    }
    PieceFile& Add(const std::string& text, std::size_t times = 1) {
        for (std::size_t i = 0; i < times; ++i) std::fwrite(text.data(), 1, text.size(), f_);
        return *this;
    }

private:
    std::FILE* f_;
};

} // namespace

TEST(MifMemory, HugeRowsLinesCellsAndColumnListsStayBounded) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "peak memory is measured in the build without sanitizers";
    constexpr long kBoundKb = 64 * 1024;
    const std::string h = MifHeader({"a Char(10)", "b Integer"});
    struct Case {
        const char* name;
        std::function<void(PieceFile& mif, PieceFile& mid)> write;
    };
    const Case cases[] = {
        {"a MID row of 24 MB against 2 columns",
         [&](PieceFile& mif, PieceFile& mid) {
             mif.Add(h + "Point 1 2\nPoint 3 4\n");
             mid.Add("1,2,", 6000000).Add("\nx,1\n");
         }},
        {"one MID cell of 24 MB",
         [&](PieceFile& mif, PieceFile& mid) {
             mif.Add(h + "Point 1 2\n");
             mid.Add("\"").Add("abcd", 6000000).Add("\",1\n");
         }},
        {"a MIF line of 48 MB",
         [&](PieceFile& mif, PieceFile& mid) {
             mif.Add(h + "Point 1 2 ").Add("3 4 ", 12000000).Add("\nPen (1,2,0)\n");
             mid.Add("x,1\n");
         }},
        {"Columns 1000000",
         [&](PieceFile& mif, PieceFile& mid) {
             mif.Add("Version 300\nDelimiter \",\"\nColumns 1000000\n");
             for (int i = 0; i < 1000000; ++i) mif.Add("  c" + std::to_string(i) + " Integer\n");
             mif.Add("Data\nPoint 1 2\n");
             mid.Add("1\n");
         }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string mif = dir.File("t.mif");
        {
            PieceFile mifFile(mif), midFile(dir.File("t.mid"));
            c.write(mifFile, midFile);
        }
        const ChildRun run = RunMeasured({"mif2sxf", mif, "-o", dir.File("out.sxf"), "-q"});
        EXPECT_EQ(run.exitCode, 0) << c.name;
        EXPECT_GT(run.peakKb, 0) << c.name;
        EXPECT_LT(run.peakKb, kBoundKb) << c.name;
        const ChildRun info = RunMeasured({"info", mif});
        EXPECT_EQ(info.exitCode, 0) << c.name;
        EXPECT_LT(info.peakKb, kBoundKb) << c.name;
    }
}
