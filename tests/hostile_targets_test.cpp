// Outputs that are not files of our own: a device node, a FIFO, a folder, a
// link to one of them, or one of the run's own inputs. Each is refused with
// a clear error before anything is written, and stays what it was.
#include "CliSupport.h"
#include "MifFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace sxfmif;
using namespace sxfmif::test;
namespace fs = std::filesystem;

namespace {

const std::string kMif = MifHeader({"NAME Char(10)"}) + "Point 37.5 55.5\nPoint 37.6 55.6\n";
const std::string kMid = "\"a\"\n\"b\"\n";

// What a target was made as, to see that it still is.
enum class TKind { Node, Fifo, Folder, File };

TKind KindOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return TKind::File;
    if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) return TKind::File;
    if (S_ISCHR(st.st_mode)) return TKind::Node;
    if (S_ISFIFO(st.st_mode)) return TKind::Fifo;
    if (S_ISDIR(st.st_mode)) return TKind::Folder;
    return TKind::File;
}

// Makes a target of a kind; false (and why) where this system does not let us.
bool Make(TKind kind, const std::string& path, std::string& why) {
    switch (kind) {
    case TKind::Node:
        // the null device's numbers, as a node of our own in the scratch folder
        if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return true;
        why = "cannot make a device node here (not the superuser?)";
        return false;
    case TKind::Fifo: return ::mkfifo(path.c_str(), 0644) == 0;
    case TKind::Folder: return fs::create_directory(path);
    case TKind::File: return true;
    }
    return false;
}

} // namespace

TEST(HostileTargets, DevicesFifosFoldersAndLinksToThemAreNeverReplaced) {
    struct Case {
        const char* what;
        TKind kind;
        bool viaLink;
        // the command, given the scratch folder's MIF, SXF and the target
        std::function<std::vector<std::string>(const TempDir&, const std::string&)> args;
    };
    const Case cases[] = {
        {"mif2sxf -o NODE", TKind::Node, false,
         [](const TempDir& d, const std::string& t) { return std::vector<std::string>{"mif2sxf", d.File("t.mif"), "-o", t}; }},
        {"mif2sxf -o FIFO", TKind::Fifo, false,
         [](const TempDir& d, const std::string& t) { return std::vector<std::string>{"mif2sxf", d.File("t.mif"), "-o", t}; }},
        {"mif2sxf --merge -o LINK-TO-NODE", TKind::Node, true,
         [](const TempDir& d, const std::string& t) {
             return std::vector<std::string>{"mif2sxf", "--merge", d.File("t.mif"), "-o", t};
         }},
        {"map-template -o FIFO", TKind::Fifo, false,
         [](const TempDir& d, const std::string& t) { return std::vector<std::string>{"map-template", d.File("t.mif"), "-o", t}; }},
        {"map-template -o LINK-TO-NODE", TKind::Node, true,
         [](const TempDir& d, const std::string& t) { return std::vector<std::string>{"map-template", d.File("t.mif"), "-o", t}; }},
        {"sxf2mif when out/K37007.mif is a node", TKind::Node, false,
         [](const TempDir& d, const std::string&) {
             return std::vector<std::string>{"sxf2mif", SharedSheet(), "-o", d.File("out") + "/"};
         }},
        {"sxf2mif when out/K37007.mid is a FIFO", TKind::Fifo, false,
         [](const TempDir& d, const std::string&) {
             return std::vector<std::string>{"sxf2mif", SharedSheet(), "-o", d.File("out") + "/"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WritePair(dir, kMif, kMid);
        fs::create_directory(dir.File("out"));
        std::string target = dir.File("target.sxf");
        if (std::string(c.what).starts_with("sxf2mif"))
            target = dir.File(c.kind == TKind::Node ? "out/K37007.mif" : "out/K37007.mid");
        std::string why;
        if (!Make(c.kind, target, why)) {
            std::cerr << "[ SKIPPED  ] " << c.what << ": " << why << "\n";
            continue;
        }
        std::string named = target;
        if (c.viaLink) {
            named = dir.File("link.sxf");
            fs::create_symlink(target, named);
        }
        std::string out, err;
        EXPECT_NE(Cli(c.args(dir, named), &out, &err), 0);
        EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
        EXPECT_TRUE(KindOf(target) == c.kind) << "the target was replaced";
        // nothing else appeared beside the target: no pair, no temporary file
        for (const auto& e : fs::directory_iterator(dir.File("out"))) {
            if (e.path().string() != target) ADD_FAILURE() << "left behind: " << e.path();
        }
    }
}

TEST(HostileTargets, AnOutputThatIsAnInputIsRefused) {
    struct Case {
        const char* what;
        const char* target; // in the scratch folder
        bool link;
    };
    const Case cases[] = {
        {"map-template -o the MIF", "t.mif", false},
        {"map-template -o the MID", "t.mid", false},
        {"map-template -o a link to the MID", "t.mid", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WritePair(dir, kMif, kMid);
        std::string named = dir.File(c.target);
        if (c.link) {
            named = dir.File("link.json");
            fs::create_symlink(dir.File(c.target), named);
        }
        std::string out, err;
        EXPECT_NE(Cli({"map-template", dir.File("t.mif"), "-o", named}, &out, &err), 0);
        EXPECT_NE(err.find("would replace the MIF or MID file"), std::string::npos) << err;
        EXPECT_EQ(ReadText(dir.File("t.mif")), kMif);
        EXPECT_EQ(ReadText(dir.File("t.mid")), kMid);
    }
}
