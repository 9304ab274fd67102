// Labels as MIF Text objects: the box that gives a text its size and place,
// compared with the box GDAL's MapInfo writer makes, and read back.
#include "OgrInfo.h"
#include "TestSupport.h"

#include "convert/Convert.h"
#include "sxf/uSxfParser.h"
#include "mif/detail/TextPlace.h"
#include "util/CodePage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>

using namespace sxfmif;
using namespace sxfmif::test;

namespace {

// One Text object of a MIF text: its string as written, box and angle.
struct MifText {
    std::string Text;
    detail::TTextBox Box;
    double Angle = 0;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::vector<double> Numbers(std::string_view s) {
    std::vector<double> v;
    while (true) {
        s = Trimmed(s);
        if (s.empty()) break;
        auto end = s.find(' ');
        auto n = ParseDouble(s.substr(0, end));
        EXPECT_TRUE(n) << s;
        v.push_back(n.value_or(0));
        if (end == std::string_view::npos) break;
        s.remove_prefix(end);
    }
    return v;
}

std::vector<MifText> TextObjects(const std::string& mif) {
    std::vector<MifText> out;
    const auto lines = Lines(mif);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view l = Trimmed(lines[i]);
        if (l.rfind("Angle ", 0) == 0 && !out.empty()) out.back().Angle = ParseDouble(l.substr(6)).value_or(-1);
        if (l.rfind("Text \"", 0) != 0 || i + 1 >= lines.size()) continue;
        MifText t;
        t.Text = std::string(l.substr(6, l.size() - 7));
        const auto v = Numbers(lines[++i]);
        EXPECT_EQ(v.size(), 4u) << lines[i];
        if (v.size() == 4) t.Box = {v[0], v[1], v[2], v[3]};
        out.push_back(t);
    }
    return out;
}

double AngleDiff(double a, double b) {
    double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

// The box is the bounding rectangle of the text turned about its start; the
// start, width and height come back from it (after the box was rounded to
// centimetres as the MIF text holds it).
TEST(TextPlace, BoxOfATurnedTextAndBack) {
    EXPECT_EQ(detail::NormalAngle(-30), 330);
    EXPECT_EQ(detail::NormalAngle(720), 0);
    const auto flat = detail::TextBoxOf({1000, 2000, 0, 100, 40});
    EXPECT_EQ(flat.MinE, 1000);
    EXPECT_EQ(flat.MinN, 2000);
    EXPECT_EQ(flat.MaxE, 1100);
    EXPECT_EQ(flat.MaxN, 2040);
    const auto up = detail::TextBoxOf({1000, 2000, 90, 100, 40});
    EXPECT_EQ(up.MinE, 960); // the text stands on its right-hand side
    EXPECT_EQ(up.MaxE, 1000);
    EXPECT_EQ(up.MaxN, 2100);

    auto round2 = [](double v) { return std::round(v * 100) / 100; };
    for (double angle : {0.0, 12.5, 30.0, 45.0, 89.99, 90.0, 135.0, 180.0, 200.0, 225.0, 270.0, 300.0, 359.9}) {
        for (double w : {100.0, 7.2}) {
            const double h = 40;
            const detail::TTextPlace place{7501234.567, 4871234.891, angle, w, h};
            auto box = detail::TextBoxOf(place);
            box = {round2(box.MinE), round2(box.MinN), round2(box.MaxE), round2(box.MaxN)};
            const auto back = detail::TextPlaceOf(box, angle, h);
            EXPECT_NEAR(back.E, place.E, 0.01) << angle << " " << w;
            EXPECT_NEAR(back.N, place.N, 0.01) << angle << " " << w;
            EXPECT_NEAR(back.Width, w, 0.02) << angle << " " << w;
            EXPECT_NEAR(detail::TextHeightOf(box, angle, w / h), h, 0.01) << angle << " " << w;
        }
    }
}

TEST(TextPlace, HeightFromTheBaselineWithAFloor) {
    const double mm = 100; // 1 mm at 1:100 000, in metres
    struct Case {
        const char* what;
        detail::TLabelInput in;
        std::optional<double> height;
        double angle, width, h;
    } cases[] = {
        // 3 characters on 300 m: 100 m each, 0.6 of the height.
        {"baseline", {true, 0, 0, true, 0, 300, 3, 3, false}, std::nullopt, 90, 300, 300 / 3 / 0.6},
        {"short baseline: the floor", {true, 0, 0, true, 30, 0, 3, 3, false}, std::nullopt, 0, 0.6 * mm * 3, mm},
        {"one point: the default", {true, 5, 5, false, 0, 0, 4, 4, false}, std::nullopt, 0, 0.6 * 2 * mm * 4, 2 * mm},
        {"letters spaced along a river", {true, 0, 0, true, -200, 0, 1, 5, true}, std::nullopt, 180, 0.6 * 200 / 0.6 * 5, 200 / 0.6},
        {"a prescribed height keeps the baseline", {true, 0, 0, true, 500, 0, 3, 3, false}, 150.0, 0, 500, 150},
    };
    for (const auto& c : cases) {
        const auto p = detail::PlaceLabel(c.in, mm, 2 * mm, c.height);
        ASSERT_TRUE(p) << c.what;
        EXPECT_NEAR(p->Angle, c.angle, 1e-9) << c.what;
        EXPECT_NEAR(p->Width, c.width, 1e-6) << c.what;
        EXPECT_NEAR(p->Height, c.h, 1e-6) << c.what;
        EXPECT_EQ(p->E, c.in.E1) << c.what;
    }
    EXPECT_FALSE(detail::PlaceLabel({}, mm, 2 * mm, std::nullopt));
}

// Every label of the real sheet: a box of some size, GDAL reads it as a
// label with our text and angle, and the box is the one GDAL's own writer
// makes for the same start, angle, height and width.
TEST(LabelsGdal, RealSheetLabelsAgreeWithGdal) {
    if (!HaveProgram("ogrinfo")) GTEST_SKIP() << "ogrinfo is not installed";
    TempDir dir;
    TConvertOwner owner;
    const auto stats = ConvertSxfToMif(SharedSheet(), dir.Path().string(), owner);
    const auto ours = TextObjects(ReadText(stats.MifPath));

    // The labels as the sheet holds them.
    struct Label {
        std::int64_t Id;
        double E, N, Angle, Height;
        std::size_t Chars;
        std::string Line;
    };
    std::vector<Label> labels;
    TSxfReader reader;
    ASSERT_TRUE(reader.OpenSxf(SharedSheet()));
    ASSERT_EQ(reader.ScaleDenominator(), 100000);
    std::int64_t k = 0;
    for (bool ok = reader.FirstObject(); ok; ok = reader.NextObject()) {
        ++k;
        const auto& o = reader.Current;
        if (LocalOf(o) != TLocal::Label && LocalOf(o) != TLocal::Template) continue; // labels and label templates
        const auto& pts = o.Metric.at(0).Points;
        ASSERT_GE(pts.size(), 1u) << k;
        // A template of one point has no baseline: 2 mm high.
        const double dE = pts.size() > 1 ? pts[1].Y - pts[0].Y : 0, dN = pts.size() > 1 ? pts[1].X - pts[0].X : 0;
        std::string line = detail::LabelLine(o.Metric);
        const std::size_t first = detail::TextChars(o.Metric[0].Text);
        const std::size_t chars = detail::TextChars(line);
        // Each character is 0.6 of the height wide; 1 mm on the sheet at least.
        const double height = pts.size() > 1
                                   ? std::max(std::hypot(dE, dN) / static_cast<double>(first ? first : chars) / 0.6, 100.0)
                                   : 200.0;
        labels.push_back({k + 1, pts[0].Y, pts[0].X, detail::NormalAngle(std::atan2(dN, dE) * 180 / std::numbers::pi),
                          height, chars, line});
    }
    ASSERT_EQ(labels.size(), 416u + 29u);
    ASSERT_EQ(ours.size(), labels.size());

    // GDAL reads each as a LABEL with our text, our angle and a size.
    std::string err;
    std::string out;
    RunCommand("ogrinfo -ro -al -q '" + stats.MifPath + "'", &out, &err);
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err.substr(0, 300);
    std::map<std::int64_t, std::string> styleOf;
    for (const auto& f : ParseOgrinfo(out))
        if (f.Style.rfind("LABEL(", 0) == 0) styleOf[ParseInt(f.Fields.at("ID")).value_or(0)] = f.Style;
    ASSERT_EQ(styleOf.size(), labels.size());
    for (const auto& l : labels) {
        const std::string& style = styleOf[l.Id];
        const auto t = style.find("t:\""), a = style.rfind("\",a:"), s = style.find(",s:", a);
        ASSERT_TRUE(t != std::string::npos && a != std::string::npos && s != std::string::npos) << style;
        EXPECT_EQ(style.substr(t + 3, a - t - 3), Cp1251ToUtf8(l.Line)) << l.Id;
        EXPECT_LE(AngleDiff(ParseDouble(style.substr(a + 4, s - a - 4)).value_or(-99), l.Angle), 0.5) << style;
        EXPECT_GT(ParseDouble(style.substr(s + 3, style.find('g', s) - s - 3)).value_or(0), 0) << style;
    }

    // GDAL's writer: the same start, angle, height, and a text of as many
    // characters, whose width it takes as 0.6 of the height per character.
    std::string input;
    for (const auto& l : labels)
        input += FormatFixed(l.E, 6) + " " + FormatFixed(l.N, 6) + " " + FormatGeneral(l.Angle) + " " +
                 FormatGeneral(l.Height) + " " + std::to_string(l.Chars) + "\n";
    WriteText(dir.File("labels.txt"), input);
    const std::string gdalMif = dir.File("gdal.mif");
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + std::string(SXFMIF_TEST_TOOLS) + "/gdal_text_boxes.py' '" + gdalMif +
                             "' < '" + dir.File("labels.txt") + "'",
                         nullptr, &err),
              0)
        << err;
    const auto theirs = TextObjects(ReadText(gdalMif));
    ASSERT_EQ(theirs.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto& a = ours[i].Box;
        const auto& b = theirs[i].Box;
        EXPECT_GT(a.MaxN - a.MinN, 0) << labels[i].Id;
        EXPECT_NEAR(a.MinE, b.MinE, 0.01) << labels[i].Id;
        EXPECT_NEAR(a.MinN, b.MinN, 0.01) << labels[i].Id;
        EXPECT_NEAR(a.MaxE, b.MaxE, 0.01) << labels[i].Id;
        EXPECT_NEAR(a.MaxN, b.MaxN, 0.01) << labels[i].Id;
        EXPECT_LE(AngleDiff(ours[i].Angle, theirs[i].Angle), 0.01) << labels[i].Id;
    }
}

