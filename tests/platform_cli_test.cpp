// The command line against its environment: interrupted runs, standard output
// that cannot be written, inputs that are not files, targets that are
// write-protected, linked or have long names, two runs saving one pair, and
// batches of folders. What only a process shows (signals, runs at once, a
// shell's redirections, batches on threads) runs the built program; the rest
// runs in this process.
#include "Cli.h"
#include "CliSupport.h"
#include "TestSupport.h"

#include "util/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <ostream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sxfmif {
namespace {

using namespace sxfmif::test;
namespace fs = std::filesystem;


// The program started in the background, its output going to files.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
    std::vector<std::string> all{SXFMIF_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int ExitCode(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until the folder holds n files of the running conversion's own
// (temporary ones); false when the process ended first.
bool WaitForTemps(pid_t pid, const fs::path& dir, std::size_t n) {
    for (;;) {
        std::size_t temps = 0;
        for (const auto& name : Names(dir))
            if (name.find(".tmp-") != std::string::npos) ++temps;
        if (temps >= n) return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

TEST(CliPlatform, SignalsRemoveTemporaryFilesAndExit130) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        fs::create_directory(dir.Path() / "out");
        // The pair's commit waits for this lock: the run is still going
        // when the signal comes, whatever the machine's speed.
        auto lock = std::make_unique<TCommitLock>(dir.File("out/K37007.mif"));
        const pid_t pid = Spawn({"sxf2mif", SharedSheet(), "-o", dir.File("out")}, dir.File("o"), dir.File("e"));
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForTemps(pid, dir.Path() / "out", 2)) << ReadText(dir.File("e"));
        ::kill(pid, sig);
        EXPECT_EQ(ExitCode(pid), 130) << sig;
        EXPECT_EQ(ReadText(dir.File("e")), "sxfmif: interrupted\n") << sig;
        lock.reset();
        EXPECT_EQ(Names(dir.Path() / "out"), std::vector<std::string>{}) << sig;
    }
}

TEST(CliPlatform, TwoRunsSavingOnePairNeverMixIt) {
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    fs::create_directory(dir.Path() / "b");
    fs::copy_file(SharedSheet(), dir.File("b/K37007.SXF"));
    // While another run holds the pair's commit, this one may write its
    // temporary files but must not put either name in place.
    auto lock = std::make_unique<TCommitLock>(dir.File("out/K37007.mif"));
    const pid_t pid = Spawn({"sxf2mif", "-q", SharedSheet(), "-o", dir.File("out")}, dir.File("o"), dir.File("e"));
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForTemps(pid, dir.Path() / "out", 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(dir.File("out/K37007.mif")));
    EXPECT_FALSE(fs::exists(dir.File("out/K37007.mid")));
    lock.reset();
    EXPECT_EQ(ExitCode(pid), 0) << ReadText(dir.File("e"));
    EXPECT_EQ(Names(dir.Path() / "out"), (std::vector<std::string>{"K37007.mid", "K37007.mif"}));

    // Many runs at once into one pair: every pair left behind is whole.
    const std::string mif = ReadText(dir.File("out/K37007.mif")), mid = ReadText(dir.File("out/K37007.mid"));
    std::vector<pid_t> pids;
    for (int i = 0; i < 6; ++i)
        pids.push_back(Spawn({"sxf2mif", "-q", i % 2 ? SharedSheet() : dir.File("b/K37007.SXF"), "-o", dir.File("out")},
                             dir.File("o" + std::to_string(i)), dir.File("e" + std::to_string(i))));
    for (pid_t p : pids) EXPECT_EQ(ExitCode(p), 0);
    EXPECT_EQ(ReadText(dir.File("out/K37007.mif")), mif);
    EXPECT_EQ(ReadText(dir.File("out/K37007.mid")), mid);
    EXPECT_EQ(Names(dir.Path() / "out"), (std::vector<std::string>{"K37007.mid", "K37007.mif"}));
}

TEST(CliPlatform, UnwritableStandardOutputIsAnError) {
    const std::string dump = CliCommand({"dump", SharedSheet()}), info = CliCommand({"info", SharedSheet()});
    for (const std::string& command : {dump + " >/dev/full", info + " >/dev/full", dump + " >&-", info + " >&-",
                                       CliCommand({"--help"}) + " >/dev/full"}) {
        TempDir dir;
        const int status = std::system((command + " 2>" + ShellQuoted(dir.File("e"))).c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 1) << command;
        const std::string err = ReadText(dir.File("e"));
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << command << ": " << err;
        EXPECT_NE(err.find("cannot write"), std::string::npos) << command << ": " << err;
    }
}

// The library's own check: an output stream that takes nothing fails the run
// with one line, whatever printed to it.
TEST(CliPlatform, UnwritableOutputStreamIsAnError) {
    using TArgs = std::vector<std::string>;
    for (const TArgs& args : {TArgs{"sxfmif", "info", SharedSheet()}, TArgs{"sxfmif", "dump", SharedSheet()},
                              TArgs{"sxfmif", "info", TestData("kela_regions.MIF")}, TArgs{"sxfmif", "--help"}}) {
        std::ostream out(nullptr);
        std::ostringstream err;
        EXPECT_EQ(cli::RunCli(args, out, err), 1) << args.back();
        EXPECT_EQ(err.str(), "sxfmif: cannot write the output\n") << args.back();
    }
}

TEST(CliPlatform, InputsThatAreNotFilesAreRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe.sxf").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe.mif").c_str(), 0644), 0);
    fs::create_directory(dir.Path() / "folder.mif");
    using TArgs = std::vector<std::string>;
    for (const TArgs& args : {TArgs{"info", dir.File("pipe.sxf")}, TArgs{"dump", dir.File("pipe.sxf")},
                              TArgs{"sxf2mif", dir.File("pipe.sxf")}, TArgs{"mif2sxf", dir.File("pipe.mif")},
                              TArgs{"sxf2mif", "/dev/zero"}, TArgs{"mif2sxf", "/dev/null"}}) {
        std::string err;
        EXPECT_EQ(Cli(args, nullptr, &err), 1) << args[1];
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << args[1] << ": " << err;
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder.mif", "pipe.mif", "pipe.sxf"}));
}

