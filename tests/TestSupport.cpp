/*
 * Gives the tests scratch folders, whole-file reads and writes, shell runs and hand-built SXF
 * images. The builders append to a growing byte vector in little-endian order, so the order of the
 * calls fixes each field's offset. A test typically joins a header with its records, writes the
 * bytes into a temporary folder and reads the result back through the parser. Loading this code
 * also sets an environment variable that started programs inherit.
 */
#include "TestSupport.h"

#include "sxf/uSxfParser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <sys/wait.h>

namespace sxfmif::test {

namespace {

// Every sheet written under the tests, by the library or by the program
// they start, carries one fixed day in its passport: a run that crosses
// midnight, or one in a time zone a day away from UTC, writes the same bytes
// as any other.
[[maybe_unused]] const bool DatePinned = [] {
    ::setenv("SOURCE_DATE_EPOCH", "1797422400", 1);
    // The value is only there to give the constant an initializer, which is what makes setenv run
    // during static initialization.
    return true;
}();

} // namespace

// create_directory returns false when the name is already taken, so another random number is
// tried. Other failures, such as a missing parent folder, throw at once.
TempDir::TempDir() {
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        auto p = std::filesystem::temp_directory_path() / ("sxfmif-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

// Owner rights are put back first, because entries cannot be deleted from a folder that a test
// made read-only. Errors land in ec and are dropped, since a destructor must not throw.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::string& path) {
    auto b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string TestData(const std::string& name) {
    return std::string(SXFMIF_TEST_DATA) + "/" + name;
}

std::string SharedSheet() { return TestData("K37007.SXF"); }
std::string V3Sheet() { return TestData("L3710.SXF"); }
std::string DefaultRsc() { return TestData("default.rsc"); }

// The redirections follow the command, so in a pipeline or list they apply to its last part. Both
// files must be read before dir goes out of scope and deletes them.
int RunCommand(const std::string& command, std::string* out, std::string* err) {
    TempDir dir;
    std::string o = dir.File("out"), e = dir.File("err");
    std::string full = command + " >'" + o + "' 2>'" + e + "'";
    int status = std::system(full.c_str());
    if (out) *out = ReadText(o);
    if (err) *err = ReadText(e);
    if (status == -1) return -1;
    // A raw wait status is not an exit code: exit code 2 is commonly held as 512. An end by signal
    // gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

Bytes& Bytes::u8(unsigned v) {
    data.push_back(static_cast<std::uint8_t>(v));
    return *this;
}
// Low byte first: 0x1234 is stored as 34 12. The wider integers are built from this one.
Bytes& Bytes::u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
Bytes& Bytes::u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
Bytes& Bytes::i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
// The bit pattern is copied, not the value converted: 1.0f is stored as 00 00 80 3F.
Bytes& Bytes::f32(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
}
Bytes& Bytes::f64(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    u32(static_cast<std::uint32_t>(u));
    return u32(static_cast<std::uint32_t>(u >> 32));
}
Bytes& Bytes::raw(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    return *this;
}
Bytes& Bytes::zeros(std::size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
}

Bytes& Bytes::add(const Bytes& other) {
    data.insert(data.end(), other.data.begin(), other.data.end());
    return *this;
}

// The file header takes 400 bytes and the data descriptor 52. Padding is written as differences of
// offsets, so a field added inside a gap must shrink that gap.
Bytes SxfHeaderBytes(const SxfHeaderSpec& s) {
    Bytes b;
    b.raw(std::string("SXF", 3)).u8(0).u32(400).u32(s.version).u32(0);
    b.raw("20240101").zeros(4);         // 16..27
    b.raw("T-00-000").zeros(24);        // 28..59 nomenclature
    b.i32(s.scale);                      // 60
    b.raw("TEST").zeros(28);            // 64..95 sheet name
    b.u8(s.flags96).u8(s.encoding).u8(0).u8(0); // 96..99
    b.u32(0);                            // 100 EPSG
    for (double d : s.rectFrame) b.f64(d); // 104..167
    b.zeros(64);                         // 168..231 geo frame
    b.u8(s.ellipsoid).u8(0).u8(s.projection).u8(s.coordSystem).u8(s.planeUnit).u8(0).u8(0).u8(0); // 232..239
    b.zeros(312 - 240);
    b.i32(s.resolution);                 // 312
    for (std::int32_t v : s.deviceFrame) b.i32(v); // 316..347
    b.i32(0);                            // 348 frame code
    b.zeros(400 - 352);
    b.raw(std::string("DAT", 3)).u8(0).u32(52).raw("T-00-000").zeros(24);
    b.i32(s.recordCount).u8(s.flags96).u8(s.encoding).u8(0).u8(0).u32(0);
    // Catches a field of the wrong width, but not two fields of equal size swapped.
    if (b.size() != 452) throw std::logic_error("header builder is off");
    return b;
}

// The fixed part is 32 bytes, so 16 bytes of metric and 7 of semantics give a length of 55. An
// override of 0 or more changes only the number written, never the bytes that follow, which lets a
// test build a record whose lengths disagree with its content.
Bytes RecordBytes(const RecordSpec& s) {
    Bytes b;
    auto metricLen = static_cast<std::int32_t>(s.metric.size());
    auto length = static_cast<std::int32_t>(32 + s.metric.size() + s.semantics.size());
    b.u32(0x7FFF7FFF)
        .i32(s.lengthOverride >= 0 ? s.lengthOverride : length)
        .i32(s.metricLengthOverride >= 0 ? s.metricLengthOverride : metricLen)
        .i32(s.code)
        .u32(0)
        .u8(s.local)
        .u8(s.flags1)
        .u8(s.flags2)
        .u8(0xF0)
        .u32(s.bigPointCount)
        .u16(s.subobjects)
        .u16(s.pointCount);
    b.data.insert(b.data.end(), s.metric.data.begin(), s.metric.data.end());
    b.data.insert(b.data.end(), s.semantics.data.begin(), s.semantics.data.end());
    return b;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& Folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder)) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::pair<int, int>> SxfRecords(const std::string& Path) {
    TSxfReader reader;
    std::vector<std::pair<int, int>> records;
    if (!reader.OpenSxf(Path)) return records;
    for (bool ok = reader.FirstObject(); ok; ok = reader.NextObject())
        records.emplace_back(reader.Current.Local, reader.Current.Code);
    return records;
}

} // namespace sxfmif::test
