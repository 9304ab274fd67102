// Interoperability: GDAL's SXF driver reads every SXF file the MIF/MID to
// SXF conversion writes, with one feature per record and the coordinates and
// attribute values we wrote; MIF/MID pairs written by GDAL convert too.
// Skipped when GDAL is not installed.
#include "MifFixtures.h"

#include "convert/Convert.h"
#include "sxf/uSxfParser.h"
#include "util/CodePage.h"
#include "util/NumText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

// One feature as OgrRead rebuilds it from ogrinfo's printed text: the header line gives the layer
// and fid, and the indented lines below it fill the rest. Attribute values stay strings, so the
// tests compare exactly what GDAL printed.
struct OgrFeature {
    std::string layer;
    // Stays -1 when the header line holds no readable number, which the range check on fid in the
    // tests then reports.
    std::int64_t fid = -1;
    std::map<std::string, std::string> fields;
    std::vector<double> numbers; // every number of the geometry, in order
};

// Flattens a geometry to its numbers. Rings and parts leave no trace: both "(1 2,3 4)" and "((1
// 2),(3 4))" give 1 2 3 4, so callers compare counts and order only. The text must contain a '(',
// because substr throws when find returns npos; OgrRead checks this first.
std::vector<double> GeometryNumbers(const std::string& wkt) {
    std::vector<double> v;
    std::string token;
    // Tokens that are not numbers are dropped, such as the type names of the members inside a
    // collection. Neighbouring separators, as in "),(", also bring empty tokens here.
    auto flush = [&] {
        if (auto d = ParseDouble(token)) v.push_back(*d);
        token.clear();
    };
    for (char c : wkt.substr(wkt.find('(')))
        if (c == ' ' || c == ',' || c == '(' || c == ')') flush();
        else token += c;
    // Takes a last number that no separator follows.
    flush();
    return v;
}

// Runs ogrinfo on a file; fails the test on an ERROR line.
std::vector<OgrFeature> OgrRead(const std::string& path) {
    std::string out, err;
    // The path stands in single quotes for the shell, so it must not contain one itself.
    const int rc = RunCommand("ogrinfo -ro -al -q '" + path + "'", &out, &err);
    // These checks are EXPECT because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one. After a failure the output is still parsed.
    EXPECT_EQ(rc, 0) << err;
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    std::vector<OgrFeature> features;
    for (std::size_t pos = 0; pos < out.size();) {
        std::size_t end = out.find('\n', pos);
        // A last line without a newline ends at the end of the text; pos then passes out.size()
        // and the loop stops.
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line.rfind("OGRFeature(", 0) == 0) {
            OgrFeature f;
            const auto close = line.find("):");
            // The 11 is the length of "OGRFeature(". For "OGRFeature(SHEET):7" close is 16, so the
            // layer is the 5 characters "SHEET" and the fid is read from position 18.
            f.layer = line.substr(11, close - 11);
            f.fid = ParseInt(line.substr(close + 2)).value_or(-1);
            features.push_back(f);
        } else if (!features.empty() && line.rfind("  ", 0) == 0) {
            // An attribute line looks like "  SC_1002 (String) = lake": the name runs from column
            // 2 to the next space, and the value starts 4 characters after the closing bracket.
            // This is tried before the geometry, since an attribute line has a '(' as well.
            const auto eq = line.find(") = ");
            if (eq != std::string::npos) {
                const auto name = line.substr(2, line.find(' ', 2) - 2);
                features.back().fields[name] = line.substr(eq + 4);
            } else if (line.find('(') != std::string::npos) {
                // Replaces rather than appends, so the last geometry line of a feature counts.
                features.back().numbers = GeometryNumbers(line);
            }
        }
    }
    return features;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

// Reads the file back with our own parser, in file order. The test relies on that order, as it
// uses GDAL's fid as an index into this list.
std::vector<TSxfObj> ReadRecords(const std::string& path) {
    std::vector<TSxfObj> objs;
    TSxfReader r;
    EXPECT_TRUE(r.OpenSxf(path)) << r.FailReason;
    // Each record is copied out of Current before the reader moves on to the next one.
    for (bool ok = r.FirstObject(); ok; ok = r.NextObject()) objs.push_back(r.Current);
    return objs;
}

