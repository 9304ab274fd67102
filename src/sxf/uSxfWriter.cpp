// Writing side of TSxfParser.
#include "sxf/uSxfParser.h"

#include "util/OutputFile.h"

namespace sxfmif {

bool TSxfParser::CreateSxf(const std::string&, const TUserHeader&, const std::array<double, 6>&, const TSemanticTable&) {
    return false;
}
bool TSxfParser::WriteObject(TSxfObj&) { return false; }
void TSxfParser::WriteFrame() {}
void TSxfParser::FinishSxf() {}
std::uint32_t TSxfParser::FileChecksum() { return 0; }

} // namespace sxfmif
