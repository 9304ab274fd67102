// A mapping table to edit for mif2sxf --map (the command map-template, the
// window's "Шаблон…"), written from what the MIF/MID pairs hold: each
// pair's geometry and columns, a rule per value of its text columns with few
// values, a default rule and every column under "semantics". With a
// classifier, the object whose name is a value or the layer's name, or
// shares the most words with it, is suggested beside each rule with how
// sure that is (and, for a series, the variant a record of the rule
// becomes), and the semantics named like the columns are suggested too.
#include "convert/MapTemplate.h"

#include "convert/MapTable.h"
#include "convert/NameWords.h"
#include "mif/MifReader.h"
#include "rsc/uRscClassifier.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/NumText.h"
#include "util/OutputFile.h"
#include "util/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sxfmif {

namespace {

// A text column with more distinct values than this gets no rules.
constexpr std::size_t kMaxRuleValues = kMaxTemplateRuleValues;


// The distinct values of a text column (trimmed, UTF-8, empty ones left
// out) in the order they first appear; once there are more than
// kMaxRuleValues of them the column is only marked as having too many.
struct TColumnValues {
    bool Text = false;
    bool TooMany = false;
    std::vector<std::string> Values;
    std::unordered_set<std::string> Seen;

    void Add(const std::string& value) {
        if (!Text || TooMany || value.empty() || !Seen.insert(value).second) return;
        Values.push_back(value);
        if (Values.size() <= kMaxRuleValues) return;
        TooMany = true;
        Values.clear();
        Seen.clear();
    }
};

// What one pair holds, as the template shows it.
struct TLayerFacts {
    std::string Stem; // UTF-8
    std::vector<TMifColumn> Columns;
    std::vector<std::pair<TMifKind, std::int64_t>> Kinds; // in the order they first appear
    std::vector<TColumnValues> Values;                    // one per column
    std::string MidPath; // the MID file read with it, empty when there is none
};

// Reads a pair once, keeping its kinds and the values of its text columns.
class TLayerScan : public TMifObjectReceiver {
public:
    TLayerScan(TLayerFacts& facts, const TMifReader*& reader) : facts_(facts), reader_(reader) {}
    void MifObjectsBegin(int) override {
        facts_.Columns = reader_->ColumnTypes;
        facts_.MidPath = reader_->MidFileName;
        facts_.Values.assign(facts_.Columns.size(), {});
        for (std::size_t i = 0; i < facts_.Columns.size(); ++i)
            facts_.Values[i].Text = facts_.Columns[i].Kind == TMifColumnKind::Char;
    }
    void MifObject(const TMifObject& obj, int) override {
        const TMifKind kind = MifKindOf(obj);
        auto it = facts_.Kinds.begin();
        while (it != facts_.Kinds.end() && it->first != kind) ++it;
        if (it == facts_.Kinds.end()) facts_.Kinds.emplace_back(kind, 1);
        else ++it->second;
        for (std::size_t i = 0; i < obj.Values.size() && i < facts_.Values.size(); ++i)
            if (facts_.Values[i].Text && !facts_.Values[i].TooMany)
                facts_.Values[i].Add(TextToUtf8(Trim(obj.Values[i].Value), obj.Values[i].Utf8));
    }

private:
    TLayerFacts& facts_;
    const TMifReader*& reader_;
};

// A text's key for comparing names: in code page 1251 where it fits, ASCII
// and Cyrillic letters in lower case, and without blanks when dropBlanks.
std::string NameKey(std::string_view utf8, bool dropBlanks) {
    bool notCp1251 = false;
    const std::string text = TextFromUtf8(utf8, notCp1251);
    std::string key = notCp1251 ? "\x01" : "";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (dropBlanks && (c == ' ' || c == '\t' || c == 0xA0)) continue;
        if ((c >= 'A' && c <= 'Z') || (!notCp1251 && c >= 0xC0 && c <= 0xDF)) c = static_cast<unsigned char>(c + 32);
        else if (!notCp1251 && c == 0xA8) c = 0xB8; // Ё
        key += static_cast<char>(c);
    }
    return key;
}

