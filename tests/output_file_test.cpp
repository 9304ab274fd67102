#include "TestSupport.h"

#include "util/FileSystem.h"
#include "util/OutputFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <vector>

namespace sxfmif {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteText;

// Several megabytes in pieces of odd sizes (whole buffers go out one way, the
// rest another), bytes changed in place and read back before the end, and a
// write past the end that later appends follow: the file holds exactly what
// a plain in-memory copy does.
TEST(OutputFile, LargeFilesHoldExactlyTheBytesWritten) {
    TempDir dir;
    const std::string target = dir.File("out.bin");
    std::vector<std::uint8_t> expected;
    TOutputFile out(target);
    std::uint32_t seed = 1;
    auto piece = [&](std::size_t n) {
        std::vector<std::uint8_t> bytes(n);
        for (auto& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(seed >> 16);
        }
        return bytes;
    };
    for (std::size_t n : {std::size_t{1}, std::size_t{4095}, std::size_t{1} << 20, std::size_t{777777},
                          std::size_t{3} << 20, std::size_t{13}}) {
        const auto bytes = piece(n);
        out.Write(bytes.data(), bytes.size());
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    ASSERT_EQ(out.Size(), expected.size());

    const std::vector<std::uint8_t> patch = {0xAA, 0xBB, 0xCC};
    for (std::uint64_t at : {std::uint64_t{10}, std::uint64_t{(2u << 20) + 3}}) {
        out.WriteAt(at, patch.data(), patch.size());
        std::copy(patch.begin(), patch.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::vector<std::uint8_t> back(5);
    ASSERT_EQ(out.ReadAt((2u << 20) + 1, back.data(), back.size()), back.size());
    EXPECT_TRUE(std::equal(back.begin(), back.end(), expected.begin() + (2 << 20) + 1));

    // Past the end: a gap of zeros, then the bytes; appending goes on after them.
    const std::uint64_t far = expected.size() + 100;
    out.WriteAt(far, patch.data(), patch.size());
    expected.resize(static_cast<std::size_t>(far), 0);
    expected.insert(expected.end(), patch.begin(), patch.end());
    const auto tail = piece((1 << 20) + 5);
    out.Write(tail.data(), tail.size());
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(out.Size(), expected.size());

    out.Commit();
    EXPECT_EQ(ReadBytes(target), expected);
}

// A file dropped with writes still under way leaves the old target as it was
// and nothing beside it.
TEST(OutputFile, DroppedWhileWritingLeavesTheOldTarget) {
    TempDir dir;
    const std::string target = dir.File("out.bin");
    const std::vector<std::uint8_t> old = {1, 2, 3};
    test::WriteBytes(target, old);
    {
        TOutputFile out(target);
        const std::vector<std::uint8_t> block(std::size_t{5} << 20, 0x5A);
        out.Write(block.data(), block.size());
    }
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

// Temporary files registered for removal on an interrupt: past the slots set
// aside when the program is loaded (a batch of many jobs or layers), every
// one is removed; a slot let go is taken again, and its file stays.
TEST(TempFiles, EveryRegisteredFileIsRemovedPastTheSlotsSetAside) {
    TempDir dir;
    const int files = 2 * kTempSlots + 10;
    std::vector<int> slots;
    for (int i = 0; i < files; ++i) {
        const std::string path = dir.File("t" + std::to_string(i));
        WriteText(path, "x");
        slots.push_back(RegisterTempFile(path));
        ASSERT_GE(slots.back(), 0) << i;
    }
    // Each let go and taken again by a name that is not there.
    const int kept[] = {3, kTempSlots + 5};
    for (const int i : kept) {
        UnregisterTempFile(slots[static_cast<std::size_t>(i)]);
        EXPECT_EQ(RegisterTempFile(dir.File("again")), slots[static_cast<std::size_t>(i)]) << i;
    }
    RemoveRegisteredFiles();
    for (int i = 0; i < files; ++i)
        EXPECT_EQ(std::filesystem::exists(dir.File("t" + std::to_string(i))), i == kept[0] || i == kept[1]) << i;
    for (const int slot : slots) UnregisterTempFile(slot);
}

// The output's folder renamed while files are written in it (a user tidying
// up during a batch): a file dropped there, one committed, one an interrupt
// removes and the lock of a commit leave nothing of the program's own in
// the folder, wherever it now is, and the committed file is in it.
TEST(OutputFile, AFolderRenamedMeanwhileKeepsNoTemporaryFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows refuses to rename a folder with open files in it";
#else
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directory(dir.File("out"));
    const std::string folder = dir.File("out"), moved = dir.File("moved");
    const auto files = [&](const std::string& where) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(where)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        auto dropped = std::make_unique<TOutputFile>(folder + "/dropped.mif");
        auto committed = std::make_unique<TOutputFile>(folder + "/done.mif");
        auto interrupted = std::make_unique<TOutputFile>(folder + "/cut.mif");
        auto lock = std::make_unique<TCommitLock>(folder + "/done.mif");
        for (TOutputFile* f : {dropped.get(), committed.get(), interrupted.get()}) f->Write("Version 300\n");
        ASSERT_EQ(files(folder).size(), 4u);
        fs::rename(folder, moved);
        dropped.reset();
        committed->Commit();
        lock.reset();
        RemoveRegisteredFiles(); // as an interrupt does
        EXPECT_EQ(files(moved), std::vector<std::string>{"done.mif"});
        EXPECT_EQ(ReadBytes(moved + "/done.mif").size(), 12u);
        EXPECT_FALSE(fs::exists(folder));
    }
#endif
}

} // namespace
} // namespace sxfmif
