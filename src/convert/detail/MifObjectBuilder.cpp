#include "convert/detail/MifObjectBuilder.h"
#include "convert/detail/TableCodes.h"
#include "sxf/detail/RecordCodec.h"

#include "util/CodePage.h"

#include "util/NumText.h"

#include <algorithm>
#include <optional>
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

namespace {

// The code and localization cells of a row, when the table has them.
void TakeTableCodes(const TMifObject& M, const TTableCodes& table, TBuiltSxfObject& built,
                    std::optional<std::uint8_t>& local) {
    for (std::size_t j = 0; j < M.Values.size() && j < table.Columns.size(); ++j) {
        const auto kind = table.Columns[j].Kind;
        if (kind == TColumnRole::Code) {
            if (auto code = ParseCodeCell(M.Values[j].Value)) {
                built.Obj.Code = static_cast<std::int32_t>(*code);
                built.CodeFromTable = true;
            } else {
                built.Warnings.push_back(DescribeMifObject(M) + ": the code cell \"" + TextToUtf8(M.Values[j].Value, M.Values[j].Utf8) +
                                         "\" is not a classification code; the code of the settings for its kind is used");
            }
        } else if (kind == TColumnRole::Local) {
            local = ParseLocalCell(M.Values[j].Value);
        }
    }
    if (table.HasCode && !built.CodeFromTable && M.Values.size() < table.Columns.size())
        built.Warnings.push_back(DescribeMifObject(M) + ": its row has no code cell; the code of the settings for its kind is used");
}

// True when an object of this clause can come back as localization `local`.
bool CarriesLocal(const TMifObject& M, std::uint8_t local) {
    const TMifKind kind = MifKindOf(M);
    switch (LocalOfByte(local)) {
    case TLocal::Vector: return kind == TMifKind::Line && M.Points.size() == 2;
    case TLocal::Template: return kind == TMifKind::Label || kind == TMifKind::Point;
    default: return local == M.Kind;
    }
}

void CutWarning(const TMifObject& M, const TSiteSem& cell, std::int64_t code, TBuiltSxfObject& built) {
    // Either form keeps kMaxSemanticText bytes: of 1251, or of UTF-8 cut at a
    // character (a UTF-8 text goes into the file as UTF-16).
    if (cell.Value.size() > kMaxSemanticText)
        built.Warnings.push_back(DescribeMifObject(M) + ": the value of semantic " + FormatInt(code) + " is cut to 254 bytes");
}

// The row's cells as semantics: by their column roles, or each column's code.
void TakeSemantics(const TMifObject& M, const TTableCodes* table, TBuiltSxfObject& built) {
    TSxfObj& obj = built.Obj;
    if (table) {
        for (std::size_t j = 0; j < M.Values.size(); ++j) {
            const TSiteSem& cell = M.Values[j];
            if (cell.Value.empty()) continue;
            if (j >= table->Columns.size()) {
                built.LostSemantic = true;
                continue;
            }
            const TColumnRole& role = table->Columns[j];
            if (role.Kind != TColumnRole::Other && role.Kind != TColumnRole::Semantic) continue;
            if (table->Map && role.Kind == TColumnRole::Semantic) {
                if (AddMappedSemantic(obj, role, cell.Value, cell.Utf8)) CutWarning(M, cell, role.SemCode, built);
                else {
                    // left out, named once per column: a lost semantic too
                    built.Misfits.push_back(j);
                    built.LostSemantic = true;
                }
            } else if (role.SemCode > 0 && role.SemCode <= 0xFFFF) {
                AddCellSemantic(obj, role, cell.Value, cell.Utf8);
                CutWarning(M, cell, role.SemCode, built);
            } else {
                built.LostSemantic = true;
            }
        }
        return;
    }
    for (const auto& cell : M.Values) {
        if (cell.Code > 0 && cell.Code <= 0xFFFF) {
            AddSxfTextSemantic(obj, cell.Code, cell.Value, cell.Utf8);
            CutWarning(M, cell, cell.Code, built);
        } else if (!cell.Value.empty()) {
            built.LostSemantic = true;
        }
    }
}

// The code and localization of the first rule of the mapping table whose
// tests the row holds.
void TakeRuleCode(const TMifObject& M, const TTableCodes& table, TBuiltSxfObject& built,
                  std::optional<std::uint8_t>& local) {
    const int i = FirstRuleHolding(table, M.Values);
    if (i < 0) return;
    const TMapRule& rule = *table.Rules[static_cast<std::size_t>(i)].Rule;
    built.Obj.Code = static_cast<std::int32_t>(rule.Code);
    built.CodeFromTable = true;
    built.Rule = i;
    if (rule.Local >= 0) local = static_cast<std::uint8_t>(rule.Local);
}

// The code of the settings for the object's kind.
std::int32_t CodeOfKind(TMifKind kind, const TKindCodes& codes) {
    switch (kind) {
    case TMifKind::Line: return codes.Line;
    case TMifKind::Area: return codes.Area;
    case TMifKind::Point: return codes.Point;
    case TMifKind::Label: return codes.Label;
    default: return 0;
    }
}

// The contour of each part, numbered in the order the parts first appear.
// Parts usually come in rising order, each new one above the ones before,
// which needs no lookup; the map is built only when a part comes back (or
// comes below another).
class TContourOfPart {
public:
    // The part's contour, and whether the part is new.
    std::pair<std::size_t, bool> Of(std::int32_t part) {
        if (!mapped_) {
            if (order_.empty() || part > order_.back()) {
                order_.push_back(part);
                return {order_.size() - 1, true};
            }
            mapped_ = true;
            for (std::size_t i = 0; i < order_.size(); ++i) map_.emplace(order_[i], i);
        }
        const auto [it, added] = map_.try_emplace(part, order_.size());
        if (added) order_.push_back(part);
        return {it->second, added};
    }
    std::size_t Count() const { return order_.size(); }

private:
    std::vector<std::int32_t> order_;
    std::unordered_map<std::int32_t, std::size_t> map_;
    bool mapped_ = false;
};

// One contour per distinct Part, in the order the parts first appear: the
// first polygon of a region is the main contour; area contours closed. A
// part's points usually follow each other, so they go over a run of one part
// at a time. Returns the number of parts.
std::size_t TakeContours(const TMifObject& M, TSxfObj& obj, TSxfPointArray& spare) {
    TContourOfPart contourOfPart;
    for (std::size_t i = 0; i < M.Points.size();) {
        const std::int32_t part = M.Points[i].Part;
        std::size_t end = i + 1;
        while (end < M.Points.size() && M.Points[end].Part == part) ++end;
        const auto [contour, added] = contourOfPart.Of(part);
        if (added) obj.Metric.emplace_back();
        auto& points = obj.Metric[contour].Points;
        if (added && contour == 0) {
            points.swap(spare);
            points.clear();
        }
        if (added) points.reserve(end - i);
        if (contour == 0) AddPointCount(obj, static_cast<std::uint32_t>(end - i));
        const std::size_t at = points.size();
        points.resize(at + (end - i));
        TSxfPoint* out = points.data() + at;
        for (; i < end; ++i) *out++ = {M.Points[i].X, M.Points[i].Y, 0.0};
    }
    const std::size_t parts = contourOfPart.Count();
    if (MifKindOf(M) == TMifKind::Area) {
        for (std::size_t i = 0; i < obj.Metric.size(); ++i) {
            const auto& pts = obj.Metric[i].Points;
            if (pts.size() > 1 && (pts.front().X != pts.back().X || pts.front().Y != pts.back().Y)) {
                const TSxfPoint first = pts.front();
                AddSxfPoint(obj, static_cast<std::int32_t>(i), first.X, first.Y, kNoHeight);
            }
        }
    }
    obj.SubobjectCount = static_cast<std::uint16_t>(parts == 0 ? 0 : std::min<std::size_t>(parts - 1, 0xFFFF));
    return parts;
}

// A label's text, warned about where the record cuts it.
void TakeLabelText(const TMifObject& M, TBuiltSxfObject& built) {
    TSxfObj& obj = built.Obj;
    if (MifKindOf(M) != TMifKind::Label || obj.Metric.empty()) return;
    obj.Metric[0].Text = M.Text;
    obj.Metric[0].TextUtf8 = M.TextUtf8;
    if (!M.TextUtf8 && M.Text.size() > 255)
        built.Warnings.push_back(DescribeMifObject(M) + ": the label text is cut to 255 bytes");
    if (M.TextUtf8 && Utf16Units(M.Text, true) > kMaxUtf16LabelUnits)
        built.Warnings.push_back(DescribeMifObject(M) + ": the label text is cut to " +
                                 FormatInt(static_cast<std::int64_t>(kMaxUtf16LabelUnits)) + " UTF-16 code units");
}

// Why the object cannot become an SXF record, when it cannot.
void CheckStorable(const TMifObject& M, std::size_t parts, TBuiltSxfObject& built) {
    const TSxfObj& obj = built.Obj;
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
}

} // namespace

