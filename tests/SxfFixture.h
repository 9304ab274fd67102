#pragma once
// Small SXF files for the conversion tests: records from contours of
// (X northing, Y easting) points stored as doubles, with optional label texts
// and semantics.
#include "TestSupport.h"

#include "sxf/uSxfParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sxfmif::test {

struct FixtureContour {
    FixtureContour() = default;
    FixtureContour(std::vector<std::pair<double, double>> points, std::string text = {})
        : Points(std::move(points)), Text(std::move(text)) {}
    std::vector<std::pair<double, double>> Points; // X (northing), Y (easting)
    std::string Text;                              // stored when the record has texts
};

struct FixtureRecord {
    std::int32_t Code = 100;
    std::uint8_t Local = 0;
    std::vector<FixtureContour> Contours;
    Bytes Semantics;
    bool Texts = false;
};

inline Bytes& StringSemantic(Bytes& b, unsigned code, const std::string& text) {
    return b.u16(code).u8(126).u8(static_cast<unsigned>(text.size())).raw(text).u8(0);
}

// An integer of `kind` bytes (1, 2 or 4) scaled by 10^scale.
inline Bytes& IntSemantic(Bytes& b, unsigned code, unsigned kind, int scale, std::int64_t value) {
    b.u16(code).u8(kind).u8(static_cast<unsigned>(scale) & 0xFF);
    auto v = static_cast<std::uint64_t>(value);
    for (unsigned i = 0; i < kind; ++i) b.u8(static_cast<unsigned>((v >> (8 * i)) & 0xFF));
    return b;
}

inline Bytes& DoubleSemantic(Bytes& b, unsigned code, double value) { return b.u16(code).u8(8).u8(0).f64(value); }

inline Bytes FixtureRecordBytes(const FixtureRecord& r) {
    RecordSpec rec;
    rec.code = r.Code;
    rec.local = r.Local;
    rec.flags1 = static_cast<std::uint8_t>(4 | (r.Semantics.size() ? 2 : 0));
    rec.flags2 = static_cast<std::uint8_t>(4 | (r.Texts ? 8 : 0));
    rec.subobjects = static_cast<std::uint16_t>(r.Contours.empty() ? 0 : r.Contours.size() - 1);
    rec.pointCount = static_cast<std::uint16_t>(r.Contours.empty() ? 0 : r.Contours[0].Points.size());
    for (std::size_t i = 0; i < r.Contours.size(); ++i) {
        const auto& c = r.Contours[i];
        if (i > 0) rec.metric.u16(0).u16(static_cast<unsigned>(c.Points.size()));
        for (const auto& [x, y] : c.Points) rec.metric.f64(x).f64(y);
        if (r.Texts) rec.metric.u8(static_cast<unsigned>(c.Text.size())).raw(c.Text).u8(0);
    }
    rec.semantics = r.Semantics;
    return RecordBytes(rec);
}

// A whole file; the header states the number of records unless
// countRecords is false, which keeps the header's own count.
inline std::vector<std::uint8_t> FixtureFile(SxfHeaderSpec header, const std::vector<FixtureRecord>& records,
                                             bool countRecords = true) {
    if (countRecords) header.recordCount = static_cast<std::int32_t>(records.size());
    Bytes b = SxfHeaderBytes(header);
    for (const auto& r : records) {
        Bytes rec = FixtureRecordBytes(r);
        b.data.insert(b.data.end(), rec.data.begin(), rec.data.end());
    }
    return b.data;
}

// Every record of a file as the reader gives it; the header too when asked.
inline std::vector<TSxfObj> ReadObjects(const std::string& path, TSxfHeader* header = nullptr) {
    TSxfReader r;
    EXPECT_TRUE(r.OpenSxf(path)) << r.FailReason;
    std::vector<TSxfObj> out;
    for (bool ok = r.FirstObject(); ok; ok = r.NextObject()) out.push_back(r.Current);
    if (header) *header = r.Header;
    return out;
}

} // namespace sxfmif::test