// How sure a suggestion is: the whole name is the same (letter case and
// blanks aside), or the share of the words of both names that match.
struct TSureness {
    bool Exact = false;
    double Share = 0;

    // "exact", or the share with two decimals.
    std::string Text() const { return Exact ? "\"exact\"" : FormatFixed(Share, 2); }
};

struct TObjectMatch {
    const TRscObject* Object = nullptr;
    TSureness Sure;
};

struct TSemanticMatch {
    const TRscSemantic* Semantic = nullptr;
    TSureness Sure;
};

// The classifier's objects and semantics by their names' keys, and by the
// words of their names.
class TNameIndex {
public:
    explicit TNameIndex(const TRscClassifier* rsc) : rsc_(rsc) {
        if (!rsc) return;
        for (const TRscObject& obj : rsc->Objects()) {
            for (const std::string* name : {&obj.Name, &obj.ShortName})
                if (!name->empty()) AddObject(NameKey(Cp1251ToUtf8(*name), true), obj);
            objectWords_.push_back({&obj, NameWords(Cp1251ToUtf8(obj.Name)), NameWords(Cp1251ToUtf8(obj.ShortName))});
        }
        for (const TRscSemantic& sem : rsc->Semantics()) {
            for (const std::string* name : {&sem.ShortName, &sem.Name})
                if (!name->empty()) semantics_.emplace(NameKey(Cp1251ToUtf8(*name), true), &sem);
            semanticWords_.push_back({&sem, NameWords(Cp1251ToUtf8(sem.Name)), NameWords(Cp1251ToUtf8(sem.ShortName))});
        }
    }
    const TRscClassifier* Classifier() const { return rsc_; }

    // The object named so, of the localization local where several share
    // the name and one has it; else the object whose name or short name
    // shares the largest part of its words with the text (of the
    // localization local among those as good, else the first of them);
    // none when no word is shared.
    TObjectMatch Object(std::string_view utf8, int local) const {
        if (const auto it = objects_.find(NameKey(utf8, true)); it != objects_.end()) {
            for (const TRscObject* obj : it->second)
                if (obj->Local == local) return {obj, {true, 1}};
            return {it->second.front(), {true, 1}};
        }
        const std::vector<std::string> words = NameWords(utf8);
        TObjectMatch best;
        for (const TWords<TRscObject>& o : objectWords_) {
            const double share = std::max(WordShare(words, o.Name), WordShare(words, o.ShortName));
            if (share > best.Sure.Share ||
                (share > 0 && share == best.Sure.Share && o.Item->Local == local && best.Object->Local != local))
                best = {o.Item, {false, share}};
        }
        return best;
    }
    // The semantic named so (short name or name); else the one whose name
    // or short name shares the largest part of its words with the text;
    // none when no word is shared.
    TSemanticMatch Semantic(std::string_view utf8) const {
        if (const auto it = semantics_.find(NameKey(utf8, true)); it != semantics_.end()) return {it->second, {true, 1}};
        const std::vector<std::string> words = NameWords(utf8);
        TSemanticMatch best;
        for (const TWords<TRscSemantic>& s : semanticWords_) {
            const double share = std::max(WordShare(words, s.Name), WordShare(words, s.ShortName));
            if (share > best.Sure.Share) best = {s.Item, {false, share}};
        }
        return best;
    }

private:
    template <class T>
    struct TWords {
        const T* Item;
        std::vector<std::string> Name, ShortName;
    };
    void AddObject(const std::string& key, const TRscObject& obj) {
        auto& list = objects_[key];
        for (const TRscObject* known : list)
            if (known == &obj) return;
        list.push_back(&obj);
    }
    const TRscClassifier* rsc_ = nullptr;
    std::unordered_map<std::string, std::vector<const TRscObject*>> objects_;
    std::unordered_map<std::string, const TRscSemantic*> semantics_;
    std::vector<TWords<TRscObject>> objectWords_;
    std::vector<TWords<TRscSemantic>> semanticWords_;
};

