// Any byte string as a classifier: read it and ask it what a user of the
// classifier would (objects by code and localization, layers, semantics and
// their coded values, styles). It must give a classifier or a clear refusal
// (an sxfmif::Error), nothing else.
#include "rsc/uRscClassifier.h"
#include "util/Error.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto rsc = sxfmif::TRscClassifier::FromBytes(std::span<const std::uint8_t>(data, size), "fuzz.rsc");
        std::uint64_t sink = 0;
        for (const auto& o : rsc.Objects()) {
            const auto* found = rsc.FindObject(o.Code, static_cast<std::uint8_t>(o.Local + 1));
            if (const auto* layer = found ? rsc.LayerOf(*found) : nullptr) sink += layer->Semantics.size();
            if (o.Style.LineColor) sink += o.Style.LineColor->Rgb();
            if (o.Style.Text) sink += o.Style.Text->FontName.size();
        }
        for (const auto& s : rsc.Semantics()) {
            for (const auto& v : s.Values) sink += s.ValueOf(v.Name).value_or(0);
            if (rsc.FindSemanticByShortName(s.ShortName) == nullptr) sink += 1;
        }
        if (sink == 0xFFFFFFFFFFFFFFFFull) return 1;
    } catch (const sxfmif::Error&) {
    }
    return 0;
}