// The real sheet through MIF/MID and back: every label starts where it
// started and runs the same way, and the next export gives the same boxes.
TEST(LabelsRoundTrip, RealSheetLabelsKeepTheirPlace) {
    TempDir dir;
    TConvertOwner owner;
    std::filesystem::create_directory(dir.File("one"));
    std::filesystem::create_directory(dir.File("two"));
    const auto first = ConvertSxfToMif(SharedSheet(), dir.File("one"), owner);
    TMifToSxfSettings s;
    s.MifPath = first.MifPath;
    s.SxfPath = dir.File("back.sxf");
    s.DataTypeIndex = 0; // plane metres
    ConvertMifToSxf(s, owner);
    const auto second = ConvertSxfToMif(s.SxfPath, dir.File("two"), owner);

    // Label templates come back as labels (without a LOCAL column).
    auto labels = [](const std::string& path) {
        std::vector<TSxfMetric> out;
        TSxfReader r;
        EXPECT_TRUE(r.OpenSxf(path));
        for (bool ok = r.FirstObject(); ok; ok = r.NextObject())
            if (LocalOf(r.Current) == TLocal::Label || LocalOf(r.Current) == TLocal::Template) out.push_back(r.Current.Metric.at(0));
        return out;
    };
    const auto a = labels(SharedSheet());
    const auto b = labels(s.SxfPath);
    ASSERT_EQ(a.size(), 416u + 29u);
    ASSERT_EQ(b.size(), a.size());
    auto direction = [](const TSxfMetric& m) {
        return std::atan2(m.Points[1].X - m.Points[0].X, m.Points[1].Y - m.Points[0].Y) * 180 / std::numbers::pi;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(b[i].Points.size(), 2u) << i;
        EXPECT_NEAR(b[i].Points[0].X, a[i].Points[0].X, 0.01) << i;
        EXPECT_NEAR(b[i].Points[0].Y, a[i].Points[0].Y, 0.01) << i;
        if (a[i].Points.size() > 1) {
            EXPECT_LE(AngleDiff(direction(b[i]), direction(a[i])), 0.5) << i;
        }
    }

    // The same boxes to the centimetres written, give or take one (the
    // baseline came back from a box rounded to centimetres).
    constexpr double kLastDigit = 0.0201;
    const auto boxesA = TextObjects(ReadText(first.MifPath));
    const auto boxesB = TextObjects(ReadText(second.MifPath));
    ASSERT_EQ(boxesA.size(), boxesB.size());
    for (std::size_t i = 0; i < boxesA.size(); ++i) {
        EXPECT_EQ(boxesB[i].Text, boxesA[i].Text);
        EXPECT_NEAR(boxesB[i].Box.MinE, boxesA[i].Box.MinE, kLastDigit) << i;
        EXPECT_NEAR(boxesB[i].Box.MinN, boxesA[i].Box.MinN, kLastDigit) << i;
        EXPECT_NEAR(boxesB[i].Box.MaxE, boxesA[i].Box.MaxE, kLastDigit) << i;
        EXPECT_NEAR(boxesB[i].Box.MaxN, boxesA[i].Box.MaxN, kLastDigit) << i;
        EXPECT_NEAR(boxesB[i].Angle, boxesA[i].Angle, 1e-4) << i;
    }
}

