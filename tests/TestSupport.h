#pragma once
// Helpers shared by the tests: temporary folders, small SXF images built in
// memory, and the real sheets bundled with the tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace sxfmif::test {

// A fresh empty folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// The project's bundled test data (tests/data): a file by name, the real
// version 4 sheet, the real version 3 sheet and GDAL's default classifier.
std::string TestData(const std::string& name);
std::string SharedSheet();
std::string V3Sheet();
std::string DefaultRsc();

// The names of a folder's entries, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& Folder);
// The (Local, Code) of every record of an SXF file, read back; none when it
// does not open.
std::vector<std::pair<int, int>> SxfRecords(const std::string& Path);

// Runs a command line, returns its exit code; stdout and stderr captured.
int RunCommand(const std::string& command, std::string* out = nullptr, std::string* err = nullptr);
bool HaveProgram(const std::string& name);

// Little-endian builders for SXF images in tests.
struct Bytes {
    std::vector<std::uint8_t> data;
    Bytes& u8(unsigned v);
    Bytes& u16(unsigned v);
    Bytes& u32(std::uint32_t v);
    Bytes& i32(std::int32_t v);
    Bytes& f32(float v);
    Bytes& f64(double v);
    Bytes& raw(const std::string& s);
    Bytes& zeros(std::size_t n);
    Bytes& add(const Bytes& other);
    std::size_t size() const { return data.size(); }
};

// A 452-byte header: real coordinates in metres unless told otherwise.
struct SxfHeaderSpec {
    std::uint32_t version = 0x00040000;
    std::int32_t recordCount = 0;
    std::uint8_t flags96 = 0x1F; // exchange state, real coordinates
    std::uint8_t encoding = 1;   // 1251
    std::int32_t scale = 100000;
    std::uint8_t planeUnit = 0;
    std::uint8_t ellipsoid = 1;
    std::uint8_t projection = 1;
    std::uint8_t coordSystem = 1;
    std::int32_t resolution = 20000;
    std::int32_t deviceFrame[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    double rectFrame[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
Bytes SxfHeaderBytes(const SxfHeaderSpec& spec);

// One record: header fields, then the metric and semantics bytes as given.
struct RecordSpec {
    std::int32_t code = 100;
    std::uint8_t local = 0;
    std::uint8_t flags1 = 4;   // wide
    std::uint8_t flags2 = 4;   // float: doubles
    std::uint16_t subobjects = 0;
    std::uint16_t pointCount = 0;
    std::uint32_t bigPointCount = 0;
    Bytes metric;
    Bytes semantics;
    std::int32_t lengthOverride = -1;
    std::int32_t metricLengthOverride = -1;
};
Bytes RecordBytes(const RecordSpec& spec);

} // namespace sxfmif::test

namespace sxfmif::test {
// True in a build under AddressSanitizer, whose shadow memory and quarantine
// make a process's peak memory say nothing about the program's own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif
} // namespace sxfmif::test
