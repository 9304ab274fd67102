#pragma once
// The MIF text as lines of blank-separated tokens, with line numbers for
// every error. Nothing longer than one token is held: a line of any length
// costs no more memory than its longest token, and a token is refused beyond
// kMaxMifToken bytes.
#include "mif/detail/TextSource.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sxfmif::detail {

inline constexpr std::size_t kMaxMifToken = 1 << 16;
// How much of an offending token an error message quotes.
inline constexpr std::size_t kQuotedTokenLength = 80;

// The token in quotes for a message, cut to kQuotedTokenLength bytes.
std::string QuoteForMessage(std::string_view token);

// The leading letters of a token in upper case: a clause keyword ends at the
// first character that is not a letter ("Symbol(35,0,12)" gives "SYMBOL").
std::string KeywordOf(std::string_view token);

class TMifTokenizer {
public:
    explicit TMifTokenizer(const std::string& path);

    // Moves to the start of the next line, passing over what is left of the
    // current one; false at the end of the text. The first call moves to the
    // first line.
    bool NextLine();
    // Takes the line break of the current line when nothing but blanks is
    // left on it (the next NextLine then moves to the line after it).
    void FinishLine();
    // The next token of the current line; false at its end. The view stays
    // valid until the next call.
    bool Token(std::string_view& token);
    // The next token on this line or a later one; false at the end of the text.
    bool AnyToken(std::string_view& token);
    // Reads up to `count` of the next tokens (as AnyToken finds them) as
    // numbers into out while each is a plain decimal that lies whole in the
    // read window and converts exactly (see ExactDecimal); returns how many.
    // It stops before the first token it cannot take so, leaving everything
    // as it was: that token is for AnyToken and the general parser, which
    // give the same double for every token taken here.
    std::size_t FastNumbers(double* out, std::size_t count);
    // Hands the given text out again as the next token of this line.
    void PutBack(std::string_view token);
    // Hands the token just taken, the first of its line, out again as the
    // start of that line: the next NextLine stays on it.
    void Reread(std::string_view token);
    // The rest of the current line without blanks at its ends (at most
    // kMaxMifToken bytes, or an error).
    std::string RestOfLine();
    // The next character of this line past blanks, -1 at its end.
    int PeekOnLine();
    // A quoted string with its \" \\ and \n escapes, up to its closing quote
    // or the end of the line; the opening quote is the next character.
    std::string QuotedString();

    std::int64_t LineNumber() const { return line_; }
    std::uint64_t Consumed() const { return src_.Consumed(); }
    std::uint64_t Size() const { return src_.Size(); }
    const std::string& Path() const { return src_.Path(); }
    // Throws MifFormatError naming the file and the current line.
    [[noreturn]] void Fail(const std::string& what) const;

private:
    int Peek();
    bool AtLineEnd();
    void SkipBlanks();
    bool TakeBreak();
    void Append(std::string& out, char c, const char* what);
    TTextSource src_;
    std::string token_;
    std::string pending_;
    bool hasPending_ = false;
    bool started_ = false;
    bool breakTaken_ = false;
    bool reread_ = false;
    std::int64_t line_ = 0;
};

} // namespace sxfmif::detail
