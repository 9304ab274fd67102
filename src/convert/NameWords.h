#pragma once
// Names compared by their words, as a person would look a value or a column
// up in a classifier: letter case aside (ASCII and Cyrillic), word order and
// punctuation aside, and a word taken for another of the same stem ("река"
// for "РЕКИ", "дорог" for "ДОРОГИ").
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif {

// The words of a UTF-8 text in lower case: runs of letters (ASCII, Latin,
// Cyrillic) and digits; everything else parts them.
std::vector<std::string> NameWords(std::string_view utf8);

// Two words of NameWords stand for one another: they are equal, or, the
// shorter having at least 4 letters, one begins the other or both have one
// stem (the same once a Russian ending of up to two vowels is dropped).
bool WordsMatch(std::string_view a, std::string_view b);

// The share of the words of both names that have a match in the other:
// 1 for the same words in any order, 0 when none is shared. "primary" and
// "ДОРОГИ (primary)" share 2 of 3 words.
double WordShare(const std::vector<std::string>& a, const std::vector<std::string>& b);

// Whether a UTF-8 text contains another, letter case aside (ASCII and
// Cyrillic, Ё included); an empty one is in every text.
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

} // namespace sxfmif
