#pragma once
// A conversion owner that keeps the warnings it is given.
#include "convert/Convert.h"

#include <string>
#include <vector>

namespace sxfmif::test {

struct TWarningsOwner : TConvertOwner {
    std::vector<std::string> Warnings;
    void Warning(const std::string& Text) override { Warnings.push_back(Text); }
};

} // namespace sxfmif::test