TEST(CliPlatform, WriteProtectedTargetIsRefusedWithTheReason) {
    TempDir dir;
    WriteText(dir.File("K37007.mif"), "OLD");
    ::chmod(dir.File("K37007.mif").c_str(), 0444);
    fs::copy_file(SharedSheet(), dir.File("K37007.SXF"));
    std::string err;
    EXPECT_EQ(Cli({"sxf2mif", dir.File("K37007.SXF")}, nullptr, &err), 1);
    EXPECT_NE(err.find("K37007.mif: cannot replace: Permission denied"), std::string::npos) << err;
    EXPECT_EQ(ReadText(dir.File("K37007.mif")), "OLD");
    struct stat st {};
    ::stat(dir.File("K37007.mif").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"K37007.SXF", "K37007.mif"}));

    // The same for an SXF target.
    WriteText(dir.File("t.mif"), "Version 300\nColumns 0\nData\nPoint 1 2\n");
    WriteText(dir.File("t.sxf"), "OLD");
    ::chmod(dir.File("t.sxf").c_str(), 0444);
    EXPECT_EQ(Cli({"mif2sxf", dir.File("t.mif")}, nullptr, &err), 1);
    EXPECT_NE(err.find("t.sxf: cannot replace: Permission denied"), std::string::npos) << err;
    EXPECT_EQ(ReadText(dir.File("t.sxf")), "OLD");
}