// A LOCAL column brings vectors and label templates back to their
// localization; a clause that cannot carry one keeps the kind of its clause.
TEST(LabelsRoundTrip, LocalColumnBringsBackVectorsAndTemplates) {
    TempDir dir;
    const std::string mif = "Version 300\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\n"
                            "CoordSys NonEarth Units \"m\" Bounds (0, 0) (10000, 10000)\nColumns 2\n  ID Integer\n"
                            "  Local Integer\nData\n"
                            "Line 100.25 200.75 130.5 240.5\n"
                            "Text \"6 0.5\"\n  100 200 400 300\n"
                            "Pline 3\n1 1\n2 2\n3 1\n"
                            "Text \"x\"\n  100 200 160 300\n";
    WriteText(dir.File("t.mif"), mif);
    WriteText(dir.File("t.mid"), "1,4\n2,5\n3,4\n4,3\n");
    TMifToSxfSettings s;
    s.MifPath = dir.File("t.mif");
    s.SxfPath = dir.File("t.sxf");
    s.DataTypeIndex = 0;
    TConvertOwner owner;
    ConvertMifToSxf(s, owner);
    TSxfReader r;
    ASSERT_TRUE(r.OpenSxf(s.SxfPath));
    std::vector<TSxfObj> objs;
    for (bool ok = r.FirstObject(); ok; ok = r.NextObject()) objs.push_back(r.Current);
    ASSERT_EQ(objs.size(), 4u);
    EXPECT_EQ(objs[0].Local, ToByte(TLocal::Vector));
    ASSERT_EQ(objs[0].Metric.at(0).Points.size(), 2u);
    EXPECT_EQ(objs[0].Metric[0].Points[1].Y, 130.5);
    EXPECT_EQ(objs[0].Metric[0].Points[1].X, 240.5);
    EXPECT_EQ(objs[1].Local, ToByte(TLocal::Template));
    EXPECT_EQ(objs[1].Metric.at(0).Text, "6 0.5");
    EXPECT_EQ(objs[1].Metric[0].Points.at(0).Y, 100);
    EXPECT_EQ(objs[2].Local, ToByte(TLocal::Line));
    EXPECT_EQ(objs[3].Local, ToByte(TLocal::Label));
}
