#pragma once
// Where a MIF Text object stands and how big it is, in the units of the MIF
// coordinates (easting/northing or longitude/latitude).
//
// A text starts at the start of its baseline and runs along the baseline,
// turned by its angle (degrees counter-clockwise from east). Its box before
// turning is Width along the baseline and Height across it; the MIF text
// holds the bounding rectangle of that box after turning. Readers take the
// box height for the text height: a box of no size is a text of no size.
//
// SXF labels carry no height of their own: a label's first two points are the
// start and the end of its baseline. Without a classifier the height is
// estimated from the baseline: every character is taken to be
// kCharWidthPerHeight times as wide as the box is high (the same proportion
// MapInfo readers assume for a text box whose width they do not know), so
//     height = baseline length / characters / kCharWidthPerHeight
// and the box is exactly as long as the baseline.
#include "records/uConvertTypes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sxfmif::detail {

// Width of one character of a text box as a share of the box height.
inline constexpr double kCharWidthPerHeight = 0.6;
// The smallest text height, in millimetres on the sheet.
inline constexpr double kMinTextMm = 1.0;
// The height of a label that has no baseline (one point), in millimetres on
// the sheet, when no classifier says otherwise.
inline constexpr double kDefaultTextMm = 2.0;
// Ground metres in one degree, for sizes on sheets in geographic coordinates.
inline constexpr double kMetresPerDegree = 111320.0;

struct TTextPlace {
    double E = 0, N = 0;  // start of the baseline
    double Angle = 0;     // degrees, 0 <= Angle < 360
    double Width = 0;     // along the baseline
    double Height = 0;    // across it
};

struct TTextBox {
    double MinE = 0, MinN = 0, MaxE = 0, MaxN = 0;
};

// The bounding rectangle of the turned text box.
TTextBox TextBoxOf(const TTextPlace& Place);

// The inverse of TextBoxOf for a text of the given height: the start of the
// baseline and the width of the box. A box too small for the height gives a
// width of 0. A text that is not turned starts at the lower-left corner.
TTextPlace TextPlaceOf(const TTextBox& Box, double Angle, double Height);

// The height of a text from its box and angle: that of a text whose width is
// WidthPerHeight times its height (the inverse for texts whose box width was
// estimated from their characters) when the box agrees with it, else the
// height that the box and angle give alone (where the turn allows telling
// width from height). A text turned by quarter turns shows its height in its
// box, whatever its width.
double TextHeightOf(const TTextBox& Box, double Angle, double WidthPerHeight);

// True when a text turned by Angle degrees is so near a diagonal that its
// box shows the sum of its width and height but not each of them.
bool NearDiagonal(double Angle);

// An angle in degrees brought to 0 <= a < 360.
double NormalAngle(double Degrees);

// Characters of a label text that take room on the sheet (line breaks and
// other control characters do not); Utf8: the text is UTF-8, else 1251.
std::size_t TextChars(std::string_view Text, bool Utf8 = false);

// The text of an SXF label as one line: the texts of its contours without
// line breaks, joined by a blank (the contours of one label are its pieces
// along one line, such as the letters of a river name spaced along the river).
// Utf8 tells whether the line is UTF-8 (some contour's text is), else 1251.
std::string LabelLine(const TSxfObjectMetric& Metric, bool& Utf8);
inline std::string LabelLine(const TSxfObjectMetric& Metric) {
    bool utf8 = false;
    return LabelLine(Metric, utf8);
}

// Where and how big an SXF label is drawn. Points are given in MIF units
// (easting, northing). MinHeight is the smallest height and DefaultHeight
// the height of a label without a baseline, both in MIF units; Height, when
// given, is the height a classifier prescribes. Nothing when the label has
// no point.
struct TLabelInput {
    bool HasStart = false;
    double E1 = 0, N1 = 0;           // first point of the first contour with points
    bool HasEnd = false;
    double E2 = 0, N2 = 0;           // its second point
    std::size_t FirstChars = 0;      // characters of that contour's text
    std::size_t LineChars = 0;       // characters of the whole label line
    bool SeveralPieces = false;      // more than one contour carries text
};
std::optional<TTextPlace> PlaceLabel(const TLabelInput& In, double MinHeight, double DefaultHeight,
                                     std::optional<double> Height);

} // namespace sxfmif::detail