TEST(CliPlatform, LinkedTargetsAreWrittenThroughTheLink) {
    TempDir dir;
    fs::create_directory(dir.Path() / "real");
    fs::create_directory(dir.Path() / "out");
    WriteText(dir.File("real/a.mif"), "OLD");
    WriteText(dir.File("real/a.mid"), "OLD");
    ::chmod(dir.File("real/a.mid").c_str(), 0640);
    fs::create_symlink("../real/a.mif", dir.File("out/K37007.mif"));
    fs::create_symlink(dir.File("real/a.mid"), dir.File("out/K37007.mid"));
    std::string err;
    ASSERT_EQ(Cli({"sxf2mif", "-q", SharedSheet(), "-o", dir.File("out")}, nullptr, &err), 0) << err;
    EXPECT_TRUE(fs::is_symlink(dir.File("out/K37007.mif")));
    EXPECT_TRUE(fs::is_symlink(dir.File("out/K37007.mid")));
    EXPECT_EQ(ReadText(dir.File("real/a.mif")).rfind("Version", 0), 0u);
    EXPECT_NE(ReadText(dir.File("real/a.mid")), "OLD");
    struct stat st {};
    ::stat(dir.File("real/a.mid").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the replaced file keeps its permissions
    EXPECT_EQ(Names(dir.Path() / "real"), (std::vector<std::string>{"a.mid", "a.mif"}));
    EXPECT_EQ(Names(dir.Path() / "out"), (std::vector<std::string>{"K37007.mid", "K37007.mif"}));
}

TEST(CliPlatform, TargetNamesUpTo255Bytes) {
    for (std::size_t stem : {240u, 245u, 248u, 251u}) {
        TempDir dir;
        const std::string name(stem, 'n');
        fs::copy_file(SharedSheet(), dir.File(name + ".sxf"));
        // An older pair is there to be replaced (its previous MID is kept
        // beside it while the pair is saved).
        WriteText(dir.File(name + ".mif"), "OLD");
        WriteText(dir.File(name + ".mid"), "OLD");
        std::string err;
        ASSERT_EQ(Cli({"sxf2mif", "-q", dir.File(name + ".sxf")}, nullptr, &err), 0) << stem << ": " << err;
        EXPECT_NE(ReadText(dir.File(name + ".mid")), "OLD");
        ASSERT_EQ(Cli({"mif2sxf", "-q", dir.File(name + ".mif"), "-o", dir.File(name + ".sxf")}, nullptr, &err), 0)
            << stem << ": " << err;
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{name + ".mid", name + ".mif", name + ".sxf"}));
    }
}

// A tree of sheets: a/K.sxf, a/b/K.sxf, a/b/c/L.sxf and a text that is no sheet.
void MakeTree(const TempDir& dir) {
    fs::create_directories(dir.Path() / "in/b/c");
    fs::copy_file(SharedSheet(), dir.File("in/K.sxf"));
    fs::copy_file(SharedSheet(), dir.File("in/b/K.SXF"));
    fs::copy_file(SharedSheet(), dir.File("in/b/c/L.sxf"));
    WriteText(dir.File("in/b/notes.txt"), "not a sheet");
}