// Twelve top-level clauses, to go with the twelve MID rows the test builds. NONE has a row as
// well, so a clause added here needs another row there.
const std::string kAllClauses = "Point 37.5 55.75\n"
                                "NONE\n"
                                "Line 37.1 55.2 37.3 55.4\n"
                                "Pline Multiple 2\n  2\n37 55\n37.1 55.1\n  3\n37.5 55.5\n37.6 55.6\n37.7 55.5\n"
                                "Region 2\n  4\n37 55\n37 56\n38 56\n38 55\n  3\n37.2 55.2\n37.2 55.4\n37.4 55.4\n"
                                "Text \"\xCD\xE0\xE4\xEF\xE8\xF1\xFC\"\n  37 55 37.2 55.1\n"
                                "Multipoint 2\n37.1 55.1\n37.2 55.2\n"
                                "Rect 37 55 37.5 55.5\n"
                                "RoundRect 37 55 37.5 55.5 0.1\n"
                                "Ellipse 37 55 37.5 55.5\n"
                                "Arc 37 55 37.5 55.5\n  0 90\n"
                                "Collection 2\n  Multipoint 2\n37 55\n37.1 55.1\n  Pline 2\n37 55\n37.5 55.5\n";

} // namespace

TEST(GdalInterop, GdalReadsEverySxfWeWrite) {
    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    std::string mid;
    // The row number is repeated in the name, so a value read back shows which row it came from.
    for (int i = 1; i <= 12; ++i) mid += std::to_string(i) + ",\"\xD0\xE5\xEA\xE0 " + std::to_string(i) + "\"\n";
    // The two data types differ in the unit expected below: degrees as in the MIF for 1, radians
    // for 3.
    for (int item : {1, 3}) {
        for (bool keep : {false, true}) {
            SCOPED_TRACE("data type " + std::to_string(item) + (keep ? ", field names kept" : ""));
            TempDir dir;
            TMifToSxfSettings s;
            s.MifPath = WritePair(dir, MifHeader({"Id Integer", "Name Char(20)"}) + kAllClauses, mid);
            s.SxfPath = dir.File("out.sxf");
            s.DataTypeIndex = item;
            s.KeepFieldNames = keep;
            TConvertOwner owner;
            const auto stats = ConvertMifToSxf(s, owner);
            EXPECT_EQ(stats.Objects, 12);
            const auto records = ReadRecords(s.SxfPath);
            // Keeping the field names adds one record with code 0 ahead of the converted objects,
            // which moves the first of them from fid 0 to fid 1.
            ASSERT_EQ(records.size(), keep ? 13u : 12u);

            const auto features = OgrRead(s.SxfPath);
            ASSERT_EQ(features.size(), records.size());
            for (const auto& f : features) {
                ASSERT_GE(f.fid, 0);
                ASSERT_LT(static_cast<std::size_t>(f.fid), records.size());
                // Records are matched by fid, not by place in the output; the two checks above
                // keep the index in range.
                const TSxfObj& r = records[static_cast<std::size_t>(f.fid)];
                SCOPED_TRACE("record " + std::to_string(f.fid));
                // at() throws when GDAL does not report the field, so a missing one fails the
                // test.
                EXPECT_EQ(f.fields.at("CLCODE"), std::to_string(r.Code));
                // The field name is "SC_" plus the semantic's code. The parser yields CP1251 bytes
                // while ogrinfo prints UTF-8, hence the conversion before comparing.
                for (const auto& sem : r.Semantics)
                    EXPECT_EQ(f.fields.at("SC_" + std::to_string(sem.Code)), Cp1251ToUtf8(SemanticValueText(sem)));
                // The semantics of this object have been compared by now; only its geometry is
                // skipped.
                if (r.Code == 0) continue; // the field-names object: its placeholder point only
                // Points easting first, each with a zero height.
                std::vector<double> want;
                // X is the northing and Y the easting, so the clause "Point 37.5 55.75" is
                // expected as 37.5, 55.75, 0. All parts are joined in order, just as
                // GeometryNumbers flattens them.
                for (const auto& m : r.Metric)
                    for (const auto& p : m.Points) want.insert(want.end(), {p.Y, p.X, 0.0});
                ASSERT_EQ(f.numbers.size(), want.size());
                for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(Near(f.numbers[i], want[i])) << i;
                if (LocalOf(r) == TLocal::Label) {
                    EXPECT_EQ(f.fields.at("TEXT"), Cp1251ToUtf8(r.Metric[0].Text));
                }
            }
            // The values of the MID rows, as GDAL reads them.
            const auto first = *std::find_if(features.begin(), features.end(),
                                             [&](const OgrFeature& f) { return f.fid == (keep ? 1 : 0); });
            EXPECT_EQ(first.fields.at("SC_1002"), "\xD0\xA0\xD0\xB5\xD0\xBA\xD0\xB0 1"); // "Река 1"
            // In radians 37.5 degrees becomes about 0.6545 and 55.75 about 0.9730.
            const double k = item == 3 ? std::numbers::pi / 180 : 1.0;
            ASSERT_GE(first.numbers.size(), 2u);
            EXPECT_TRUE(Near(first.numbers[0], 37.5 * k));
            EXPECT_TRUE(Near(first.numbers[1], 55.75 * k));
        }
    }
}

