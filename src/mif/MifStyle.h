#pragma once
// How one object is drawn in MapInfo terms: the style clauses its MIF
// geometry carries. An empty clause means the writer's usual one.
#include <string>

namespace sxfmif {

struct TMifStyle {
    std::string Pen;    // "Pen (width,pattern,colour)"
    std::string Brush;  // "Brush (pattern,colour)"
    std::string Symbol; // "Symbol (shape,colour,size)"
    std::string Font;   // "Font (\"family\",style,0,colour)"
    double TextHeightMm = 0; // the text height on the sheet, 0 when not prescribed
};

} // namespace sxfmif