TEST(CliPlatform, FoldersConvertAsSingleRunsWouldAndMirrorTheTree) {
    TempDir dir;
    MakeTree(dir);
    std::string out, err;
    ASSERT_EQ(CliProcess({"sxf2mif", "-q", SharedSheet(), "-o", dir.Path().string()}, nullptr, &err), 0);
    const std::string mif = ReadText(dir.File("K37007.mif")), mid = ReadText(dir.File("K37007.mid"));

    for (const char* jobs : {"1", "2", "3"}) {
        fs::remove_all(dir.Path() / "out");
        fs::create_directory(dir.Path() / "out");
        ASSERT_EQ(CliProcess({"sxf2mif", "-r", "-j", jobs, dir.File("in"), "-o", dir.File("out")}, &out, &err), 0)
            << err;
        EXPECT_EQ(err, "");
        EXPECT_NE(out.find("3 files: 3 converted, 0 failed"), std::string::npos) << out;
        // One line per file, in the order of the inputs whatever the threads.
        const std::size_t first = out.find(dir.File("in/K.sxf")), second = out.find(dir.File("in/b/K.SXF")),
                          third = out.find(dir.File("in/b/c/L.sxf"));
        EXPECT_TRUE(first < second && second < third && third != std::string::npos) << out;
        for (const char* name : {"out/K", "out/b/K", "out/b/c/L"}) {
            EXPECT_EQ(ReadText(dir.File(std::string(name) + ".mif")), mif) << name;
            EXPECT_EQ(ReadText(dir.File(std::string(name) + ".mid")), mid) << name;
        }
        EXPECT_EQ(Names(dir.Path() / "out"), (std::vector<std::string>{"K.mid", "K.mif", "b"}));
    }

    // Without -r only the folder's own files; back to SXF the same way.
    fs::remove_all(dir.Path() / "out");
    fs::create_directory(dir.Path() / "out");
    ASSERT_EQ(CliProcess({"sxf2mif", "-q", dir.File("in"), "-o", dir.File("out")}, nullptr, &err), 0);
    EXPECT_EQ(Names(dir.Path() / "out"), (std::vector<std::string>{"K.mid", "K.mif"}));
    ASSERT_EQ(CliProcess({"sxf2mif", "-q", "-r", dir.File("in"), "-o", dir.File("mifs")}, nullptr, &err), 2)
        << "the output folder of sxf2mif must exist";
    ASSERT_EQ(CliProcess({"sxf2mif", "-q", "-r", dir.File("in")}, nullptr, &err), 0) << err;
    for (const char* name : {"K", "b/c/L"})
        ASSERT_EQ(CliProcess({"mif2sxf", "-q", dir.File("in/" + std::string(name) + ".mif"), "-o",
                              dir.File(fs::path(name).filename().string() + "-single.sxf")},
                             nullptr, &err),
                  0);
    ASSERT_EQ(CliProcess({"mif2sxf", "-q", "-r", "-j", "2", dir.File("in"), "-o", dir.File("sxf/")}, nullptr, &err), 0)
        << err;
    const std::map<std::string, std::string> single{{"sxf/K.sxf", "K-single.sxf"}, {"sxf/b/K.sxf", "K-single.sxf"},
                                                    {"sxf/b/c/L.sxf", "L-single.sxf"}};
    for (const auto& [batch, one] : single) EXPECT_EQ(ReadBytes(dir.File(batch)), ReadBytes(dir.File(one))) << batch;
}