std::string Quoted(const std::string& utf8) {
    return nlohmann::json(utf8).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const char* KindName(TMifKind kind) {
    switch (kind) {
    case TMifKind::Line: return "line";
    case TMifKind::Area: return "area";
    case TMifKind::Point: return "point";
    case TMifKind::Label: return "label";
    case TMifKind::None: break;
    }
    return "none";
}

// The layer's one kind of geometry (objects without geometry aside); None
// when it has several or none.
TMifKind OneKind(const TLayerFacts& layer) {
    TMifKind one = TMifKind::None;
    for (const auto& [kind, count] : layer.Kinds) {
        if (kind == TMifKind::None) continue;
        if (one != TMifKind::None) return TMifKind::None;
        one = kind;
    }
    return one;
}

std::string ColumnName(const TMifColumn& column) { return TextToUtf8(column.Name, column.NameUtf8); }

// The classifier's localizations by their numbers.
const char* LocalName(std::uint8_t local) {
    static constexpr const char* kNames[] = {"line", "area", "point", "label", "vector", "template"};
    return local < 6 ? kNames[local] : "auto";
}

// A rule's "when" as the template maps it: the semantic its column is
// written as (0 none) and the cell's text.
struct TRuleWhen {
    std::uint32_t Semantic = 0;
    std::string_view Value;
};

// Where the object's code and localization is a series: the variant a
// record of the rule becomes, the one the rule's value of the series' key
// semantics selects (a coded value's name or a number), else the series'
// default; and the key semantics that tell the variants apart.
std::string VariantText(const TRscClassifier& rsc, const TRscObject& obj, const TRuleWhen& when) {
    const TRscSeries* series = rsc.FindSeries(obj.Code, obj.Local);
    if (!series) return {};
    int given = 0;
    const auto valueOf = [&](std::uint32_t key) -> std::optional<double> {
        if (key == 0 || key != when.Semantic) return std::nullopt;
        std::optional<double> value;
        if (const TRscSemantic* sem = rsc.FindSemantic(key))
            if (const auto coded = sem->ValueOf(Utf8ToCp1251(when.Value))) value = *coded;
        if (!value) value = ParseDouble(when.Value);
        given += value ? 1 : 0;
        return value;
    };
    const TRscObject* variant = rsc.FindVariant(obj.Code, obj.Local, valueOf);
    if (!variant) return {};
    const bool byValue = given == (series->Key2 ? 2 : 1);
    std::string s = ", \"variant\": {\"series\": " + FormatInt(variant->Series) + ", \"name\": " +
                    Quoted(Cp1251ToUtf8(variant->Name)) + ", \"by\": \"" + (byValue ? "value" : "default") +
                    "\", \"keys\": [" + FormatInt(series->Key1);
    if (series->Key2) s += ", " + FormatInt(series->Key2);
    return s + "]}";
}

// "code": 0, the suggestion beside it (with the object's localization when
// it is not the layer's, how sure it is, and the variant where the object
// is one of a series), and the localization.
std::string RuleTail(const TNameIndex& names, std::string_view candidate, TMifKind kind, const TRuleWhen& when) {
    std::string s = "\"code\": 0";
    const TObjectMatch match = names.Object(candidate, ToInt(kind));
    if (const TRscObject* obj = match.Object) {
        s += ", \"_suggestion\": {\"code\": " + FormatInt(obj->Code);
        if (obj->Local != ToInt(kind)) s += std::string(", \"local\": \"") + LocalName(obj->Local) + "\"";
        s += ", \"name\": " + Quoted(Cp1251ToUtf8(obj->Name)) + ", \"confidence\": " + match.Sure.Text();
        s += VariantText(*names.Classifier(), *obj, when) + "}";
    }
    return s + ", \"local\": \"" + (kind == TMifKind::None ? "auto" : KindName(kind)) + "\"";
}

// Whether each column is the first of its name (letter case aside): a table
// names a column once, and columns of one name are all taken by that key.
std::vector<bool> FirstOfEachName(const TLayerFacts& layer) {
    std::vector<bool> first(layer.Columns.size());
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < layer.Columns.size(); ++i)
        first[i] = seen.insert(FoldLetterCase(ColumnName(layer.Columns[i]))).second;
    return first;
}