// Pairs that GDAL writes from a GeoJSON file, in three encodings.
TEST(GdalInterop, PairsWrittenByGdalConvert) {
    // ogr2ogr writes the pair and ogrinfo reads the converted file, so both are needed.
    if (!HaveProgram("ogrinfo") || !HaveProgram("ogr2ogr")) GTEST_SKIP() << "GDAL is not installed";
    const std::string geojson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"name":"NAME_A","label":"Точка А","h":12.5},"geometry":{"type":"Point","coordinates":[37.5,55.75]}},
{"type":"Feature","properties":{"name":"road 1","label":"Дорога","h":null},"geometry":{"type":"LineString","coordinates":[[37.1,55.1],[37.2,55.2],[37.3,55.15]]}},
{"type":"Feature","properties":{"name":"say \"hi\"","label":"","h":1},"geometry":{"type":"MultiLineString","coordinates":[[[37.1,55.1],[37.2,55.2]],[[38.1,56.1],[38.2,56.2]]]}},
{"type":"Feature","properties":{"name":"lake","label":"Озеро","h":2},"geometry":{"type":"Polygon","coordinates":[[[37,55],[38,55],[38,56],[37,56],[37,55]],[[37.2,55.2],[37.4,55.2],[37.4,55.4],[37.2,55.2]]]}}
]})";
    struct Case {
        const char* encoding; // empty: GDAL's default, UTF-8 bytes under Charset "Neutral"
        // False where the encoding has no Cyrillic letters: the labels cannot survive ISO-8859-1,
        // so only the Latin names and the numbers are compared.
        bool cyrillic;
    };
    const Case cases[] = {{"", true}, {"CP1251", true}, {"ISO-8859-1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("encoding ") + (*c.encoding ? c.encoding : "default"));
        TempDir dir;
        WriteText(dir.File("in.geojson"), geojson);
        const std::string lco = *c.encoding ? std::string(" -lco ENCODING=") + c.encoding : "";
        std::string err;
        ASSERT_EQ(RunCommand("ogr2ogr -f 'MapInfo File' -dsco FORMAT=MIF" + lco + " '" + dir.File("g.mif") + "' '" +
                                 dir.File("in.geojson") + "'",
                             nullptr, &err),
                  0)
            << err;
        TMifToSxfSettings s;
        s.MifPath = dir.File("g.mif");
        s.SxfPath = dir.File("g.sxf");
        s.DataTypeIndex = 3;
        TConvertOwner owner;
        const auto stats = ConvertMifToSxf(s, owner);
        EXPECT_EQ(stats.Objects, 4);
        const auto features = OgrRead(s.SxfPath);
        ASSERT_EQ(features.size(), 4u);
        const double k = std::numbers::pi / 180;
        // Codes count up from 1001 in column order: name is 1001, label 1002 and h 1003.
        EXPECT_EQ(features[0].fields.at("SC_1001"), "NAME_A");
        EXPECT_EQ(features[0].fields.at("SC_1003"), "12.5");
        EXPECT_EQ(features[1].fields.at("SC_1001"), "road 1");
        EXPECT_EQ(features[2].fields.at("SC_1001"), "say \"hi\"");
        EXPECT_EQ(features[3].fields.at("SC_1001"), "lake");
        if (c.cyrillic) {
            EXPECT_EQ(features[0].fields.at("SC_1002"), "Точка А");
            EXPECT_EQ(features[3].fields.at("SC_1002"), "Озеро");
        }
        // Easting, northing and height of the single point.
        ASSERT_EQ(features[0].numbers.size(), 3u);
        EXPECT_TRUE(Near(features[0].numbers[0], 37.5 * k));
        EXPECT_TRUE(Near(features[0].numbers[1], 55.75 * k));
        // The polygon keeps its outer ring first and its hole.
        ASSERT_EQ(features[3].numbers.size(), 27u);
        // The outer ring has 5 points and the hole 4, at 3 numbers each, which makes 27. The hole
        // therefore starts at index 15, with its first point 37.2 55.2.
        EXPECT_TRUE(Near(features[3].numbers[15], 37.2 * k));
        EXPECT_TRUE(Near(features[3].numbers[16], 55.2 * k));
    }
}

