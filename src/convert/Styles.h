#pragma once
// MapInfo styles from the drawing parameters of a classifier: line colour and
// width, dashes, area fill, point symbols and text, colours through the
// classifier's palette. A parameter with no MapInfo counterpart gives the
// nearest plain style.
#include "mif/MifStyle.h"
#include "rsc/uRscClassifier.h"

#include <optional>

namespace sxfmif {

// The style of objects of one classifier entry drawn as the given
// localization (0 line, 1 area, 2 point, 3 label, 4 vector, 5 template);
// nothing when the entry has no drawing parameters this side can use.
std::optional<TMifStyle> MifStyleOf(const TRscObject& Object, int Local);

// MapInfo pen width for a line width in micrometres on the sheet: widths in
// points are written as 10 + tenths of a point (11 .. 2047); no width gives
// one pixel.
int MifPenWidth(std::uint32_t Micrometres);

} // namespace sxfmif
