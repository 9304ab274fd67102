// sxfmif rsc FILE.rsc [--find TEXT] [--json]: what a classifier holds, for a
// person to read: its header, layers, objects (with the key semantics of
// their series and their required semantics) and semantics (with their
// coded values); or the same as one JSON document.
#include "Commands.h"

#include "convert/NameWords.h"
#include "rsc/uRscClassifier.h"
#include "util/CodePage.h"
#include "util/NumText.h"
#include "util/ReportLine.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif::cli {

namespace {

using Json = nlohmann::ordered_json;

// Prints the content of a classifier as text tables or as one JSON document. RunRsc loads it,
// Select picks the objects and semantics that match the search text, and ListingText or
// ListingJson writes the result. The selection holds pointers into the loaded classifier, which
// therefore has to outlive it. Names and units are turned from code page 1251 into UTF-8 on their
// way out, while layers and total counts ignore the search.
struct RscOptions {
    std::string path;
    std::string find;
    bool json = false;
};

// Names must pass through here before they are joined with other output or compared with the
// search text, which is used as it was given.
std::string Utf8(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

// The position in the array is the localization number, so the order must not change; MapLines of
// mif2sxf has the same list. Numbers from 6 up give "unknown" instead of reading past the end.
const char* LocalWord(std::uint8_t local) {
    static constexpr const char* kNames[] = {"line", "area", "point", "label", "vector", "template"};
    return local < 6 ? kNames[local] : "unknown";
}

// Only two types have a word. The listings print the type number as well, so types that share
// "other" can still be told apart.
std::string TypeWord(std::uint8_t type) {
    if (type == TRscSemantic::kString) return "string";
    if (type == TRscSemantic::kNumber) return "number";
    return "other";
}

// The low byte is the minor part and everything above it the major part: 0x0701 gives "7.1".
std::string VersionText(std::uint32_t version) {
    return FormatInt(version >> 8) + "." + FormatInt(version & 0xFF);
}

// A number without a known name is printed as it is, so an unfamiliar classifier still shows what
// it holds.
std::string LanguageText(std::uint32_t language) {
    return language == 1 ? "English" : language == 2 ? "Russian" : FormatInt(language);
}

std::string EncodingText(std::uint32_t encoding) {
    return encoding == 125 ? "KOI8-R" : encoding == 126 ? "code page 1251" : FormatInt(encoding);
}

// A semantic as a line or list names it: "20001 HIGHWAY", with the short
// name where the classifier gives no name.
std::string SemanticLabel(const TRscClassifier& rsc, std::uint32_t code) {
    // The code stands alone when the classifier has no such semantic, or has one with neither a
    // name nor a short name.
    std::string text = FormatInt(code);
    if (const TRscSemantic* sem = rsc.FindSemantic(code)) {
        const std::string& name = sem->Name.empty() ? sem->ShortName : sem->Name;
        if (!name.empty()) text += " " + Utf8(name);
    }
    return text;
}

// The key semantics of the object's series; empty when its code and
// localization name one object.
std::vector<std::uint32_t> KeysOf(const TRscClassifier& rsc, const TRscObject& obj) {
    // A key of 0 means that the series does not use it, so the list has zero, one or two codes,
    // the first key before the second.
    std::vector<std::uint32_t> keys;
    if (const TRscSeries* s = rsc.FindSeries(obj.Code, obj.Local)) {
        if (s->Key1) keys.push_back(s->Key1);
        if (s->Key2) keys.push_back(s->Key2);
    }
    return keys;
}

// An empty search text keeps everything, which is how a run without --find lists the whole
// classifier. A match in either name is enough.
bool NameHas(const std::string& name, const std::string& shortName, const std::string& find) {
    return find.empty() || ContainsIgnoringCase(Utf8(name), find) || ContainsIgnoringCase(Utf8(shortName), find);
}

// What is listed: every layer, the objects and semantics --find keeps.
struct TListing {
    // Pointers to entries the classifier owns: they hold only while it lives and its lists do not
    // change.
    std::vector<const TRscObject*> Objects;
    std::vector<const TRscSemantic*> Semantics;
};

// Entries stay in the classifier's order. Their addresses are kept, so Objects() and Semantics()
// must hand out the stored lists and not copies.
TListing Select(const TRscClassifier& rsc, const std::string& find) {
    TListing list;
    for (const TRscObject& obj : rsc.Objects())
        if (NameHas(obj.Name, obj.ShortName, find)) list.Objects.push_back(&obj);
    for (const TRscSemantic& sem : rsc.Semantics())
        if (NameHas(sem.Name, sem.ShortName, find)) list.Semantics.push_back(&sem);
    return list;
}

// ---- text ----

std::size_t Width(std::string_view utf8) {
    // Counts characters and not bytes: a Cyrillic word of 5 letters takes 10 bytes in UTF-8 but is
    // 5 wide. Padding by size() would push such columns out of line.
    std::size_t n = 0;
    for (std::size_t at = 0; at < utf8.size(); ++n) NextUtf8(utf8, at);
    return n;
}

// Rows of cells written in columns as wide as their widest cell, two
// spaces apart; the last cell of a row is not padded.
class TTable {
public:
    void Row(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
    // The rows as lines, each with its line break.
    std::vector<std::string> Lines(std::string_view indent) const {
        // The first pass finds the width of every column, the second writes the rows. Nothing can
        // be written earlier, since the last row may hold the widest cell.
        std::vector<std::size_t> widths;
        for (const auto& row : rows_)
            for (std::size_t i = 0; i < row.size(); ++i) {
                // Rows may differ in length; a column gets its entry when the first row that
                // reaches it is met.
                if (widths.size() <= i) widths.push_back(0);
                widths[i] = std::max(widths[i], Width(row[i]));
            }
        std::vector<std::string> lines;
        for (const auto& row : rows_) {
            std::string line(indent);
            for (std::size_t i = 0; i < row.size(); ++i) {
                line += row[i];
                // With a column 6 wide, the cell "42" gets 6 - 2 + 2 = 6 spaces, so the next
                // column starts 8 after the start of this one. The subtraction cannot go below
                // zero, as no cell is wider than its column. If the cells after it are empty, the
                // padding is left at the end of the line and the loop below strips it.
                if (i + 1 < row.size()) line.append(widths[i] - Width(row[i]) + 2, ' ');
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line + "\n");
        }
        return lines;
    }
    void Write(std::string& out, std::string_view indent) const {
        for (const std::string& line : Lines(indent)) out += line;
    }

private:
    std::vector<std::vector<std::string>> rows_;
};

// No codes give an empty text; the caller decides whether a "-" stands in its place.
std::string CodesText(const TRscClassifier& rsc, const std::vector<std::uint32_t>& codes) {
    std::string text;
    for (const std::uint32_t code : codes) text += (text.empty() ? "" : ", ") + SemanticLabel(rsc, code);
    return text;
}

// "Objects (535):", or with --find "Objects (3 of 535 named with "дорог"):".
std::string Heading(const char* what, std::size_t shown, std::size_t all, const std::string& find) {
    std::string text = std::string(what) + " (" + FormatInt(static_cast<std::int64_t>(shown));
    // The total appears only with a search, because without one it equals the number shown.
    if (!find.empty()) text += " of " + FormatInt(static_cast<std::int64_t>(all)) + " named with \"" + find + "\"";
    return text + "):\n";
}

std::string HeaderText(const TRscClassifier& rsc) {
    std::string out;
    AddReportLine(out, "Classifier:", rsc.FileName());
    std::string name = Utf8(rsc.Name());
    // The code follows the name in brackets only when there is one, which avoids an empty "()".
    if (!rsc.ClassifierCode().empty()) name += " (" + Utf8(rsc.ClassifierCode()) + ")";
    AddReportLine(out, "Classifier name:", name);
    AddReportLine(out, "Map kind:", Utf8(rsc.MapKind()));
    AddReportLine(out, "Classifier scale:", "1:" + FormatInt(rsc.Scale()));
    AddReportLine(out, "Date:", rsc.Date());
    AddReportLine(out, "Version:", VersionText(rsc.Version()));
    AddReportLine(out, "Language:", LanguageText(rsc.Language()));
    AddReportLine(out, "Texts:", EncodingText(rsc.Encoding()));
    AddReportLine(out, "Classifier holds:",
                  FormatInt(static_cast<std::int64_t>(rsc.Objects().size())) + " objects, " +
                      FormatInt(static_cast<std::int64_t>(rsc.Semantics().size())) + " semantics, " +
                      FormatInt(static_cast<std::int64_t>(rsc.Layers().size())) + " layers, " +
                      FormatInt(static_cast<std::int64_t>(rsc.Series().size())) + " series");
    return out;
}

std::string ListingText(const TRscClassifier& rsc, const TListing& list, const std::string& find) {
    std::string out = HeaderText(rsc);

    // --find does not apply to layers, so the heading gets the same count twice and no search
    // text.
    out += "\n" + Heading("Layers", rsc.Layers().size(), rsc.Layers().size(), {});
    TTable layers;
    layers.Row({"Number", "Name", "Short name"});
    for (const TRscLayer& layer : rsc.Layers())
        layers.Row({FormatInt(layer.Number), Utf8(layer.Name), Utf8(layer.ShortName)});
    layers.Write(out, "  ");

    out += "\n" + Heading("Objects", list.Objects.size(), rsc.Objects().size(), find);
    // When nothing matches, the heading with its 0 stands alone, without a row of column titles.
    if (!list.Objects.empty()) {
        TTable objects;
        objects.Row({"Code", "Localization", "Series", "Name", "Short name", "Layer", "Key semantics", "Required semantics"});
        for (const TRscObject* obj : list.Objects) {
            // The layer may not be found, or may have no name; the cell then shows just its
            // number.
            const TRscLayer* layer = rsc.LayerOf(*obj);
            // Whether an object belongs to a series is decided by looking up its code and
            // localization, not by its own series number, which is shown only if the lookup
            // succeeds.
            const bool series = rsc.FindSeries(obj->Code, obj->Local) != nullptr;
            std::string layerText = FormatInt(obj->Layer);
            if (layer && !layer->Name.empty()) layerText += " " + Utf8(layer->Name);
            objects.Row({FormatInt(obj->Code), std::string(LocalWord(obj->Local)) + " (" + FormatInt(obj->Local) + ")",
                         series ? FormatInt(obj->Series) : "-", Utf8(obj->Name), Utf8(obj->ShortName), layerText,
                         series ? CodesText(rsc, KeysOf(rsc, *obj)) : "-",
                         obj->Required.empty() ? "-" : CodesText(rsc, obj->Required)});
        }
        objects.Write(out, "  ");
    }

    out += "\n" + Heading("Semantics", list.Semantics.size(), rsc.Semantics().size(), find);
    if (!list.Semantics.empty()) {
        // Each semantic's coded values follow its line, indented.
        TTable table;
        table.Row({"Code", "Type", "Name", "Short name", "Unit"});
        for (const TRscSemantic* sem : list.Semantics)
            table.Row({FormatInt(sem->Code), TypeWord(sem->Type) + " (" + FormatInt(sem->Type) + ")", Utf8(sem->Name),
                       Utf8(sem->ShortName), Utf8(sem->Unit)});
        // All semantics are laid out as one table first, so that their columns line up even though
        // coded values are written between the lines.
        const std::vector<std::string> lines = table.Lines("  ");
        out += lines.front();
        for (std::size_t i = 0; i < list.Semantics.size(); ++i) {
            out += lines[i + 1];
            // A new table for each semantic makes its values only as wide as they need to be, and
            // a semantic without coded values adds no lines.
            TTable values;
            for (const TRscCodedValue& v : list.Semantics[i]->Values) values.Row({FormatInt(v.Value), Utf8(v.Name)});
            values.Write(out, "      ");
        }
    }
    return out;
}

// ---- JSON ----

Json SemanticRefs(const TRscClassifier& rsc, const std::vector<std::uint32_t>& codes) {
    // Starting from an explicit array makes an empty list print as [] and not as null.
    Json list = Json::array();
    for (const std::uint32_t code : codes) {
        const TRscSemantic* sem = rsc.FindSemantic(code);
        // A default Json is null, so a reader can tell a semantic the classifier lacks (null) from
        // one whose name is empty (""). Unlike SemanticLabel, this does not put the short name in
        // place of a missing name.
        list.push_back({{"code", code}, {"name", sem ? Json(Utf8(sem->Name)) : Json()},
                        {"short_name", sem ? Json(Utf8(sem->ShortName)) : Json()}});
    }
    return list;
}

Json ListingJson(const TRscClassifier& rsc, const TListing& list, const std::string& find) {
    // The ordered JSON type keeps members in the order they are added, so the order of these
    // statements is the order of the printed document.
    Json doc;
    doc["file"] = rsc.FileName();
    doc["name"] = Utf8(rsc.Name());
    doc["code"] = Utf8(rsc.ClassifierCode());
    doc["map_kind"] = Utf8(rsc.MapKind());
    doc["scale"] = rsc.Scale();
    doc["date"] = rsc.Date();
    doc["version"] = VersionText(rsc.Version());
    doc["language"] = LanguageText(rsc.Language());
    doc["encoding"] = EncodingText(rsc.Encoding());
    // The counts are those of the whole classifier even with --find, so they can be larger than
    // the lengths of the arrays below.
    doc["counts"] = {{"objects", rsc.Objects().size()},
                     {"semantics", rsc.Semantics().size()},
                     {"layers", rsc.Layers().size()},
                     {"series", rsc.Series().size()}};
    // The member is present only when a search was made, which tells a filtered document from a
    // full one.
    if (!find.empty()) doc["find"] = find;
    Json layers = Json::array();
    for (const TRscLayer& layer : rsc.Layers())
        layers.push_back({{"number", layer.Number}, {"name", Utf8(layer.Name)}, {"short_name", Utf8(layer.ShortName)}});
    doc["layers"] = std::move(layers);
    Json objects = Json::array();
    for (const TRscObject* obj : list.Objects) {
        const TRscLayer* layer = rsc.LayerOf(*obj);
        const bool series = rsc.FindSeries(obj->Code, obj->Local) != nullptr;
        // An object outside any series has null here, where the text listing has "-". The
        // localization is given as word and number, because the word is "unknown" for numbers
        // without a name.
        objects.push_back({{"code", obj->Code},
                           {"local", LocalWord(obj->Local)},
                           {"local_number", obj->Local},
                           {"series", series ? Json(obj->Series) : Json()},
                           {"name", Utf8(obj->Name)},
                           {"short_name", Utf8(obj->ShortName)},
                           {"layer", {{"number", obj->Layer}, {"name", layer ? Json(Utf8(layer->Name)) : Json()}}},
                           {"key_semantics", SemanticRefs(rsc, KeysOf(rsc, *obj))},
                           {"required_semantics", SemanticRefs(rsc, obj->Required)}});
    }
    doc["objects"] = std::move(objects);
    Json semantics = Json::array();
    for (const TRscSemantic* sem : list.Semantics) {
        Json values = Json::array();
        // nlohmann turns a braced list of pairs that each begin with a string into an object, so
        // each entry becomes one with the members value and name.
        for (const TRscCodedValue& v : sem->Values) values.push_back({{"value", v.Value}, {"name", Utf8(v.Name)}});
        semantics.push_back({{"code", sem->Code},
                             {"type", TypeWord(sem->Type)},
                             {"type_number", sem->Type},
                             {"name", Utf8(sem->Name)},
                             {"short_name", Utf8(sem->ShortName)},
                             {"unit", Utf8(sem->Unit)},
                             {"size", sem->Size},
                             {"decimals", sem->Decimals},
                             {"values", std::move(values)}});
    }
    doc["semantics"] = std::move(semantics);
    return doc;
}

int RunRsc(const RscOptions& options, const TCliStreams& io) {
    // The classifier is declared before the listing and stays in place to the end of the function,
    // since the listing points into it.
    const TRscClassifier rsc = TRscClassifier::Load(options.path);
    const TListing list = Select(rsc, options.find);
    // With the replace handler, bytes that are not valid UTF-8 are written as a replacement
    // character; by default dump would throw on them. A search that finds nothing is no failure:
    // the result is 0 either way.
    if (options.json)
        io.Out << ListingJson(rsc, list, options.find).dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    else
        io.Out << ListingText(rsc, list, options.find);
    return 0;
}

} // namespace

void RegisterRsc(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("rsc", "Print what a classifier (.rsc) holds: its layers, objects and semantics");
    // Shared, because CLI11 writes into the fields after this function has returned and the action
    // reads them later still.
    auto opt = std::make_shared<RscOptions>();
    cmd->add_option("FILE", opt->path, "classifier (.rsc)")->required();
    cmd->add_option("--find", opt->find,
                    "only the objects and semantics whose name or short name contains TEXT (letter case ignored)");
    cmd->add_flag("--json", opt->json, "print one JSON document instead of text");
    // Parsing only stores the action; the classifier is not opened until the caller runs it.
    cmd->callback([&action, opt] {
        action = [opt](const TCliStreams& io) { return RunRsc(*opt, io); };
    });
}

} // namespace sxfmif::cli
