/*
 * Splits UTF-8 names into case-folded words and scores how far two names agree. NameWords yields
 * the words, WordsMatch decides whether two of them pair up, and WordShare counts such pairs in
 * both directions. The words must come folded, since the ending letters are listed in lower case
 * only. ContainsIgnoringCase stands apart: it searches the whole folded text, punctuation
 * included.
 */
#include "convert/NameWords.h"

#include "convert/MapTable.h"
#include "util/CodePage.h"

#include <algorithm>
#include <iterator>

namespace sxfmif {

namespace {

// An underscore is no word character, so "road_class" gives two words.
bool IsWordChar(char32_t cp) {
    if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9')) return true;
    if (cp >= 0xC0 && cp <= 0x24F) return cp != 0xD7 && cp != 0xF7; // Latin letters, × and ÷ aside
    return cp >= 0x400 && cp <= 0x4FF;                                // Cyrillic
}

std::u32string CodePoints(std::string_view utf8) {
    std::u32string out;
    for (std::size_t at = 0; at < utf8.size();) out += NextUtf8(utf8, at);
    return out;
}

// Russian endings are vowels (and the signs): а е ё и й о у ы ь э ю я.
bool IsEndingLetter(char32_t cp) {
    static constexpr char32_t kEndings[] = {0x430, 0x435, 0x451, 0x438, 0x439, 0x43E,
                                            0x443, 0x44B, 0x44C, 0x44D, 0x44E, 0x44F};
    return std::find(std::begin(kEndings), std::end(kEndings), cp) != std::end(kEndings);
}

// The word without an ending of up to two such letters; three letters stay.
std::u32string_view Stem(std::u32string_view word) {
    // "река" and "реки" both become "рек", where the length limit stops the loop.
    for (int i = 0; i < 2 && word.size() > 3 && IsEndingLetter(word.back()); ++i) word.remove_suffix(1);
    return word;
}

bool Begins(std::u32string_view text, std::u32string_view start) {
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

} // namespace

std::vector<std::string> NameWords(std::string_view utf8) {
    std::vector<std::string> words;
    std::string word;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t from = at;
        const char32_t cp = NextUtf8(utf8, at);
        if (IsWordChar(cp)) {
            word.append(utf8.substr(from, at - from));
            continue;
        }
        if (!word.empty()) words.push_back(FoldLetterCase(word));
        word.clear();
    }
    // A word that runs to the end of the text has no separator after it to store it.
    if (!word.empty()) words.push_back(FoldLetterCase(word));
    return words;
}

bool WordsMatch(std::string_view a, std::string_view b) {
    if (a == b) return true;
    const std::u32string wa = CodePoints(a), wb = CodePoints(b);
    // Counted in code points, as a Cyrillic letter takes two bytes; shorter words such as "лес"
    // match only when equal.
    if (std::min(wa.size(), wb.size()) < 4) return false;
    return Begins(wa, wb) || Begins(wb, wa) || Stem(wa) == Stem(wb);
}

double WordShare(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Two empty lists would otherwise divide zero by zero.
    if (a.empty() || b.empty()) return 0;
    const auto matched = [](const std::vector<std::string>& from, const std::vector<std::string>& in) {
        return std::count_if(from.begin(), from.end(), [&](const std::string& w) {
            return std::any_of(in.begin(), in.end(), [&](const std::string& v) { return WordsMatch(w, v); });
        });
    };
    // Counting from both sides makes the result independent of argument order; a repeated word
    // counts each time.
    return static_cast<double>(matched(a, b) + matched(b, a)) / static_cast<double>(a.size() + b.size());
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    return FoldLetterCase(text).find(FoldLetterCase(part)) != std::string::npos;
}

} // namespace sxfmif
