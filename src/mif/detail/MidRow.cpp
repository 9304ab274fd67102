#include "mif/detail/MidRow.h"

namespace sxfmif::detail {

void AppendMidString(std::string& Out, std::string_view Value) {
    Out += '"';
    for (char c : Value) {
        if (c == '"') Out += "\"\"";
        else if (static_cast<unsigned char>(c) < 32) Out += ' ';
        else Out += c;
    }
    Out += '"';
}

} // namespace sxfmif::detail
