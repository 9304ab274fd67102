// Construction and destruction of TMidParser, shared by both sides.
#include "mif/uMidParser.h"

#include "mif/detail/MidRow.h"
#include "mif/detail/MifTokenizer.h"
#include "util/OutputFile.h"

namespace sxfmif {

TMidParser::TMidParser(TMifObjectReceiver* owner, std::uint8_t mode) : Mode(mode), OwnerWnd(owner) {}

// An unsaved pair is discarded: its targets stay as they were.
TMidParser::~TMidParser() = default;

} // namespace sxfmif
