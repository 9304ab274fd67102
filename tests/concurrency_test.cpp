// The conversions hold no shared state: several running at once on threads
// give the same bytes as one running alone (run under ThreadSanitizer by the
// test script as well).
#include "MifFixtures.h"
#include "TestSupport.h"

#include "convert/Convert.h"
#include "convert/detail/MifReadAhead.h"
#include "util/Error.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sxfmif {
namespace {

using namespace sxfmif::test;
namespace fs = std::filesystem;

TEST(Concurrency, ConversionsOnThreadsMatchSingleRuns) {
    TempDir dir;
    fs::create_directory(dir.Path() / "one");
    TConvertOwner owner;
    ConvertSxfToMif(SharedSheet(), dir.File("one"), owner);
    TMifToSxfSettings settings;
    settings.MifPath = dir.File("one/K37007.mif");
    settings.SxfPath = dir.File("one/K37007.sxf");
    TConvertOwner back;
    ConvertMifToSxf(settings, back);

    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<std::string> errors(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        const std::string folder = dir.File("t" + std::to_string(t));
        fs::create_directory(folder);
        threads.emplace_back([&errors, t, folder, mif = settings.MifPath] {
            try {
                TConvertOwner o;
                ConvertSxfToMif(SharedSheet(), folder, o);
                TMifToSxfSettings s;
                s.MifPath = mif; // the same input read by every thread at once
                s.SxfPath = folder + "/K37007.sxf";
                TConvertOwner b;
                ConvertMifToSxf(s, b);
            } catch (const std::exception& e) {
                errors[static_cast<std::size_t>(t)] = e.what();
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        const std::string folder = "t" + std::to_string(t) + "/";
        EXPECT_EQ(errors[static_cast<std::size_t>(t)], "");
        for (const char* name : {"K37007.mif", "K37007.mid", "K37007.sxf"})
            EXPECT_EQ(ReadBytes(dir.File(folder + name)), ReadBytes(dir.File(std::string("one/") + name))) << folder << name;
    }
}

// Every call a receiver gets, written out whole, and the thread it came on.
struct CallLog : TMifObjectReceiver {
    std::string text;
    std::thread::id thread;
    bool otherThread = false;
    std::size_t objects = 0;
    std::size_t giveUpAt = 0; // 0: never; else throws at that object

    void Number(double v) {
        char buf[32];
        text.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
        text += ' ';
    }
    void Seen() { otherThread = otherThread || std::this_thread::get_id() != thread; }
    void MifObjectsBegin(int Percent) override {
        Seen();
        text += "begin " + std::to_string(Percent) + "\n";
    }
    void MifWarning(const std::string& Text) override {
        Seen();
        text += "warning " + Text + "\n";
    }
    void MifObject(const TMifObject& o, int Percent) override {
        Seen();
        if (++objects == giveUpAt) throw std::runtime_error("given up");
        text += "object " + std::to_string(Percent) + " " + std::to_string(o.Kind) + " " + o.Clause + " " +
                std::to_string(o.Line) + " " + std::to_string(o.Row) + " " + std::to_string(o.NotNumbers) + " " +
                std::to_string(o.PointsLeftOut) + " [" + o.Text + "] " + std::to_string(o.TextUtf8) + " ";
        Number(o.Angle);
        for (const TMifPoint& p : o.Points) {
            Number(p.X);
            Number(p.Y);
            text += std::to_string(p.Part) + ";";
        }
        text += "|" + std::to_string(o.Values.size());
        for (const TSiteSem& v : o.Values)
            text += "|" + std::to_string(v.Code) + "," + v.Value + "," + v.Name + "," + std::to_string(v.Utf8);
        text += "\n";
    }
};

// Reads the pair with its calls passed on directly or from a thread ahead:
// the log, and the error's text (empty: none).
std::pair<std::string, std::string> ReadLogged(const std::string& path, bool threaded, std::size_t giveUpAt = 0,
                                               std::int64_t* rowsRead = nullptr) {
    CallLog log;
    log.thread = std::this_thread::get_id();
    log.giveUpAt = giveUpAt;
    detail::TMifReadAhead ahead(log, threaded);
    TMifReader reader(&ahead);
    reader.MaxObjectPoints = 30000;
    std::string error;
    try {
        ahead.Read(reader, path);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_FALSE(log.otherThread);
    if (rowsRead) *rowsRead = reader.RowsRead;
    return {log.text, error};
}

// A pair of many objects over a wide, mostly empty table: points, lines,
// texts that wait for their angle, a collection, an object past the points
// an object keeps, one larger than a batch's room, rows short and long,
// a text that is not UTF-8, and NAN coordinates.
std::string ManyObjectsPair(const test::TempDir& dir, int objects, int rows) {
    std::vector<std::string> columns;
    for (int c = 0; c < 60; ++c) columns.push_back("C" + std::to_string(c) + (c % 7 == 3 ? " Float" : " Char(30)"));
    std::string mif = test::MifHeader(columns, "Delimiter \",\"", "UTF-8");
    std::string mid;
    for (int i = 0; i < objects; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 9) {
        case 0: mif += "Point " + n + " " + n + ".5\n"; break;
        case 1: mif += "Pline 3\n1 2\n3 4." + n + "\n5 6\n    Pen (1,2,0)\n"; break;
        case 2: mif += "Text \"label " + n + "\"\n 1 2 3 4\n Angle " + std::to_string(i % 360) + "\n"; break;
        case 3: mif += "Collection 2\nMultipoint 2\n1 1 2 2\nPline 2 0 0 " + n + " 1\n"; break;
        case 4: mif += "Point nan 3\n"; break;
        default: mif += "Line 0 " + n + " 1 1\n"; break;
        }
        if (i == 500) {
            mif += "Pline 40000\n";
            for (int k = 0; k < 40000; ++k) mif += std::to_string(k) + " " + std::to_string(k % 97) + "\n";
        }
        if (i < rows) {
            std::string row;
            for (int c = 0; c < 60; ++c) {
                if (c > 0) row += ",";
                if ((i + c) % 13 == 0) row += "\"v" + std::to_string(i) + "\"";
                if (c == 3) row += std::to_string(i) + ".25";
            }
            if (i % 50 == 7) row = "\"short\"";
            if (i % 50 == 9) row += ",surplus";
            if (i == 11) row += ",\"\xEF\xF0\xE8\"";
            mid += row + "\n";
        }
        if (i == 500 && i < rows) mid += "\"big\"\n";
    }
    return test::WritePair(dir, mif, mid);
}

// The receiver of a pair read ahead gets every call the reader makes, in the
// reader's order and on the caller's thread: objects over several batches,
// warnings between them and at the end, and an object larger than a batch.
TEST(MifReadAhead, SameCallsInTheSameOrder) {
    test::TempDir dir;
    const std::string path = ManyObjectsPair(dir, 3000, 3000);
    const auto direct = ReadLogged(path, false);
    const auto ahead = ReadLogged(path, true);
    EXPECT_EQ(direct.second, "");
    EXPECT_GT(direct.first.size(), 1000000u);
    EXPECT_NE(direct.first.find("warning"), std::string::npos);
    EXPECT_EQ(ahead, direct);
}

// An error of the reader reaches the caller after every object read before
// it, as the same error; a receiver that gives up stops the reader early.
TEST(MifReadAhead, ErrorsComeAfterTheObjectsBeforeThem) {
    test::TempDir dir;
    const std::string path = ManyObjectsPair(dir, 3000, 2000); // rows for 2000 objects of 3000
    const auto direct = ReadLogged(path, false);
    EXPECT_NE(direct.second.find("no row for object"), std::string::npos) << direct.second;
    EXPECT_EQ(ReadLogged(path, true), direct);

    test::TempDir big;
    const std::string many = ManyObjectsPair(big, 60000, 60000);
    std::int64_t rows = 0;
    const auto givenUp = ReadLogged(many, true, 700, &rows);
    EXPECT_EQ(givenUp.second, "given up");
    EXPECT_LT(rows, 20000);
    EXPECT_EQ(givenUp.first, ReadLogged(many, false, 700).first);
}

// Converting with the pair read ahead writes the same sheet and warnings:
// one real pair, a sheet of two, and a pair with many objects to warn of.
TEST(MifReadAhead, SameSheetEitherWay) {
    TempDir dir;
    TConvertOwner owner;
    ConvertSxfToMif(SharedSheet(), dir.File(""), owner);
    fs::copy_file(dir.File("K37007.mif"), dir.File("B.mif"));
    fs::copy_file(dir.File("K37007.mid"), dir.File("B.mid"));
    const std::vector<std::vector<std::string>> inputs = {
        {dir.File("K37007.mif")}, {dir.File("K37007.mif"), dir.File("B.mif")}, {ManyObjectsPair(dir, 2000, 2000)}};
    for (const auto& pairs : inputs) {
        std::vector<std::uint8_t> sheets[2];
        std::vector<std::string> warnings[2];
        for (const bool ahead : {false, true}) {
            const std::string folder = ahead ? "ahead" : "direct";
            fs::create_directories(dir.Path() / folder);
            TMifToSxfSettings s;
            if (pairs.size() > 1) s.MifPaths = pairs;
            else s.MifPath = pairs[0];
            s.SxfPath = dir.File(folder + "/sheet.sxf");
            s.RscPath = test::TestData("default.rsc");
            s.ReadAhead = ahead;
            TConvertOwner o;
            warnings[ahead] = ConvertMifToSxf(s, o).Warnings;
            sheets[ahead] = ReadBytes(s.SxfPath);
        }
        EXPECT_EQ(sheets[1], sheets[0]) << pairs[0];
        EXPECT_EQ(warnings[1], warnings[0]) << pairs[0];
        if (pairs[0].ends_with("t.mif")) {
            EXPECT_GT(warnings[0].size(), 3u);
        }
    }
}

} // namespace
} // namespace sxfmif
