#pragma once
// The owner of a conversion sees its two parsers exactly while the
// conversion runs; afterwards (also after an error) its fields are back as
// they were, so no handler can reach a released parser.
#include "convert/Convert.h"
#include "mif/uMidParser.h"
#include "sxf/uSxfParser.h"

namespace sxfmif::detail {

class TParserScope {
public:
    TParserScope(TConvertOwner& owner, TSxfParser& sxf, TMidParser& mid)
        : owner_(owner), sxf_(owner.FSxfParser), mid_(owner.FMidParser) {
        owner_.FSxfParser = &sxf;
        owner_.FMidParser = &mid;
    }
    ~TParserScope() {
        owner_.FSxfParser = sxf_;
        owner_.FMidParser = mid_;
    }
    TParserScope(const TParserScope&) = delete;
    TParserScope& operator=(const TParserScope&) = delete;

private:
    TConvertOwner& owner_;
    TSxfParser* sxf_;
    TMidParser* mid_;
};

} // namespace sxfmif::detail
