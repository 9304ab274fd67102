#pragma once
// The MIF object clauses: one reader per clause kind, found by its keyword
// in a table, and the style and option clauses that only describe how the
// object before them looks.
#include "mif/detail/MifTokenizer.h"
#include "records/uConvertTypes.h"

#include <functional>
#include <string>
#include <string_view>
#include <limits>
#include <vector>

namespace sxfmif::detail {

// What a clause reader reads from and where its objects go.
struct TClauseContext {
    TMifTokenizer& In;
    double Factor = 1.0; // applied to every coordinate (degrees to radians, or 1)
    // MIF text to this system's text: code page 1251, or UTF-8 (the flag set)
    // for a text with a character 1251 lacks.
    std::function<std::string(std::string_view, bool& Utf8)> ToText;
    std::vector<TMifObject>& Parts; // the objects read: one, or one per part of a collection
    // Set when the text ended inside the object (it keeps what was read).
    bool TextEnded = false;
    // Set when a coordinate of the object is no number ("1.#QNAN", "nan",
    // "1e400"): the object cannot be placed. Its clause is read on as long
    // as its numbers and counts come where they belong; the first token that
    // does not ends it (a token that starts its line is read again as the
    // next clause).
    bool NotNumbers = false;
    // Set by the reader while it takes a token: it was the first of its line.
    bool TokenStartsLine = false;
    // The points one object keeps; the points of a coordinate block past
    // them are read (and must be numbers) but only counted, in the object's
    // PointsLeftOut.
    std::size_t MaxPoints = std::numeric_limits<std::size_t>::max();
    // Room for points left by an object before, lent to the first part
    // begun, so that a file of large objects does not allocate for each.
    std::vector<TMifPoint>* Spare = nullptr;
};

// True for the keyword (upper case) of an object clause.
bool IsObjectClause(std::string_view Keyword);
// Reads the geometry of the object clause whose keyword (upper case) was
// taken; the objects read go to Parts (none for NONE or an empty
// collection). A text that ends inside the object sets TextEnded.
void ReadObjectClause(TClauseContext& Context, const std::string& Keyword);
// True when every point is a finite number.
bool AllFinite(const std::vector<TMifPoint>& Points);
// Pen, Brush, Symbol, Font, Smooth, Center, Spacing, Justify, Angle, Label.
bool IsStyleClause(std::string_view Keyword);

// The keywords of the object clauses, in the order the table lists them.
std::vector<std::string> ClauseKeywords();

} // namespace sxfmif::detail
