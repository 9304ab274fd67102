#include "mif/detail/MifTokenizer.h"

#include "util/Error.h"
#include "util/ExactDecimal.h"

namespace sxfmif::detail {

namespace {
bool IsBlank(int c) { return c >= 0 && c <= 32 && c != '\r' && c != '\n'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
} // namespace

std::string QuoteForMessage(std::string_view token) {
    std::string quoted = "\"";
    if (token.size() <= kQuotedTokenLength) {
        quoted += token;
    } else {
        quoted += token.substr(0, kQuotedTokenLength);
        quoted += "...";
    }
    quoted += '"';
    return quoted;
}

std::string KeywordOf(std::string_view token) {
    std::string word;
    for (char c : token) {
        if (!IsLetter(c)) break;
        word += c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return word;
}

TMifTokenizer::TMifTokenizer(const std::string& path) : src_(path) {}

[[noreturn]] void TMifTokenizer::Fail(const std::string& what) const {
    throw MifFormatError(src_.Path(), line_, what);
}

// The next byte; a zero byte has no place in a text.
int TMifTokenizer::Peek() {
    const int c = src_.Peek();
    if (c == 0) Fail("a zero byte in the text");
    return c;
}

bool TMifTokenizer::AtLineEnd() {
    const int c = Peek();
    return c < 0 || c == '\r' || c == '\n';
}

void TMifTokenizer::SkipBlanks() {
    while (IsBlank(Peek())) src_.Get();
}

void TMifTokenizer::Append(std::string& out, char c, const char* what) {
    if (out.size() >= kMaxMifToken)
        Fail(std::string(what) + " longer than " + std::to_string(kMaxMifToken) + " bytes: " + QuoteForMessage(out));
    out += c;
}

bool TMifTokenizer::NextLine() {
    if (reread_) {
        reread_ = false;
        return true;
    }
    hasPending_ = false;
    if (!started_) {
        started_ = true;
        if (Peek() < 0) return false;
        line_ = 1;
        return true;
    }
    if (!breakTaken_) {
        while (!AtLineEnd()) src_.Get();
        if (!TakeBreak()) return false;
    }
    breakTaken_ = false;
    ++line_;
    if (Peek() < 0) { // a line break at the very end adds no line
        --line_;
        return false;
    }
    return true;
}

// CR LF and CR CR LF count as one line break.
bool TMifTokenizer::TakeBreak() {
    const int brk = src_.Get();
    if (brk < 0) return false;
    if (brk == '\r') {
        if (Peek() == '\r' && src_.PeekSecond() == '\n') src_.Get();
        if (Peek() == '\n') src_.Get();
    }
    return true;
}

void TMifTokenizer::FinishLine() {
    if (hasPending_ || breakTaken_ || !started_) return;
    SkipBlanks();
    if (AtLineEnd() && TakeBreak()) breakTaken_ = true;
}

bool TMifTokenizer::Token(std::string_view& token) {
    if (hasPending_) {
        hasPending_ = false;
        token_ = pending_;
        token = token_;
        return true;
    }
    if (!started_ || breakTaken_) return false;
    SkipBlanks();
    if (AtLineEnd()) return false;
    // A token whose end is in the buffer is handed out where it lies: bytes
    // above 32 up to a blank or a line break (a zero byte after it, or a
    // token running past the buffer, is left to the way below).
    const auto inToken = [](char c) { return static_cast<unsigned char>(c) > 32; };
    const std::string_view ahead = src_.Buffered();
    std::size_t n = 0;
    while (n < ahead.size() && inToken(ahead[n])) ++n;
    if (n < ahead.size() && ahead[n] != 0 && n <= kMaxMifToken) {
        token = ahead.substr(0, n);
        src_.Skip(n);
        return true;
    }
    token_.clear();
    while (!AtLineEnd() && !IsBlank(Peek())) Append(token_, static_cast<char>(src_.Get()), "a token");
    token = token_;
    return true;
}

bool TMifTokenizer::AnyToken(std::string_view& token) {
    while (!Token(token))
        if (!NextLine()) return false;
    return true;
}

// Walks the read window as AnyToken would and commits the bytes and lines
// of the tokens taken only. Before a token: spaces, tabs and line breaks
// (the byte after a break must be in the window: whether a line follows the
// break is known only then). The token: an optional '+' (ParseDouble passes
// over one too), an exact plain decimal, and a byte of 1..32 after it in
// the window (a zero byte is an error that the general way reports).
std::size_t TMifTokenizer::FastNumbers(double* out, std::size_t count) {
    if (hasPending_ || !started_ || breakTaken_) return 0;
    const std::string_view window = src_.Buffered();
    const char* const begin = window.data();
    const char* const end = begin + window.size();
    const char* p = begin;
    std::int64_t lines = 0;
    std::size_t n = 0;
    while (n < count) {
        const char* q = p;
        std::int64_t breaks = 0;
        for (;;) {
            if (q == end) goto done;
            const char c = *q;
            if (c == ' ' || c == '\t') {
                ++q;
            } else if (c == '\n' || c == '\r') {
                // A break that the window ends inside is read the general way.
                const std::size_t brk = LineBreakLength(q, end);
                if (brk == 0) goto done;
                q += brk;
                ++breaks;
            } else {
                break;
            }
        }
        if (*q == '+') ++q;
        double v = 0;
        const char* const stop = ScanExactDecimal(q, end, v);
        if (!stop || stop == end) break;
        const auto after = static_cast<unsigned char>(*stop);
        if (after == 0 || after > 32) break;
        out[n++] = v;
        p = stop;
        lines += breaks;
    }
done:
    src_.Skip(static_cast<std::size_t>(p - begin));
    line_ += lines;
    return n;
}

void TMifTokenizer::PutBack(std::string_view token) {
    pending_ = std::string(token);
    hasPending_ = true;
}

void TMifTokenizer::Reread(std::string_view token) {
    PutBack(token);
    reread_ = true;
}

std::string TMifTokenizer::RestOfLine() {
    std::string rest;
    if (hasPending_) {
        // The put-back text continues the line as it was written.
        hasPending_ = false;
        rest = pending_;
    } else {
        SkipBlanks();
    }
    if (breakTaken_) return rest;
    while (!AtLineEnd()) Append(rest, static_cast<char>(src_.Get()), "a line");
    while (!rest.empty() && static_cast<unsigned char>(rest.back()) <= 32) rest.pop_back();
    while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= 32) rest.erase(0, 1);
    return rest;
}

int TMifTokenizer::PeekOnLine() {
    if (hasPending_) return pending_.empty() ? -1 : static_cast<unsigned char>(pending_[0]);
    if (breakTaken_) return -1;
    SkipBlanks();
    return AtLineEnd() ? -1 : Peek();
}

std::string TMifTokenizer::QuotedString() {
    std::string text;
    src_.Get(); // the opening quote
    while (!AtLineEnd()) {
        const char c = static_cast<char>(src_.Get());
        if (c == '"') break;
        if (c == '\\' && !AtLineEnd()) {
            const char e = static_cast<char>(Peek());
            if (e == '"' || e == '\\') {
                src_.Get();
                Append(text, e, "a text");
                continue;
            }
            if (e == 'n' || e == 'N') {
                src_.Get();
                Append(text, '\n', "a text");
                continue;
            }
        }
        Append(text, c, "a text");
    }
    return text;
}

} // namespace sxfmif::detail
