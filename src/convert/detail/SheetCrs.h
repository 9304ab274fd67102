#pragma once
// The coordinate system of a sheet being read or written, from its passport
// and the extent of its points.
#include "crs/CoordSys.h"
#include "sxf/uSxfParser.h"

namespace sxfmif::detail {

inline crs::TExtent ExtentOf(const TBounds& b) { return {b.MinX, b.MinY, b.MaxX, b.MaxY}; }

// With the warning of a passport value the sheet's frames overruled.
inline crs::TSheetCrs JudgedSheetCrs(const TSxfParser& p) {
    return crs::JudgeSheetCrs(crs::ReadMathBasis(p.Header), ExtentOf(p.Bounds));
}

inline crs::TCrs SheetCrs(const TSxfParser& p) { return JudgedSheetCrs(p).Crs; }

} // namespace sxfmif::detail
