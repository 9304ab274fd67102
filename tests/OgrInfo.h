/*
 * Turns ogrinfo's text into a list of features in one pass over the lines. A feature heading
 * starts a new entry, and the indented lines after it fill the last entry with its style, fields
 * and geometry. The order of the tests matters, since a style line also looks like a field.
 */
#pragma once
// What GDAL's ogrinfo prints for each feature, as the interoperability tests
// compare it: the fields and the first coordinate pair of the geometry.
#include "util/NumText.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif::test {

struct OgrFeature {
    std::int64_t Fid = -1;
    std::map<std::string, std::string> Fields;
    std::string Style;    // the feature's style string, "" when none
    std::string Geometry; // the WKT keyword, "" when none
    bool HasPoint = false;
    double X = 0, Y = 0;
};

inline std::vector<OgrFeature> ParseOgrinfo(const std::string& text) {
    std::vector<OgrFeature> out;
    std::size_t pos = 0;
    bool inStyle = false; // a style whose text holds line breaks goes on
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A style runs on until an empty line, an indented line or the next feature heading.
        if (inStyle && !line.empty() && line.substr(0, 2) != "  " && line.rfind("OGRFeature(", 0) != 0) {
            out.back().Style += '\n';
            out.back().Style += line;
            continue;
        }
        inStyle = false;
        if (line.rfind("OGRFeature(", 0) == 0) {
            OgrFeature f;
            auto colon = line.rfind("):");
            // The id follows the last "):", so "OGRFeature(roads):5" gives 5; an id that does not
            // parse leaves -1.
            if (colon != std::string_view::npos)
                if (auto n = ParseInt(line.substr(colon + 2))) f.Fid = *n;
            out.push_back(std::move(f));
            continue;
        }
        // Text before the first feature is dropped here, which also keeps out.back() valid below.
        if (out.empty() || line.size() < 3 || line.substr(0, 2) != "  ") continue;
        if (line.rfind("  Style = ", 0) == 0) {
            out.back().Style = std::string(line.substr(10));
            inStyle = true;
            continue;
        }
        auto eq = line.find(" = ");
        if (eq != std::string_view::npos) {
            auto paren = line.find(" (");
            // A field needs its type in parentheses before the equals sign: "  NAME (String) = a
            // (b)" stores "a (b)" under NAME, while a line without a type is skipped.
            if (paren != std::string_view::npos && paren < eq)
                out.back().Fields[std::string(line.substr(2, paren - 2))] = std::string(line.substr(eq + 3));
            continue;
        }
        if (line[2] < 'A' || line[2] > 'Z') continue;
        auto space = line.find(' ', 2);
        out.back().Geometry = std::string(line.substr(2, space == std::string_view::npos ? line.npos : space - 2));
        auto first = line.find_first_of("-0123456789", 2);
        // A geometry without numbers keeps its keyword but has no point.
        if (first == std::string_view::npos) continue;
        auto numEnd = line.find_first_of(" ,)", first);
        // "  POINT (37.5 55.1)" gives X 37.5 and Y 55.1; a search started at npos finds nothing,
        // so a missing second number leaves HasPoint false.
        auto secondStart = line.find_first_of("-0123456789", numEnd);
        auto secondEnd = line.find_first_of(" ,)", secondStart);
        auto x = ParseDouble(line.substr(first, numEnd - first));
        auto y = secondStart == std::string_view::npos ? std::nullopt
                                                       : ParseDouble(line.substr(secondStart, secondEnd - secondStart));
        if (x && y) {
            out.back().HasPoint = true;
            out.back().X = *x;
            out.back().Y = *y;
        }
    }
    return out;
}

} // namespace sxfmif::test