// A pair GDAL writes with every column type it has and every geometry kind,
// an object without geometry among them; with and without its MID file. The
// object without geometry is counted as left out; GDAL reads one feature per
// object with geometry, with the values of its row.
TEST(GdalInterop, GdalPairWithEveryColumnTypeAndGeometry) {
    if (!HaveProgram("ogrinfo") || !HaveProgram("ogr2ogr")) GTEST_SKIP() << "GDAL is not installed";
    // The second feature has a null geometry but a full set of values, and the later ones set only
    // s and i. The value of big does not fit in 32 bits.
    const std::string geojson = R"({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"s":"a,b \"q\"","i":5,"big":1234567890123,"r":2.5,"d":"2020-01-31","t":"12:34:56","dt":"2020-01-31T12:34:56","b":true},"geometry":{"type":"Point","coordinates":[37.5,55.75]}},
{"type":"Feature","properties":{"s":"x","i":-7,"big":1,"r":-0.125,"d":"1999-12-01","t":"01:02:03","dt":"1999-12-01T01:02:03","b":false},"geometry":null},
{"type":"Feature","properties":{"s":"mp","i":1},"geometry":{"type":"MultiPoint","coordinates":[[37,55],[37.1,55.1]]}},
{"type":"Feature","properties":{"s":"line","i":2},"geometry":{"type":"LineString","coordinates":[[37,55],[37.1,55.1],[37.2,55]]}},
{"type":"Feature","properties":{"s":"mpoly","i":3},"geometry":{"type":"MultiPolygon","coordinates":[[[[37,55],[38,55],[38,56],[37,55]]],[[[39,55],[40,55],[40,56],[39,55]]]]}},
{"type":"Feature","properties":{"s":"coll","i":4},"geometry":{"type":"GeometryCollection","geometries":[{"type":"Point","coordinates":[37,55]},{"type":"LineString","coordinates":[[37,55],[38,56]]}]}}
]})";
    for (const bool withMid : {true, false}) {
        SCOPED_TRACE(withMid ? "with MID" : "without MID");
        TempDir dir;
        WriteText(dir.File("in.geojson"), geojson);
        std::string err;
        ASSERT_EQ(RunCommand("ogr2ogr -f 'MapInfo File' -dsco FORMAT=MIF '" + dir.File("g.mif") + "' '" +
                                 dir.File("in.geojson") + "'",
                             nullptr, &err),
                  0)
            << err;
        // Leaves the MIF alone; the conversion must still succeed, with the one warning expected
        // below.
        if (!withMid) std::filesystem::remove(dir.File("g.mid"));
        TMifToSxfSettings s;
        s.MifPath = dir.File("g.mif");
        s.SxfPath = dir.File("g.sxf");
        s.DataTypeIndex = 3;
        TConvertOwner owner;
        const auto stats = ConvertMifToSxf(s, owner);
        EXPECT_EQ(stats.LeftOut, 1);
        EXPECT_EQ(stats.LeftOutWhy, (std::map<std::string, std::int64_t>{{"no geometry", 1}}));
        EXPECT_EQ(stats.Warnings.size(), withMid ? 0u : 1u);
        const std::int64_t withGeometry = stats.Objects;
        // Six features less the one without geometry give 5. This is only a lower bound; the exact
        // count comes from the statistics and must match what GDAL reads.
        EXPECT_GE(withGeometry, 5);
        // Not const, because the fields are looked up with operator[]: a missing one becomes an
        // empty string and shows as a mismatch instead of throwing.
        auto features = OgrRead(s.SxfPath);
        ASSERT_EQ(static_cast<std::int64_t>(features.size()), withGeometry);
        const double k = std::numbers::pi / 180;
        ASSERT_GE(features[0].numbers.size(), 2u);
        EXPECT_TRUE(Near(features[0].numbers[0], 37.5 * k));
        EXPECT_TRUE(Near(features[0].numbers[1], 55.75 * k));
        if (withMid) {
            // The values of the first row in column order, s to b. Dates and times lose their
            // separators and times gain three digits of milliseconds: 12:34:56 becomes 123456000.
            // The true of b becomes 1.
            const std::map<std::string, std::string> first = {
                {"SC_1001", "a,b \"q\""}, {"SC_1002", "5"}, {"SC_1003", "1234567890123"}, {"SC_1004", "2.5"},
                {"SC_1005", "20200131"}, {"SC_1006", "123456000"}, {"SC_1007", "20200131123456000"},
                {"SC_1008", "1"}};
            for (const auto& [name, value] : first) EXPECT_EQ(features[0].fields[name], value) << name;
            // The last object still has the values of the last row, so the object left out earlier
            // has not shifted the rows against the geometries.
            EXPECT_EQ(features.back().fields["SC_1001"], "coll");
        } else {
            // Without the MID file there are no row values, so the first column must not appear.
            EXPECT_TRUE(features[0].fields.empty() || features[0].fields.count("SC_1001") == 0);
        }
    }
}
