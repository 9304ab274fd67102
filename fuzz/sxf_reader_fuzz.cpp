// Any byte string as an SXF file: open it, build the catalogue, walk every
// record and write the MIF/MID pair, as `sxfmif sxf2mif` does; then read it
// as `sxfmif info` and `sxfmif dump` (and `dump --raw`) do, turning every
// text and value into what they print. It must give objects or a clear
// refusal (an sxfmif::Error), nothing else.
#include "FuzzSupport.h"

#include "convert/Convert.h"
#include "sxf/uSxfParser.h"
#include "util/CodePage.h"
#include "util/Error.h"

#include <cstdint>
#include <string>

namespace {

// What info and dump take from the passport and from every record.
void ReadAsInfoAndDump(const std::string& path, bool raw) {
    sxfmif::TSxfReader parser;
    parser.RealCoordinates = !raw;
    if (!parser.OpenSxf(path)) return;
    std::size_t sink = parser.VersionText().size();
    sink += sxfmif::Cp1251ToUtf8(sxfmif::HeaderText(parser.Header, sxfmif::sxfoff::SheetName, 32)).size();
    sink += sxfmif::Cp1251ToUtf8(sxfmif::HeaderText(parser.Header, sxfmif::sxfoff::Nomenclature, 32)).size();
    for (bool ok = parser.FirstObject(); ok; ok = parser.NextObject()) {
        const sxfmif::TSxfObj& obj = parser.Current;
        sink += sxfmif::RecordLocal(obj) + (parser.RecordDamaged ? 1u : 0u);
        for (const auto& m : obj.Metric) sink += m.Points.size() + sxfmif::Cp1251ToUtf8(m.Text).size();
        for (const auto& s : obj.Semantics) {
            if (auto n = sxfmif::SemanticNumber(s)) sink += *n > 0 ? 1u : 0u;
            else sink += sxfmif::Cp1251ToUtf8(sxfmif::SemanticText(s)).size();
        }
    }
    if (sink == 0) parser.CloseSxf();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = sxfmif::fuzz::ScratchDir() + "/in.sxf";
    static const sxfmif::fuzz::ScratchCleanup cleanup;
    sxfmif::fuzz::WriteFile(path, data, size);
    try {
        sxfmif::TConvertOwner owner;
        sxfmif::ConvertSxfToMif(path, sxfmif::fuzz::ScratchDir(), owner);
    } catch (const sxfmif::Error&) {
    }
    for (bool raw : {false, true}) {
        try {
            ReadAsInfoAndDump(path, raw);
        } catch (const sxfmif::Error&) {
        }
    }
    return 0;
}
