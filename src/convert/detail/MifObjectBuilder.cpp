#include "convert/detail/MifObjectBuilder.h"

#include "util/NumText.h"

#include <algorithm>
#include <unordered_map>

namespace sxfmif::detail {

namespace {
constexpr std::int32_t kDefaultObjectCode = 10000000;
}

std::string DescribeMifObject(const TMifObject& M) {
    std::string s = "MIF object " + FormatInt(M.Row);
    if (!M.Clause.empty()) s += " (" + M.Clause + " at line " + FormatInt(M.Line) + ")";
    return s;
}

TBuiltSxfObject BuildSxfObject(const TMifObject& M, const TObjectCodeTexts& Codes) {
    TBuiltSxfObject built;
    TSxfObj& obj = built.Obj;
    if (M.Kind < 0) {
        built.LeftOutKind = "no geometry";
        built.LeftOutWhy = "it has no geometry";
        return built;
    }
    InitSxfObj(obj, M.Kind, false, false, false);
    const std::string* codeText = nullptr;
    switch (M.Kind) {
    case 0: codeText = &Codes.Line; break;
    case 1: codeText = &Codes.Area; break;
    case 2: codeText = &Codes.Point; break;
    case 3: codeText = &Codes.Label; break;
    default: break;
    }
    if (codeText) obj.Code = ParseSettingInt(*codeText).value_or(kDefaultObjectCode);

    // One contour per distinct Part, in the order the parts first appear:
    // the first polygon of a region is the main contour. A part's points
    // usually follow each other, so the last part found is tried first.
    std::unordered_map<std::int32_t, std::int32_t> contourOfPart;
    std::int32_t lastPart = 0;
    std::int32_t lastContour = -1;
    for (const auto& p : M.Points) {
        if (lastContour < 0 || p.Part != lastPart) {
            const auto [it, added] = contourOfPart.try_emplace(p.Part, static_cast<std::int32_t>(contourOfPart.size()));
            if (added) obj.Metric.emplace_back();
            lastPart = p.Part;
            lastContour = it->second;
        }
        AddSxfPoint(obj, lastContour, p.X, p.Y, kNoHeight);
    }
    const std::size_t parts = contourOfPart.size();
    if (M.Kind == 1) {
        // Area contours are closed rings.
        for (std::size_t i = 0; i < obj.Metric.size(); ++i) {
            const auto& pts = obj.Metric[i].Points;
            if (pts.size() > 1 && (pts.front().X != pts.back().X || pts.front().Y != pts.back().Y)) {
                const TSxfPoint first = pts.front();
                AddSxfPoint(obj, static_cast<std::int32_t>(i), first.X, first.Y, kNoHeight);
            }
        }
    }
    obj.SubobjectCount = static_cast<std::uint16_t>(parts == 0 ? 0 : std::min<std::size_t>(parts - 1, 0xFFFF));
    if (M.Kind == 3 && !obj.Metric.empty()) {
        obj.Metric[0].Text = M.Text;
        if (M.Text.size() > 255) built.Warnings.push_back(DescribeMifObject(M) + ": the label text is cut to 255 bytes");
    }
    // Semantic codes are 16 bits; a column whose code does not fit was
    // reported when the conversion started.
    for (const auto& cell : M.Values)
        if (cell.Code > 0 && cell.Code <= 0xFFFF) AddSxfTextSemantic(obj, cell.Code, cell.Value);
    if (!obj.Semantics.empty()) obj.Flags1 = static_cast<std::uint8_t>(obj.Flags1 | 2);

    if (M.Points.empty()) {
        built.LeftOutKind = "no points";
        built.LeftOutWhy = "it has no points";
    } else if (parts > 0x10000) {
        built.LeftOutKind = "too many parts";
        built.LeftOutWhy = "it has more than 65536 parts";
    }
    for (std::size_t i = 1; i < obj.Metric.size() && built.LeftOutWhy.empty(); ++i)
        if (obj.Metric[i].Points.size() > 0xFFFF) {
            built.LeftOutKind = "part too long";
            built.LeftOutWhy = "its part " + FormatInt(static_cast<std::int64_t>(i) + 1) + " has " +
                               FormatInt(static_cast<std::int64_t>(obj.Metric[i].Points.size())) +
                               " points, more than an SXF subobject can hold (65535)";
        }
    return built;
}

} // namespace sxfmif::detail
