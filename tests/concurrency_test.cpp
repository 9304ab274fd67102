// The conversions hold no shared state: several running at once on threads
// give the same bytes as one running alone (run under ThreadSanitizer by the
// test script as well).
#include "TestSupport.h"

#include "convert/Convert.h"

#include <gtest/gtest.h>

#include <filesystem>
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

} // namespace
} // namespace sxfmif
