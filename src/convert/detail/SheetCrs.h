#pragma once
// The coordinate system of a sheet being read or written, from its passport
// and the extent of its points.
#include "crs/CoordSys.h"
#include "sxf/SxfReader.h"
#include "sxf/SxfWriter.h"

namespace sxfmif::detail {

inline crs::TExtent ExtentOf(const TBounds& b) { return {b.MinX, b.MinY, b.MaxX, b.MaxY}; }

// With the warning of a passport value the sheet's frames overruled.
inline crs::TSheetCrs JudgedSheetCrs(const TSxfReader& p) { return crs::JudgeSheetCrs(p.MathBasis(), ExtentOf(p.Bounds)); }

inline crs::TCrs SheetCrs(const TSxfWriter& w) { return crs::JudgeSheetCrs(w.MathBasis(), ExtentOf(w.Bounds)).Crs; }

} // namespace sxfmif::detail
