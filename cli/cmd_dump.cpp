// sxfmif dump FILE.sxf [--raw]: every record as one JSON line.
#include "Commands.h"
#include "SxfOpen.h"

#include "util/CodePage.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace sxfmif::cli {

namespace {

nlohmann::ordered_json RecordJson(const TSxfParser& p) {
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
    return {{"n", p.RecordNumber},   {"offset", p.RecordOffset},      {"code", obj.Code},
            {"local", RecordLocal(obj)}, {"contours", std::move(contours)}, {"semantics", std::move(sems)},
            {"damaged", p.RecordDamaged}};
}

int RunDump(const std::string& path, bool raw) {
    TSxfParser parser(nullptr, 0);
    parser.RealCoordinates = !raw;
    OpenOrThrow(parser, path);
    std::string buf;
    for (bool ok = parser.FirstObject(); ok; ok = parser.NextObject()) {
        buf += RecordJson(parser).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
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
    cmd->callback([&action, path, raw] { action = [path, raw] { return RunDump(*path, *raw); }; });
}

} // namespace sxfmif::cli