TKindCodes KindCodesOf(const TObjectCodeTexts& Codes) {
    const auto code = [](const std::string& text) { return ParseSettingInt(text).value_or(kDefaultObjectCode); };
    return {code(Codes.Line), code(Codes.Area), code(Codes.Point), code(Codes.Label)};
}

void BuildSxfObject(const TMifObject& M, const TKindCodes& Codes, const TTableCodes* Table, TBuiltSxfObject& built) {
    TSxfObj& obj = built.Obj;
    TSxfPointArray spare;
    if (!obj.Metric.empty()) spare.swap(obj.Metric.front().Points);
    ClearSxfObj(obj);
    built.LeftOutWhy.clear();
    built.LeftOutKind.clear();
    built.Warnings.clear();
    built.CodeFromTable = false;
    built.LostSemantic = false;
    built.Rule = -1;
    built.Misfits.clear();
    if (M.NotNumbers) {
        built.LeftOutKind = "coordinates not numbers";
        built.LeftOutWhy = "its coordinates are not numbers";
        return;
    }
    if (M.PointsLeftOut > 0) {
        built.LeftOutKind = "too many points";
        built.LeftOutWhy = "it has " + FormatInt(static_cast<std::int64_t>(M.Points.size()) + M.PointsLeftOut) +
                           " points, more than an SXF record holds (" +
                           FormatInt(static_cast<std::int64_t>(kMaxRecordPoints)) + ")";
        return;
    }
    if (M.Kind <= ToInt(TMifKind::None)) {
        built.LeftOutKind = "no geometry";
        built.LeftOutWhy = "it has no geometry";
        return;
    }
    InitSxfObj(obj, ToByte(LocalOfMifKind(MifKindOf(M))), false, false, false);
    if (M.Kind <= ToInt(TMifKind::Label)) obj.Code = CodeOfKind(MifKindOf(M), Codes);
    std::optional<std::uint8_t> local;
    if (Table && Table->Map) TakeRuleCode(M, *Table, built, local);
    else if (Table) TakeTableCodes(M, *Table, built, local);
    const std::size_t parts = TakeContours(M, obj, spare);
    TakeLabelText(M, built);
    // Semantic codes are 16 bits; a column whose code does not fit was
    // reported when the conversion started.
    TakeSemantics(M, Table, built);
    // Vectors and templates are drawn as two-point lines, texts or points in
    // MIF; the table says what they were. A localization that the clause
    // cannot carry keeps the clause's kind.
    if (local && CarriesLocal(M, *local)) obj.Local = *local;
    if (!obj.Semantics.empty()) obj.Flags1 = WithFlag(obj.Flags1, TRecordFlag1::Semantics);
    CheckStorable(M, parts, built);
}

} // namespace sxfmif::detail
