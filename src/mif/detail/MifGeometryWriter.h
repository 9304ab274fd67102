#pragma once
// The geometry clause of one SXF object as MIF text: one writer per object
// kind (line, area, point, label, and everything else drawn as lines or
// points), chosen from a table by the kind.
#include "mif/MifStyle.h"
#include "records/uConvertTypes.h"
#include "util/Charsets.h"
#include "util/OutputFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sxfmif::detail {

inline constexpr std::string_view kMifEol = "\r\n";

// Where a writer puts its text, and the units of the coordinates: 0 for
// metres (2 decimals), 64 for radians turned into degrees, 65 for degrees
// (6 decimals).
struct TMifGeometryOut {
    std::string& Text;
    // The file the text goes to: coordinate lines are written into it
    // directly, after what Text holds so far.
    TOutputFile& File;
    std::int32_t CoordMode = 0;
    // Scale denominator of the sheet, for sizes on the sheet; 0 for unknown.
    std::int32_t SheetScale = 0;
    // The text of a template that has none in its metric (its semantic
    // text), and whether a template had no text at all and became a point.
    std::string_view TemplateText;
    bool TemplateWithoutText = false;
    bool TemplateTextUtf8 = false; // TemplateText is UTF-8 (else 1251)
    // The object's own style clauses; nullptr (or an empty clause) for the
    // usual ones.
    const TMifStyle* Style = nullptr;
    // Writes label texts in the pair's charset; nullptr writes them as they
    // are held.
    TCharsetWriter* Charset = nullptr;
};

// Appends the clause for an object of the given kind (the low four bits of
// its localization); false when nothing is drawable and "None" was written.
bool WriteMifGeometry(TMifGeometryOut& Out, const TSxfObjectMetric& Metric, int Kind);

// A label as a Text clause with the given one-line text (UTF-8 when Utf8,
// else 1251; in MifLabelWriter.cpp); false when it has no point to stand on
// and nothing was written.
bool WriteLabelText(TMifGeometryOut& Out, const TSxfObjectMetric& Metric, const std::string& Text, bool Utf8);

// The direction from the first to the second point of a vector, in degrees
// counter-clockwise from east (0 <= a < 360) in the MIF units; nothing
// without two points.
std::optional<double> VectorAngle(std::int32_t CoordMode, const TSxfObjectMetric& Metric);

// One coordinate pair, easting (or longitude) first.
void AppendMifCoords(TMifGeometryOut& Out, const TSxfPoint& Point);

} // namespace sxfmif::detail