TEST(CliPlatform, InputsWritingOneOutputAreBothRefused) {
    TempDir dir;
    MakeTree(dir);
    fs::copy_file(SharedSheet(), dir.File("in/b/K.sxf"));
    fs::create_directory(dir.Path() / "out");
    std::string out, err;
    // in/b/K.sxf and in/b/K.SXF both make K.mif; in/K.sxf and in/b/K.sxf
    // given as files (not below a folder) both make out/K.mif.
    EXPECT_EQ(CliProcess({"sxf2mif", "-j", "2", dir.File("in/b"), dir.File("in/K.sxf"), dir.File("in/b/c/L.sxf"), "-o",
                          dir.File("out")},
                         &out, &err),
              1);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;
    for (const char* name : {"in/b/K.SXF: not converted", "in/b/K.sxf: not converted", "in/K.sxf: not converted"})
        EXPECT_NE(err.find(name), std::string::npos) << name << ": " << err;
    EXPECT_NE(err.find("would write the same output " + dir.File("out/K.mif")), std::string::npos) << err;
    EXPECT_NE(out.find("4 files: 1 converted, 3 failed"), std::string::npos) << out;
    EXPECT_EQ(Names(dir.Path() / "out"), (std::vector<std::string>{"L.mid", "L.mif"}));
    // The same file named twice is converted once.
    EXPECT_EQ(CliProcess({"sxf2mif", dir.File("in/K.sxf"), dir.File("in/../in/K.sxf")}, &out, &err), 0);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

// Every input a batch passes over is named with its reason, the rest are
// converted, and the run fails. Each row: what the input folder gets beside
// a good sheet (or a pair), the inputs named, and the line expected.
TEST(CliPlatform, BatchesNameEveryInputTheyPassOver) {
    struct TCase {
        const char* What;
        const char* Command;
        std::function<std::vector<std::string>(const TempDir&)> Make; // the inputs named
        std::function<std::string(const TempDir&)> Line;            // expected on standard error
    };
    const std::vector<TCase> cases = {
        {"a FIFO in a folder", "sxf2mif",
         [](const TempDir& d) {
             ::mkfifo(d.File("in/pipe.sxf").c_str(), 0644);
             return std::vector<std::string>{d.File("in")};
         },
         [](const TempDir& d) { return d.File("in/pipe.sxf") + ": passed over: not a regular file"; }},
        {"a FIFO in a folder of pairs", "mif2sxf",
         [](const TempDir& d) {
             ::mkfifo(d.File("in/pipe.mif").c_str(), 0644);
             return std::vector<std::string>{d.File("in")};
         },
         [](const TempDir& d) { return d.File("in/pipe.mif") + ": passed over: not a regular file"; }},
        {"a subfolder that cannot be read", "sxf2mif",
         [](const TempDir& d) {
             fs::create_directory(d.Path() / "in/locked");
             fs::copy_file(SharedSheet(), d.File("in/locked/K.sxf"));
             fs::permissions(d.Path() / "in/locked", fs::perms::none);
             return std::vector<std::string>{d.File("in"), "-r"};
         },
         [](const TempDir& d) { return d.File("in/locked") + ": cannot list the folder: Permission denied"; }},
        {"a loop of links named", "sxf2mif",
         [](const TempDir& d) {
             fs::create_symlink("loop.sxf", d.Path() / "loop.sxf");
             return std::vector<std::string>{d.File("in"), d.File("loop.sxf")};
         },
         [](const TempDir& d) { return d.File("loop.sxf") + ": passed over: a loop of symbolic links"; }},
        {"a link named before its file", "sxf2mif",
         [](const TempDir& d) {
             fs::create_symlink("in/K.sxf", d.Path() / "link.sxf");
             return std::vector<std::string>{d.File("link.sxf"), d.File("in/K.sxf")};
         },
         [](const TempDir& d) { return d.File("link.sxf") + ": passed over: the same file as " + d.File("in/K.sxf"); }},
        {"a link beside its file in a folder", "mif2sxf",
         [](const TempDir& d) {
             fs::create_symlink("K.mif", d.Path() / "in/link.mif");
             return std::vector<std::string>{d.File("in")};
         },
         [](const TempDir& d) { return d.File("in/link.mif") + ": passed over: the same file as " + d.File("in/K.mif"); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir dir;
        fs::create_directories(dir.Path() / "in");
        fs::create_directories(dir.Path() / "out");
        const bool sxf = std::string_view(c.Command) == "sxf2mif";
        if (sxf) {
            fs::copy_file(SharedSheet(), dir.File("in/K.sxf"));
        } else {
            fs::copy_file(TestData("kela_regions.MIF"), dir.File("in/K.mif"));
            fs::copy_file(TestData("kela_regions.MID"), dir.File("in/K.mid"));
        }
        std::vector<std::string> args = {c.Command, "-q", "-j", "2", "-o", dir.File("out") + (sxf ? "" : "/")};
        for (const std::string& input : c.Make(dir)) args.push_back(input);
        const bool locked = fs::exists(dir.Path() / "in/locked");
        std::error_code ec;
        if (locked && fs::directory_iterator(dir.Path() / "in/locked", ec) != fs::directory_iterator()) {
            fs::permissions(dir.Path() / "in/locked", fs::perms::owner_all);
            std::cout << "[ skipped  ] " << c.What << ": the folder cannot be locked against this user\n";
            continue;
        }
        std::string err;
        EXPECT_EQ(Cli(args, nullptr, &err), 1);
        if (locked) fs::permissions(dir.Path() / "in/locked", fs::perms::owner_all);
        EXPECT_NE(err.find("sxfmif: " + c.Line(dir) + "\n"), std::string::npos) << err;
        EXPECT_EQ(Names(dir.Path() / "out"), sxf ? (std::vector<std::string>{"K.mid", "K.mif"})
                                                 : std::vector<std::string>{"K.sxf"});
    }
}

// Output folders a batch made and no output reached are not left behind;
// those that an output reached, and those that were there, stay.
TEST(CliPlatform, BatchesLeaveNoEmptyFoldersOfTheirOwn) {
    TempDir dir;
    fs::create_directories(dir.Path() / "in/bad/worse");
    fs::create_directories(dir.Path() / "in/good");
    fs::create_directories(dir.Path() / "out/bad");
    fs::copy_file(SharedSheet(), dir.File("in/good/K.sxf"));
    WriteText(dir.File("in/bad/worse/K.sxf"), "not a sheet");
    WriteText(dir.File("in/bad/worse/K.mif"), "not a MIF file");
    std::string err;
    EXPECT_EQ(Cli({"sxf2mif", "-q", "-r", dir.File("in"), "-o", dir.File("out")}, nullptr, &err), 1);
    EXPECT_EQ(Names(dir.Path() / "out"), (std::vector<std::string>{"bad", "good"}));
    EXPECT_EQ(Names(dir.Path() / "out/bad"), std::vector<std::string>{});
    EXPECT_EQ(Cli({"mif2sxf", "-q", "-r", dir.File("in/bad"), "-o", dir.File("sxf/made/")}, nullptr, &err), 1);
    EXPECT_FALSE(fs::exists(dir.Path() / "sxf")) << err;
}

// Interrupts at random moments of batches on two threads and on one: no
// temporary file is ever left, and every output there is whole (pairs
// whole too). The moments are drawn over the length of an uninterrupted
// run; the run's speed decides only where they land.
TEST(CliPlatform, InterruptedBatchesLeaveOnlyWholeOutputs) {
    TempDir dir;
    fs::create_directories(dir.Path() / "in");
    fs::create_directories(dir.Path() / "ref");
    for (int i = 0; i < 2; ++i) fs::copy_file(TestData(i % 2 ? "L3710.SXF" : "K37007.SXF"), dir.File("in/s" + std::to_string(i) + ".sxf"));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(CliProcess({"sxf2mif", "-q", "-j", "2", dir.File("in"), "-o", dir.File("ref")}), 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    std::map<std::string, std::string> whole;
    for (const std::string& name : Names(dir.Path() / "ref")) whole[name] = ReadText(dir.File("ref/" + name));
    ASSERT_EQ(whole.size(), 4u);
    const unsigned seed = std::random_device{}();
    std::mt19937 draws(seed);
    std::uniform_int_distribution<std::chrono::microseconds::rep> moment(0, span.count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    // An interrupted run ends while its other threads still work: in a
    // thread-checking build that is no fault of the run (and no report).
    const char* const tsan = std::getenv("TSAN_OPTIONS");
    const std::string tsanBefore = tsan ? tsan : "";
    ::setenv("TSAN_OPTIONS", (tsanBefore + (tsanBefore.empty() ? "" : ":") + "report_thread_leaks=0").c_str(), 1);
    struct TRestore {
        std::string value;
        bool had;
        ~TRestore() {
            if (had) ::setenv("TSAN_OPTIONS", value.c_str(), 1);
            else ::unsetenv("TSAN_OPTIONS");
        }
    } restore{tsanBefore, tsan != nullptr};
    for (const char* jobs : {"2", "1"}) {
        fs::remove_all(dir.Path() / "out");
        fs::create_directory(dir.Path() / "out");
        for (int run = 0; run < 50; ++run) {
            const pid_t pid = Spawn({"sxf2mif", "-q", "-j", jobs, dir.File("in"), "-o", dir.File("out")}, "/dev/null",
                                    "/dev/null");
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(moment(draws)));
            ::kill(pid, SIGINT);
            // Ended by the handler, finished first, or ended by the signal
            // before the handler was set (nothing made yet).
            const int code = ExitCode(pid);
            ASSERT_TRUE(code == 130 || code == 0 || code == 1000 + SIGINT) << code;
            for (const std::string& name : Names(dir.Path() / "out")) {
                ASSERT_EQ(whole.count(name), 1u) << "-j " << jobs << ", run " << run << ": " << name;
                ASSERT_EQ(ReadText(dir.File("out/" + name)), whole[name]) << name;
                const std::string other = name.substr(0, name.size() - 1) + (name.back() == 'f' ? "d" : "f");
                ASSERT_TRUE(fs::exists(dir.Path() / "out" / other)) << name << " without " << other;
            }
        }
    }
}

} // namespace
} // namespace sxfmif
