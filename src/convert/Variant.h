#pragma once
// Which of its classifier's objects a record is: its code and localization
// name one object, or a series of them told apart by the values of the
// record's key semantics.
#include "records/uConvertTypes.h"
#include "rsc/uRscClassifier.h"

#include <cstdint>
#include <optional>

namespace sxfmif {

// The number a record's semantic of this code holds (a number, or a string
// that reads as one); nullopt when the record has none.
std::optional<double> SemanticNumberOf(const TSxfObj& Obj, std::uint32_t Code);

// The classifier object of a record: the variant of its series its key
// semantics select; nullptr for a code the classifier lacks.
const TRscObject* ClassifierObjectOf(const TRscClassifier& Rsc, const TSxfObj& Obj);

} // namespace sxfmif
