// Memory stays bounded whatever an SXF file holds: one huge record, a line
// of millions of points, a record whose length claims the whole file. Each
// case runs the built program in a child process and checks the peak
// resident memory the system reports for it (a bound, not a timing).
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace sxfmif::test;

namespace {

constexpr long kBoundKb = 64 * 1024;

// The measuring process. A process started by fork carries the peak memory
// of the process it was forked from, so the program is started from a fresh
// image of this test binary (re-executed with SXFMIF_PEAK_FD set): it runs
// the program, waits for it and writes getrusage(RUSAGE_CHILDREN)'s peak
// and the exit status to that descriptor, before the tests would start.
__attribute__((constructor)) void MeasureWhenAsked(int argc, char** argv, char**) {
    const char* fdText = std::getenv("SXFMIF_PEAK_FD");
    if (!fdText || argc < 2) return;
    const int fd = std::atoi(fdText);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[1], argv + 1);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    rusage ru{};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    const long report[2] = {ru.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128};
    const bool written = ::write(fd, report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::_exit(written ? 0 : 1);
}

// Peak resident memory, in KB, of the program run with args (its output
// thrown away).
long PeakKb(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::setenv("SXFMIF_PEAK_FD", fd.c_str(), 1);
        std::vector<std::string> copies = args;
        copies.insert(copies.begin(), SXFMIF_CLI_PATH);
        std::string self = "/proc/self/exe";
        std::vector<char*> argv{self.data()};
        for (auto& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(self.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    long report[2] = {-1, -1};
    const bool got = ::read(fds[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(middle, &status, 0);
    EXPECT_TRUE(got);
    EXPECT_NE(report[1], 127) << "the program could not be started";
    return report[0];
}

// Writes a file from pieces without holding it: each piece is a pattern
// written `times` times.
class BigFile {
public:
    explicit BigFile(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {}
    ~BigFile() {
        if (f_) std::fclose(f_);
    }
    BigFile(const BigFile&) = delete;
    BigFile& operator=(const BigFile&) = delete;
    BigFile& Put(const Bytes& b, std::size_t times = 1) {
        for (std::size_t i = 0; i < times; ++i) std::fwrite(b.data.data(), 1, b.data.size(), f_);
        return *this;
    }
    // Extends the file to size bytes (a hole the system need not store).
    void Extend(long size) {
        std::fflush(f_);
        if (::ftruncate(::fileno(f_), size) != 0) ADD_FAILURE() << "cannot extend the file";
    }

private:
    std::FILE* f_;
};

Bytes Header(std::int32_t records) {
    SxfHeaderSpec spec;
    spec.recordCount = records;
    return SxfHeaderBytes(spec);
}

// A record header for a body of the given lengths.
Bytes RecordHead(std::uint32_t metricLength, std::uint32_t semanticsLength, std::uint8_t flags1, std::uint8_t flags2,
                 std::uint32_t points) {
    RecordSpec r;
    r.flags1 = flags1;
    r.flags2 = flags2;
    r.pointCount = points > 0xFFFE ? 0xFFFF : static_cast<std::uint16_t>(points);
    r.bigPointCount = points > 0xFFFE ? points : 0;
    r.lengthOverride = static_cast<std::int32_t>(32 + metricLength + semanticsLength);
    r.metricLengthOverride = static_cast<std::int32_t>(metricLength);
    return RecordBytes(r); // the header alone: no metric or semantics given
}

Bytes SmallLine() {
    RecordSpec r;
    r.pointCount = 2;
    r.metric.f64(5000000).f64(7500000).f64(5000010).f64(7500010);
    return RecordBytes(r);
}

// One record with `entries` one-byte semantic entries (5 bytes each).
void ManySemantics(const std::string& path, std::uint32_t entries) {
    BigFile f(path);
    Bytes point;
    point.f64(5000000).f64(7500000);
    Bytes entry;
    entry.u16(7).u8(1).u8(0).u8(3);
    f.Put(Header(2)).Put(RecordHead(16, 5 * entries, 4 | 2, 4, 1)).Put(point).Put(entry, entries).Put(SmallLine());
}

// One line of `points` float points (8 bytes each).
void LongLine(const std::string& path, std::uint32_t points) {
    BigFile f(path);
    Bytes point;
    point.f32(5000000).f32(7500000);
    Bytes many;
    for (int i = 0; i < 1000; ++i) many.add(point);
    f.Put(Header(2)).Put(RecordHead(8 * points, 0, 0, 4, points)).Put(many, points / 1000).Put(SmallLine());
}

// One line of `points` points of two 16-bit numbers (4 bytes each).
void ShortLine(const std::string& path, std::uint32_t points) {
    BigFile f(path);
    Bytes many;
    for (int i = 0; i < 1000; ++i) many.u16(100).u16(200);
    f.Put(Header(2)).Put(RecordHead(4 * points, 0, 0, 0, points)).Put(many, points / 1000).Put(SmallLine());
}

// A first record whose length is the rest of a sparse file of `size` bytes.
void LengthIsTheFile(const std::string& path, long size) {
    BigFile f(path);
    f.Put(Header(1)).Put(RecordHead(static_cast<std::uint32_t>(size - 452 - 32), 0, 4, 4, 1));
    f.Extend(size);
}

} // namespace

TEST(SxfMemory, PeakStaysBoundedWhateverTheInput) {
    if (kUnderAddressSanitizer) GTEST_SKIP() << "peak memory is measured in the build without sanitizers";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"2 million semantic entries in one record", [](const std::string& p) { ManySemantics(p, 2'000'000); }},
        {"700 thousand semantic entries, a record within the length limit",
         [](const std::string& p) { ManySemantics(p, 700'000); }},
        {"a line of 10 million points", [](const std::string& p) { LongLine(p, 10'000'000); }},
        {"a line of 500 thousand points, within the limits", [](const std::string& p) { LongLine(p, 500'000); }},
        {"a line of a million 4-byte points", [](const std::string& p) { ShortLine(p, 1'000'000); }},
        {"a first record as long as a 256 MB file", [](const std::string& p) { LengthIsTheFile(p, 256L << 20); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.File("big.sxf");
        c.make(path);
        const std::vector<std::vector<std::string>> runs = {
            {"info", path}, {"dump", path}, {"sxf2mif", path, "-o", dir.File(""), "--quiet"}};
        for (const auto& run : runs) {
            const long kb = PeakKb(run);
            EXPECT_GT(kb, 0) << c.name << ": " << run[0];
            EXPECT_LT(kb, kBoundKb) << c.name << ": " << run[0] << " peaked at " << kb / 1024 << " MB";
        }
    }
}
