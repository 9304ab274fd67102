// Failures while converting, in both directions: a missing output folder, a
// target that cannot be replaced, a full disk, an input that is missing or cut
// short, and an input that shrinks while it is read. Each ends with one clear
// error naming the file (exit code 1 on the command line), leaves no partial
// output and no temporary file, and leaves an existing target byte for byte
// as it was.
#include "CliSupport.h"
#include "MifFixtures.h"
#include "SxfFixture.h"
#include "TestSupport.h"

#include "convert/Convert.h"
#include "util/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

using namespace sxfmif;
using namespace sxfmif::test;
namespace fs = std::filesystem;

namespace {


// Every file and folder below dir with its bytes ("<dir>" for a folder).
std::map<std::string, std::string> Snapshot(const fs::path& dir, const std::string& except = {}) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(e.path(), dir).string();
        if (name == except) continue;
        files[name] = e.is_directory() ? std::string("<dir>") : ReadText(e.path().string());
    }
    return files;
}

// An SXF file of `records` lines of `points` points each: its MIF text runs
// to hundreds of kilobytes.
std::vector<std::uint8_t> BigSxf(int records, int points) {
    std::vector<FixtureRecord> r(static_cast<std::size_t>(records));
    for (int k = 0; k < records; ++k) {
        auto& rec = r[static_cast<std::size_t>(k)];
        rec.Contours.resize(1);
        for (int i = 0; i < points; ++i) rec.Contours[0].Points.push_back({4850000.0 + i, 7510000.0 + k + i * 0.5});
    }
    return FixtureFile(SxfHeaderSpec{}, r);
}

// A MIF text of a point, then a line of `points` points.
std::string BigMifBody(int points) {
    std::string s = "Point 7510000 4850000\nPline " + std::to_string(points) + "\n";
    for (int i = 0; i < points; ++i) s += std::to_string(7510000 + i) + ".25 " + std::to_string(4850000 + i) + ".75\n";
    return s;
}

// The names that differ between two snapshots, empty when none do.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    std::string changes;
    for (const auto& [name, bytes] : before) {
        auto it = after.find(name);
        if (it == after.end()) changes += " removed " + name;
        else if (it->second != bytes) changes += " changed " + name;
    }
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) changes += " added " + name;
    return changes;
}

struct CliCase {
    const char* name;
    // Puts inputs and existing targets into the folder; returns the
    // arguments after "sxfmif".
    std::function<std::vector<std::string>(const TempDir&)> setup;
    std::string mention; // the error line names this file
    std::string prefix;  // shell words before the program, which then runs as a process
};

// Runs each case and checks its outcome: exit code 1, one line on stderr
// naming the file, nothing on stdout, and the folder exactly as before.
void RunFailureCases(const std::vector<CliCase>& cases) {
    for (const auto& c : cases) {
        TempDir dir;
        const std::vector<std::string> args = c.setup(dir);
        const auto before = Snapshot(dir.Path());
        std::string out, err;
        const int code = c.prefix.empty() ? Cli(args, &out, &err) : CliProcess(args, &out, &err, c.prefix);
        EXPECT_EQ(code, 1) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_NE(err.find(c.mention), std::string::npos) << c.name << ": " << err;
        EXPECT_EQ(out, "") << c.name;
        EXPECT_EQ(Changes(before, Snapshot(dir.Path())), "") << c.name;
    }
}

// A shell prefix that caps the size of every file the program writes; it
// must fail cleanly rather than die of the signal.
const std::string kDiskFull = "ulimit -f 64 && exec ";

} // namespace

TEST(Failure, Sxf2MifFailsCleanly) {
    // Every case converts big.sxf into out/, where big.mif and big.mid exist.
    auto prepared = [](const TempDir& dir, bool mifIsFolder, bool midIsFolder) {
        WriteBytes(dir.File("big.sxf"), BigSxf(4, 5000));
        fs::create_directory(dir.Path() / "out");
        if (mifIsFolder) fs::create_directory(dir.Path() / "out" / "big.mif");
        else WriteText(dir.File("out/big.mif"), "OLD MIF\r\n");
        if (midIsFolder) fs::create_directory(dir.Path() / "out" / "big.mid");
        else WriteText(dir.File("out/big.mid"), "OLD MID\r\n");
        return std::vector<std::string>{"sxf2mif", dir.File("big.sxf"), "-o", dir.File("out")};
    };
    RunFailureCases({
        {"MID target is a folder", [&](const TempDir& d) { return prepared(d, false, true); }, "big.mid", ""},
        {"MIF target is a folder (the MID file is put back)", [&](const TempDir& d) { return prepared(d, true, false); },
         "big.mif", ""},
        {"disk full", [&](const TempDir& d) { return prepared(d, false, false); }, "File too large", kDiskFull},
        {"input missing",
         [&](const TempDir& d) {
             prepared(d, false, false);
             return std::vector<std::string>{"sxf2mif", d.File("gone.sxf"), "-o", d.File("out")};
         },
         "gone.sxf", ""},
        {"input cut inside its header",
         [&](const TempDir& d) {
             prepared(d, false, false);
             auto bytes = BigSxf(1, 2);
             bytes.resize(300);
             WriteBytes(d.File("cut.sxf"), bytes);
             return std::vector<std::string>{"sxf2mif", d.File("cut.sxf"), "-o", d.File("out")};
         },
         "cut.sxf", ""},
    });
}