// The classifier's semantic of each column (none without a classifier).
std::vector<TSemanticMatch> ColumnSemantics(const TLayerFacts& layer, const TNameIndex& names) {
    std::vector<TSemanticMatch> found;
    for (const TMifColumn& column : layer.Columns) found.push_back(names.Semantic(ColumnName(column)));
    return found;
}

void WriteRules(std::string& out, const TLayerFacts& layer, const TNameIndex& names,
                const std::vector<TSemanticMatch>& semantics, const std::vector<bool>& first) {
    const TMifKind kind = OneKind(layer);
    out += "      \"rules\": [\n";
    for (std::size_t i = 0; i < layer.Columns.size(); ++i) {
        const TColumnValues& values = layer.Values[i];
        if (!values.Text || !first[i]) continue;
        const std::string column = Quoted(ColumnName(layer.Columns[i]));
        if (values.TooMany) {
            out += "        // " + column + ": more than " + FormatInt(static_cast<std::int64_t>(kMaxRuleValues)) + " values, no rules\n";
            continue;
        }
        out += "        // " + column + ": " + FormatInt(static_cast<std::int64_t>(values.Values.size())) +
               " value" + (values.Values.size() == 1 ? "" : "s") + "\n";
        // Only a column the template writes as a semantic gives records its values.
        const std::uint32_t semantic = semantics[i].Sure.Exact ? semantics[i].Semantic->Code : 0;
        for (const std::string& value : values.Values)
            out += "        {\"when\": {" + column + ": " + Quoted(value) + "}, " +
                   RuleTail(names, value, kind, {semantic, value}) + "},\n";
    }
    out += "        // the rows no rule above takes\n";
    out += "        {" + RuleTail(names, layer.Stem, kind, {}) + "}\n";
    out += "      ],\n";
}

// The semantics suggested for the columns, and how sure each is: those
// named exactly so are already the columns' codes; the others only share
// words with a column's name, and are left for a person to take.
void WriteSemanticSuggestions(std::string& out, const TLayerFacts& layer, const std::vector<TSemanticMatch>& semantics,
                              const std::vector<bool>& first) {
    std::string list;
    for (std::size_t i = 0; i < layer.Columns.size(); ++i) {
        const TRscSemantic* sem = semantics[i].Semantic;
        if (!sem || !first[i]) continue;
        list += std::string(list.empty() ? "" : ",") + "\n        " + Quoted(ColumnName(layer.Columns[i])) +
                ": {\"code\": " + FormatInt(sem->Code) + ", \"name\": " + Quoted(Cp1251ToUtf8(sem->Name));
        if (!sem->ShortName.empty()) list += ", \"short_name\": " + Quoted(Cp1251ToUtf8(sem->ShortName));
        list += ", \"confidence\": " + semantics[i].Sure.Text() + "}";
    }
    if (list.empty()) return;
    out += "      // the classifier's semantics named like the columns; those not exact are left at 0 below\n"
           "      \"_semantic_suggestions\": {" + list + "\n      },\n";
}

void WriteLayer(std::string& out, const TLayerFacts& layer, const TNameIndex& names, bool last) {
    const std::vector<TSemanticMatch> semantics = ColumnSemantics(layer, names);
    out += "    " + Quoted(layer.Stem) + ": {\n      \"_geometry\": {";
    for (std::size_t i = 0; i < layer.Kinds.size(); ++i)
        out += std::string(i ? ", " : "") + "\"" + KindName(layer.Kinds[i].first) + "\": " + FormatInt(layer.Kinds[i].second);
    const std::vector<bool> first = FirstOfEachName(layer);
    out += "},\n      \"_columns\": {";
    bool any = false;
    for (std::size_t i = 0; i < layer.Columns.size(); ++i) {
        if (!first[i]) continue;
        out += std::string(any ? ", " : "") + Quoted(ColumnName(layer.Columns[i])) + ": " + Quoted(layer.Columns[i].TypeText);
        any = true;
    }
    out += "},\n";
    WriteRules(out, layer, names, semantics, first);
    WriteSemanticSuggestions(out, layer, semantics, first);
    out += "      // a semantic code or short name per column; 0: not written\n      \"semantics\": {";
    any = false;
    for (std::size_t i = 0; i < layer.Columns.size(); ++i) {
        if (!first[i]) continue;
        const std::uint32_t code = semantics[i].Sure.Exact ? semantics[i].Semantic->Code : 0;
        out += std::string(any ? "," : "") + "\n        " + Quoted(ColumnName(layer.Columns[i])) + ": " + FormatInt(code);
        any = true;
    }
    out += std::string(layer.Columns.empty() ? "" : "\n      ") + "}\n    }" + (last ? "" : ",") + "\n";
}

