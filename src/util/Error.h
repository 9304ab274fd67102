#pragma once
// Errors of the core library. Every error names the file it concerns and,
// where known, the place inside it: a byte offset and record number for
// binary files, a line number for text files.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace sxfmif {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A file could not be opened, created, read or written.
class FileError : public Error {
public:
    FileError(std::string file, const std::string& what)
        : Error(file + ": " + what), File(std::move(file)) {}
    std::string File;
};

// An SXF file is not what it claims to be.
class SxfFormatError : public Error {
public:
    SxfFormatError(std::string file, std::int64_t offset, std::int64_t record, const std::string& what)
        : Error(Compose(file, offset, record, what)), File(std::move(file)), Offset(offset), Record(record) {}
    std::string File;
    std::int64_t Offset;
    std::int64_t Record; // 1-based, 0 when not inside a record
private:
    static std::string Compose(const std::string& file, std::int64_t offset, std::int64_t record,
                               const std::string& what) {
        std::string s = file + ": ";
        if (offset >= 0) s += "byte " + std::to_string(offset) + ": ";
        if (record > 0) s += "record " + std::to_string(record) + ": ";
        return s + what;
    }
};

// A MIF or MID text holds something that cannot be read.
class MifFormatError : public Error {
public:
    MifFormatError(std::string file, std::int64_t line, const std::string& what)
        : Error(file + ":" + std::to_string(line) + ": " + what), File(std::move(file)), Line(line) {}
    std::string File;
    std::int64_t Line; // 1-based
};

// A classifier (.rsc) file is damaged or not a classifier.
class RscFormatError : public Error {
public:
    RscFormatError(std::string file, std::int64_t offset, const std::string& what)
        : Error(file + ": byte " + std::to_string(offset) + ": " + what), File(std::move(file)), Offset(offset) {}
    std::string File;
    std::int64_t Offset;
};

} // namespace sxfmif
