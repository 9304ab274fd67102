// Any byte string as an SXF file: open it, build the catalogue and walk every
// record as the conversion does. It must give objects or a clear refusal.
#include "sxf/uSxfParser.h"
#include "util/Error.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/sxfmif-fuzz-" + std::to_string(::getpid()) + ".sxf";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        sxfmif::TSxfParser p(nullptr, 0);
        if (p.OpenSxf(path)) {
            sxfmif::TSxfSemanticArray cat;
            p.CollectSemantics(cat);
            std::size_t points = 0;
            for (bool ok = p.FirstObject(); ok; ok = p.NextObject())
                for (const auto& m : p.Current.Metric) points += m.Points.size();
            (void)points;
        }
    } catch (const sxfmif::Error&) {
    }
    return 0;
}