TLayerFacts ScanLayer(const std::string& path, std::vector<std::string>& warnings) {
    TLayerFacts facts;
    facts.Stem = Utf8FromPath(PathFromUtf8(path).stem());
    const TMifReader* current = nullptr;
    TLayerScan scan(facts, current);
    TMifReader reader(&scan);
    current = &reader;
    reader.ReadMif(path);
    if (facts.Columns.empty() && facts.Kinds.empty()) scan.MifObjectsBegin(0);
    warnings.insert(warnings.end(), reader.Warnings.begin(), reader.Warnings.end());
    return facts;
}

std::string MapTemplate(const std::vector<TLayerFacts>& layers, const TNameIndex& names) {
    std::string out = "// A mapping table for sxfmif mif2sxf --map: fill in every \"code\" (0 is refused),\n"
                      "// remove the rules you do not need (the first rule that holds gives the code),\n"
                      "// and give the columns to keep their semantic codes. Keys beginning with \"_\" are\n"
                      "// information only.\n{\n  \"inputs\": {\n";
    for (std::size_t i = 0; i < layers.size(); ++i) WriteLayer(out, layers[i], names, i + 1 == layers.size());
    return out + "  }\n}\n";
}

// The pairs read, their template and what their reading warned of.
struct TScanned {
    std::vector<TLayerFacts> Layers;
    TMapTemplate Template;
};

TScanned Scan(const std::vector<std::string>& mifPaths, const std::string& rscPath) {
    if (mifPaths.empty()) throw Error("no MIF files found");
    std::unique_ptr<TRscClassifier> rsc;
    if (!rscPath.empty()) rsc = std::make_unique<TRscClassifier>(TRscClassifier::Load(rscPath));
    const TNameIndex names(rsc.get());
    TScanned scanned;
    std::unordered_map<std::string, std::string> byStem;
    for (const std::string& path : mifPaths) {
        scanned.Layers.push_back(ScanLayer(path, scanned.Template.Warnings));
        const auto [it, fresh] = byStem.emplace(NameKey(scanned.Layers.back().Stem, false), path);
        if (!fresh)
            throw Error("two inputs share the name \"" + scanned.Layers.back().Stem + "\": " + it->second + " and " + path +
                        "; rename one");
    }
    scanned.Template.Text = MapTemplate(scanned.Layers, names);
    return scanned;
}

} // namespace

TMapTemplate MakeMapTemplate(const std::vector<std::string>& mifPaths, const std::string& rscPath) {
    return Scan(mifPaths, rscPath).Template;
}

std::vector<std::string> WriteMapTemplate(const std::vector<std::string>& mifPaths, const std::string& rscPath,
                                          const std::string& output) {
    TScanned scanned = Scan(mifPaths, rscPath);
    // The table never takes the place of one of its inputs.
    for (std::size_t i = 0; i < mifPaths.size(); ++i)
        for (const std::string& input : {mifPaths[i], scanned.Layers[i].MidPath})
            if (!input.empty() && SameExistingFile(input, output))
                throw FileError(output, "the table would replace the MIF or MID file it is made from");
    TOutputFile file(output);
    file.Write(scanned.Template.Text);
    file.Commit();
    return std::move(scanned.Template.Warnings);
}

} // namespace sxfmif
