// sxfmif dump FILE.sxf [--raw] [--rsc FILE.rsc]: every record as one JSON
// line, with its classifier name and layer when a classifier is given.
#include "Commands.h"
#include "SxfOpen.h"

#include "rsc/uRscClassifier.h"
#include "util/CodePage.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>

namespace sxfmif::cli {

namespace {

nlohmann::ordered_json RecordJson(const TSxfParser& p, const TRscClassifier* rsc) {
    const TSxfObj& obj = p.Current;
    const bool is3d = RecordHasHeight(obj);
    nlohmann::ordered_json contours = nlohmann::ordered_json::array();
    for (const auto& m : obj.Metric) {
        nlohmann::ordered_json points = nlohmann::ordered_json::array();
        for (const auto& pt : m.Points) {
            if (is3d) points.push_back({pt.X, pt.Y, pt.H});
            else points.push_back({pt.X, pt.Y});
        }
        nlohmann::ordered_json c = {{"points", std::move(points)}};
        if (!m.Text.empty() || RecordHasText(obj)) c["text"] = Cp1251ToUtf8(m.Text);
        contours.push_back(std::move(c));
    }
    nlohmann::ordered_json sems = nlohmann::ordered_json::array();
    for (const auto& s : obj.Semantics) {
        nlohmann::ordered_json e = {{"code", s.Code}, {"kind", s.Kind}};
        if (auto n = SemanticNumber(s)) e["value"] = *n;
        else e["value"] = Cp1251ToUtf8(SemanticText(s));
        sems.push_back(std::move(e));
    }
    nlohmann::ordered_json r = {{"n", p.RecordNumber}, {"offset", p.RecordOffset}, {"code", obj.Code},
                                {"local", RecordLocal(obj)}};
    if (rsc) {
        // null for a code the classifier does not hold
        const TRscObject* known = rsc->FindObject(static_cast<std::uint32_t>(obj.Code), RecordLocal(obj));
        const TRscLayer* layer = known ? rsc->LayerOf(*known) : nullptr;
        r["name"] = known ? nlohmann::ordered_json(Cp1251ToUtf8(known->Name)) : nlohmann::ordered_json();
        r["layer"] = layer ? nlohmann::ordered_json(Cp1251ToUtf8(layer->ShortName)) : nlohmann::ordered_json();
    }
    r["contours"] = std::move(contours);
    r["semantics"] = std::move(sems);
    r["damaged"] = p.RecordDamaged;
    return r;
}

int RunDump(const std::string& path, bool raw, const std::string& rscPath) {
    std::unique_ptr<TRscClassifier> rsc;
    if (!rscPath.empty()) rsc = std::make_unique<TRscClassifier>(TRscClassifier::Load(rscPath));
    TSxfParser parser(nullptr, 0);
    parser.RealCoordinates = !raw;
    OpenOrThrow(parser, path);
    std::string buf;
    for (bool ok = parser.FirstObject(); ok; ok = parser.NextObject()) {
        buf += RecordJson(parser, rsc.get()).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        buf += '\n';
        if (buf.size() > (1u << 20)) {
            std::fwrite(buf.data(), 1, buf.size(), stdout);
            buf.clear();
        }
    }
    std::fwrite(buf.data(), 1, buf.size(), stdout);
    if (std::fflush(stdout) != 0) throw Error("cannot write the output");
    return 0;
}

} // namespace

void RegisterDump(CLI::App& app, Action& action) {
    auto* cmd = app.add_subcommand("dump", "Print every record of an SXF file as a JSON line");
    auto path = std::make_shared<std::string>();
    auto raw = std::make_shared<bool>(false);
    cmd->add_option("FILE", *path, "SXF file")->required();
    cmd->add_flag("--raw", *raw, "coordinates exactly as stored (device units are not converted)");
    auto rsc = std::make_shared<std::string>();
    cmd->add_option("--rsc", *rsc, "classifier (.rsc): adds \"name\" and \"layer\" to each record")
        ->check(CLI::ExistingFile);
    cmd->callback([&action, path, raw, rsc] { action = [path, raw, rsc] { return RunDump(*path, *raw, *rsc); }; });
}

} // namespace sxfmif::cli