TEST(Failure, Mif2SxfFailsCleanly) {
    // Every case converts a pair into out/big.sxf, which exists.
    // The arguments end with -o and the output given.
    auto prepared = [](const TempDir& dir, const std::string& mif, const std::string& mid, const std::string& output) {
        WritePair(dir, mif, mid, "big");
        fs::create_directory(dir.Path() / "out");
        WriteText(dir.File("out/big.sxf"), "OLD SXF");
        return std::vector<std::string>{"mif2sxf", dir.File("big.mif"), "-o", output};
    };
    const std::string good = MifHeader({"n Char(5)"}) + BigMifBody(20000);
    RunFailureCases({
        {"output folder missing",
         [&](const TempDir& d) { return prepared(d, good, "a\nb\n", d.File("out/none/big.sxf")); },
         "none/big.sxf", ""},
        {"target is a folder",
         [&](const TempDir& d) {
             fs::create_directory(d.Path() / "folder.sxf");
             return prepared(d, good, "a\nb\n", d.File("folder.sxf"));
         },
         "folder.sxf", ""},
        {"disk full", [&](const TempDir& d) { return prepared(d, good, "a\nb\n", d.File("out/big.sxf")); },
         "File too large", kDiskFull},
        {"MIF file missing",
         [&](const TempDir& d) {
             prepared(d, good, "a\nb\n", "");
             return std::vector<std::string>{"mif2sxf", d.File("gone.mif"), "-o", d.File("out/big.sxf")};
         },
         "gone.mif", ""},
        {"MID file cut short",
         [&](const TempDir& d) { return prepared(d, good, "a\n", d.File("out/big.sxf")); }, "big.mid",
         ""},
        {"MIF file cut inside its header",
         [&](const TempDir& d) {
             return prepared(d, "Version 300\nColumns 1\n  n Char(5)\n", "a\n", d.File("out/big.sxf"));
         },
         "big.mif", ""},
    });
}

// The core names the folder that is missing (the command line refuses a
// missing -o folder before converting, as a usage error).
TEST(Failure, Sxf2MifIntoAMissingFolder) {
    TempDir dir;
    WriteBytes(dir.File("a.sxf"), BigSxf(1, 3));
    TConvertOwner owner;
    try {
        ConvertSxfToMif(dir.File("a.sxf"), dir.File("none"), owner);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_NE(e.File.find("none/a.mi"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Snapshot(dir.Path()).size(), 1u);
}

namespace {

// An owner that cuts the input short at its n-th event.
class ShrinkingOwner : public TConvertOwner {
public:
    ShrinkingOwner(std::string path, std::uintmax_t size, int atEvent)
        : path_(std::move(path)), size_(size), atEvent_(atEvent) {}
    bool ProcessPendingEvents() override {
        if (++events_ == atEvent_) fs::resize_file(path_, size_);
        return true;
    }

private:
    std::string path_;
    std::uintmax_t size_;
    int atEvent_;
    int events_ = 0;
};

} // namespace

// An input cut short while it is read (after the SXF catalogue scan, after
// the first MIF object) is an error, not a shorter output.
TEST(Failure, InputThatShrinksWhileReadIsAnError) {
    {
        TempDir dir;
        // Records of 50000 points (800 kB each): the cut falls between two of
        // them, far beyond any read buffer.
        const auto bytes = BigSxf(4, 50000);
        WriteBytes(dir.File("a.sxf"), bytes);
        fs::create_directory(dir.Path() / "out");
        WriteText(dir.File("out/a.mif"), "OLD");
        const auto before = Snapshot(dir.Path(), "a.sxf");
        ShrinkingOwner owner(dir.File("a.sxf"), 452 + (bytes.size() - 452) / 2, 2); // after the catalogue scan
        try {
            ConvertSxfToMif(dir.File("a.sxf"), dir.File("out"), owner);
            ADD_FAILURE() << "no error";
        } catch (const SxfFormatError& e) {
            EXPECT_NE(std::string(e.what()).find("shrank"), std::string::npos) << e.what();
            EXPECT_EQ(e.File, dir.File("a.sxf"));
        }
        EXPECT_EQ(Changes(before, Snapshot(dir.Path(), "a.sxf")), "");
    }
    {
        TempDir dir;
        const std::string mif = WritePair(dir, MifHeader({}) + BigMifBody(20000), "", "big");
        WriteText(dir.File("big.sxf"), "OLD");
        const auto before = Snapshot(dir.Path(), "big.mif");
        ShrinkingOwner owner(mif, 200000, 1); // at the first object
        TMifToSxfSettings s;
        s.MifPath = mif;
        s.SxfPath = dir.File("big.sxf");
        // Read on this thread, so that the file shrinks before the reading
        // has gone past the first object (read ahead, the pair may be read
        // whole by then).
        s.ReadAhead = false;
        try {
            ConvertMifToSxf(s, owner);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("shrank"), std::string::npos) << e.what();
            EXPECT_EQ(e.File, mif);
        }
        EXPECT_EQ(Changes(before, Snapshot(dir.Path(), "big.mif")), "");
    }
}
