/*
 * Turns a JSON mapping table into rules and semantics per input and checks them against file
 * names, columns and a classifier. Load reads the bytes and passes them to Parse, where TJsonText
 * scans the text and feeds TTableReader, which builds a tree but diverts the value lists of rules
 * into separate cell vectors. InputOf, RuleOf and SemanticOf then turn the tree into the structs
 * of TMapTable. ForPair picks the entry for a file, CheckColumns tests its columns, and
 * CheckClassifier tests codes and fills in those given by short name. Faults are thrown as
 * FileError.
 */
#include "convert/MapTable.h"

#include "rsc/uRscClassifier.h"
#include "util/CodePage.h"
#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/NumText.h"
#include "util/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <memory>

namespace sxfmif {

namespace {

using json = nlohmann::json;

// "line 3, column 7" of a byte offset of the text.
std::string PlaceOfByte(std::string_view text, std::size_t byte) {
    std::int64_t line = 1, column = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + FormatInt(line) + ", column " + FormatInt(column);
}

// Being noreturn, it lets functions such as CellOf end in a call to it without returning a value.
[[noreturn]] void Fail(const std::string& path, const std::string& place, const std::string& what) {
    throw FileError(path, place + ": " + what);
}

// Keys with a leading underscore are skipped as notes, though their values are still parsed and
// counted against kMaxValues. Names inside "when" and "values" are not tested with it, so an
// underscore there belongs to an ordinary column or text.
bool Ignored(const std::string& key) { return !key.empty() && key.front() == '_'; }

// What a table may hold: enough for a rule of a million values, refused
// while it is read, long before the values of a 64 MB text would take
// gigabytes.
constexpr std::size_t kMaxValues = 2'000'000; // values, keys, lists and objects
// Counted over all inputs of the table together, not per input.
constexpr std::size_t kMaxRules = 200'000;

// Reads the table into a JSON tree as the parser goes: every key at most
// once in its object, at most kMaxValues values in all, numbers with a
// fraction read by this program's own rule (not the C library's, which
// follows the locale), and a fault named by its line and column.
//
// The lists of values a rule tests a column with ("when": {"TYPE": [...]})
// are what a large table is made of; their values go straight into cells
// (`lists`), and the tree holds in their place a binary value, which JSON
// text cannot give, with the list's number.
constexpr std::uint8_t kCellList = 0xC1;

// stack_ holds the open objects and lists, outermost first, and keys_ runs parallel to it with one
// entry per level, blank for a list. The handlers must be called in the order of the text. They
// return true or throw, which is why TJsonText can ignore their results.
class TTableReader {
public:
    // Keeps references and a view, so the root, the lists, the text and the path must all outlive
    // the reader.
    TTableReader(json& root, std::vector<std::vector<TMapCell>>& lists, std::string_view text, const std::string& path)
        : root_(root), lists_(lists), text_(text), path_(path) {}

    bool null() { return NoCell() && Put(json(nullptr)) != nullptr; }
    bool boolean(bool value) { return NoCell() && Put(json(value)) != nullptr; }
    bool number_integer(json::number_integer_t value) {
        // A cell holds its number as a double, so whole numbers beyond 2^53 are rounded there
        // (9007199254740993 becomes 9007199254740992), while the tree keeps them exact.
        return list_ ? Cell({true, {}, static_cast<double>(value)}) : Put(json(value)) != nullptr;
    }
    bool number_unsigned(json::number_unsigned_t value) {
        return list_ ? Cell({true, {}, static_cast<double>(value)}) : Put(json(value)) != nullptr;
    }
    bool number_float(json::number_float_t value, const std::string& text) {
        // The text of the number decides; the value passed in stands only when ParseDouble yields
        // nothing.
        const double number = ParseDouble(text).value_or(value);
        return list_ ? Cell({true, {}, number}) : Put(json(number)) != nullptr;
    }
    bool string(std::string& value) { return list_ ? Cell({false, std::move(value), 0}) : Put(json(std::move(value))) != nullptr; }
    bool binary(json::binary_t& value) { return NoCell() && Put(json::binary(std::move(value))) != nullptr; }
    bool start_object(std::size_t) { return NoCell() && Open(json::object()); }
    bool end_object() { return Close(); }
    // `at`: the byte offset of its '['.
    bool start_array(std::size_t at) {
        if (!NoCell()) return false;
        if (!InWhen()) return Open(json::array());
        // the list's number, in eight bytes
        const auto index = static_cast<std::uint64_t>(lists_.size());
        json::binary_t::container_type bytes;
        // Lowest byte first: list 258 is written as 2, 1 and six zeros. RuleOf puts the number
        // together in the same order, so the two loops must change together.
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(index >> (8 * i)));
        Put(json::binary(std::move(bytes), kCellList));
        // The pointer stays valid although lists_ is a growing vector, because a list inside a
        // list of values is refused and so no other is added before end_array clears it. The size
        // reserved is capped at the values still allowed plus one.
        list_ = &lists_.emplace_back();
        // made at its size at once: a million values grown by doubling
        // would be copied twenty times and held twice for a moment
        list_->reserve(std::min(ValuesAhead(at), kMaxValues - std::min(values_, kMaxValues) + 1));
        return true;
    }
    bool end_array() {
        // A list of values was never put on stack_, so its end only leaves cell mode; calling
        // Close here would pop the "when" object instead.
        if (list_) {
            list_ = nullptr;
            return true;
        }
        return Close();
    }
    bool key(std::string& name) {
        // A key counts as a value of its own: {"a": 1} uses three, for the object, the key and the
        // number. The place leaves out the innermost object, since its entry in keys_ still names
        // the previous key.
        Count([&] { return PlaceOf(stack_.size() - 1, false); });
        const auto& object = stack_.back()->get_ref<const json::object_t&>();
        // Refused here because emplace in Put would keep the first value and drop the second
        // without a word.
        if (object.find(name) != object.end())
            Fail(path_, PlaceOf(stack_.size() - 1, false), "the key \"" + name + "\" is given twice");
        keys_.back() = std::move(name);
        return true;
    }

private:
    // In a list of values only texts and numbers are taken.
    bool NoCell() const {
        if (list_) Fail(path_, PlaceOf(stack_.size(), false), "expected a text or a number");
        return true;
    }
    bool Cell(TMapCell&& cell) {
        // The index is that of the cell about to be added, so the fourth value of TYPE is named as
        // when.TYPE[3].
        Count([&] { return PlaceOf(stack_.size(), false) + "[" + FormatInt(static_cast<std::int64_t>(list_->size())) + "]"; });
        list_->push_back(std::move(cell));
        return true;
    }
    // The values of the list whose '[' is at `at`, counted by its commas up
    // to its end or to anything that ends the count (an inner list or
    // object, which is an error anyway).
    std::size_t ValuesAhead(std::size_t at) const {
        // Only a size to reserve: a wrong count, say from a comma in a comment, costs memory but
        // not correctness. Strings are skipped with their escapes, so ["a,b", 2] gives 2, and an
        // empty list gives 1.
        std::size_t commas = 0, i = at + 1;
        while (i < text_.size()) {
            const char c = text_[i++];
            if (c == '"') {
                while (i < text_.size() && text_[i] != '"') i += text_[i] == '\\' ? std::size_t{2} : std::size_t{1};
                ++i;
            } else if (c == ',') {
                ++commas;
            } else if (c == ']' || c == '[' || c == '{' || c == '}') {
                break;
            }
        }
        return commas + 1;
    }
    // A list opened now is a column's values in a rule's "when":
    // inputs.NAME.rules[i].when.COLUMN.
    bool InWhen() const {
        // The six open levels are the table, "inputs", the entry, its "rules" list, the rule and
        // its "when". The size is tested first, as it makes the indexes that follow valid;
        // keys_[3] is blank because that level is a list.
        return stack_.size() == 6 && keys_[0] == "inputs" && keys_[2] == "rules" && stack_[3]->is_array() &&
               stack_[4]->is_object() && keys_[4] == "when" && stack_[5]->is_object();
    }
    template <class TPlace> void Count(const TPlace& place) {
        // The place comes as a callable so that its text is built only on failure, not for each of
        // up to two million values. The value that reaches the limit is still accepted; the next
        // one fails.
        if (++values_ > kMaxValues) Fail(path_, place(), "more than " + FormatInt(kMaxValues) + " values in the mapping table");
    }
    json* Put(json&& value) {
        // Stores the value in the innermost open container and returns its address there, which
        // Open needs. In an object it goes under keys_.back(), so key must have run first; that
        // call has also ruled out a name already present.
        Count([&] { return PlaceOf(stack_.size(), true); });
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& top = *stack_.back();
        if (top.is_array()) {
            auto& list = top.get_ref<json::array_t&>();
            list.push_back(std::move(value));
            return &list.back();
        }
        return &top.get_ref<json::object_t&>().emplace(keys_.back(), std::move(value)).first->second;
    }
    bool Open(json&& container) {
        json* made = Put(std::move(container));
        // The container is pushed only once it sits in its parent, so its contents are built in
        // place. The pointers on the stack hold because a list grows only while it is innermost,
        // when none of its elements is open.
        stack_.push_back(made);
        keys_.emplace_back();
        return true;
    }
    bool Close() {
        stack_.pop_back();
        keys_.pop_back();
        return true;
    }
    // The place of the value the first `levels` open objects and lists lead
    // to ("inputs.roads.rules[2].when"); `next`: in the innermost list, the
    // value about to be put there.
    std::string PlaceOf(std::size_t levels, bool next) const {
        // While the fourth element of a list is being put, `next` gives [3]. An outer list already
        // holds the element being built, so its index is size - 1.
        std::string place;
        for (std::size_t i = 0; i < levels && i < stack_.size(); ++i) {
            if (stack_[i]->is_array()) {
                const std::size_t size = stack_[i]->size();
                const std::size_t index = next && i + 1 == stack_.size() ? size : size - 1;
                place += '[';
                place += FormatInt(static_cast<std::int64_t>(index));
                place += ']';
            } else {
                if (!place.empty()) place += '.';
                place += keys_[i];
            }
        }
        return place.empty() ? "the table" : place;
    }

    json& root_;
    std::vector<std::vector<TMapCell>>& lists_;
    // Also the mode switch: while it is set, texts and numbers become cells and everything else is
    // refused.
    std::vector<TMapCell>* list_ = nullptr; // the list of values being read, if any
    std::string_view text_;
    const std::string& path_;
    std::vector<json*> stack_;
    std::vector<std::string> keys_; // the key of the value being read, per open object
    // Takes in keys, containers, cells and the binary values standing for lists.
    std::size_t values_ = 0;
};

// A JSON text (RFC 8259, with comments as a template writes them) read
// straight through, each value handed to the reader as it is met. Faults are named by the line and column of the byte
// where the text stops being JSON.
class TJsonText {
public:
    TJsonText(std::string_view text, TTableReader& reader, const std::string& path)
        : text_(text), reader_(reader), path_(path) {}

    void Read() {
        // One state per open container replaces recursion, so deep nesting takes heap, not call
        // stack. For {"a": [1]} the brace pushes ObjectFirst, the key turns it into ObjectNext,
        // the bracket pushes ListFirst, and the 1 turns that into ListNext; AfterValue then closes
        // both.
        std::vector<TState> open;
        for (;;) {
            Space();
            // a value
            if (!open.empty() && (open.back() == ObjectFirst || open.back() == ObjectNext)) {
                // after '{' or ',' in an object: a key and ':'
                if (open.back() == ObjectFirst && Peek() == '}') {
                    // An object may close here only while it is still empty. After a comma the
                    // state is ObjectNext, so {"a": 1,} fails below for want of a key.
                    ++at_;
                    open.pop_back();
                    reader_.end_object();
                    if (!AfterValue(open)) return;
                    continue;
                }
                if (Peek() != '"') Bad();
                std::string key = String();
                Space();
                if (Peek() != ':') Bad();
                ++at_;
                Space();
                // The name must reach the reader before its value, which is stored under it.
                reader_.key(key);
                open.back() = ObjectNext;
            } else if (!open.empty() && open.back() == ListFirst && Peek() == ']') {
                ++at_;
                open.pop_back();
                reader_.end_array();
                if (!AfterValue(open)) return;
                continue;
            }
            // From here on a closing bracket is not taken in place of a value, so [1,] ends up in
            // Number and fails there.
            if (!open.empty() && open.back() == ListFirst) open.back() = ListNext;
            switch (Peek()) {
            case '{':
                reader_.start_object(0);
                ++at_;
                open.push_back(ObjectFirst);
                // An opened container is not yet a finished value, so AfterValue is left out until
                // it closes.
                continue;
            case '[':
                // Passed before at_ moves on, because ValuesAhead starts counting one byte after
                // the bracket.
                reader_.start_array(at_);
                ++at_;
                open.push_back(ListFirst);
                continue;
            case '"': {
                std::string value = String();
                reader_.string(value);
                break;
            }
            case 't':
                Word("true");
                reader_.boolean(true);
                break;
            case 'f':
                Word("false");
                reader_.boolean(false);
                break;
            case 'n':
                Word("null");
                reader_.null();
                break;
            // Whatever is left lands here, the end of the text included; Number fails unless it
            // finds a minus sign or a digit.
            default: Number(); break;
            }
            if (!AfterValue(open)) return;
        }
    }

private:
    // what each open list or object expects next
    enum TState : std::uint8_t { ListFirst, ListNext, ObjectFirst, ObjectNext };

    // To be called after a finished value. Returns true when a comma announces another one, and
    // false when the outermost value is complete and nothing but space and comments follows. A
    // container that closes is itself a finished value of its parent, hence the loop: "]}}" is
    // taken in one call.
    bool AfterValue(std::vector<TState>& open) {
        for (;;) {
            Space();
            if (open.empty()) {
                if (at_ != text_.size()) Bad();
                return false;
            }
            const bool list = open.back() == ListNext || open.back() == ListFirst;
            const char c = Peek();
            if (c == ',') {
                ++at_;
                return true;
            }
            if (c != (list ? ']' : '}')) Bad();
            ++at_;
            open.pop_back();
            if (list) reader_.end_array();
            else reader_.end_object();
        }
    }
    // The zero returned at the end cannot be confused with a character of the text, since Parse
    // refuses zero bytes beforehand.
    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    // White space and comments: "// to the end of the line", "/* ... */".
    void Space() {
        // Repeats because spaces and comments may alternate. A slash that opens neither kind of
        // comment is a fault.
        for (;;) {
            while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
                ++at_;
            if (Peek() != '/') return;
            const char kind = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
            if (kind == '/') {
                // Stops at the line break, which the next round skips as white space. A line
                // comment may also run to the end of the text, whereas an unclosed block comment
                // is refused.
                const std::size_t end = text_.find_first_of("\n\r", at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end;
            } else if (kind == '*') {
                const std::size_t end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) Bad(text_.size());
                at_ = end + 2;
            } else {
                Bad();
            }
        }
    }
    [[noreturn]] void Bad() const { Bad(at_); }
    [[noreturn]] void Bad(std::size_t at) const {
        Fail(path_, PlaceOfByte(text_, at), "the mapping table is not JSON as expected here");
    }
    void Word(std::string_view word) {
        // What follows the word is not looked at here: "truex" fails in AfterValue, where x is
        // neither a comma nor a closing bracket.
        for (char c : word) {
            if (Peek() != c) Bad();
            ++at_;
        }
    }
    // Takes exactly four digits in either case: "0416" gives 0x416.
    unsigned Hex4() {
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) Bad();
            value = value * 16 + static_cast<unsigned>(digit);
            ++at_;
        }
        return value;
    }
    // Expects a code point up to 0x10FFFF that is not a surrogate, which String ensures. 0x416
    // takes the two-byte branch: 0xC0 | 0x10 and 0x80 | 0x16, that is D0 96.
    static void PutUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // The length of the well-formed UTF-8 sequence at `i` (not ASCII), or 0.
    std::size_t Utf8Length(std::size_t i) const {
        // Reads past the end as 0, which is no continuation byte, so a sequence cut off by the end
        // of the text gives length 0.
        const auto b = [&](std::size_t k) { return i + k < text_.size() ? static_cast<unsigned char>(text_[i + k]) : 0u; };
        const unsigned c = b(0);
        const auto cont = [&](std::size_t k) { return (b(k) & 0xC0u) == 0x80u; };
        // C0 and C1 are left out because they could only begin an overlong form of an ASCII
        // character.
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            // The second byte has a narrower range after two lead bytes: E0 needs at least A0, or
            // the form is overlong, and ED at most 9F, or it encodes a surrogate.
            const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
            return b(1) >= lo && b(1) <= hi && cont(2) ? 3 : 0;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            // In the same way F0 needs at least 90 against overlong forms, and F4 at most 8F to
            // stay within U+10FFFF.
            const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
            return b(1) >= lo && b(1) <= hi && cont(2) && cont(3) ? 4 : 0;
        }
        return 0;
    }
    std::string String() {
        // Must be entered with at_ on the opening quote; on return at_ is just past the closing
        // one.
        ++at_; // '"'
        std::string out;
        for (;;) {
            // a run of plain characters at once
            std::size_t run = at_;
            while (run < text_.size()) {
                const auto c = static_cast<unsigned char>(text_[run]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                if (c < 0x80) {
                    ++run;
                    continue;
                }
                const std::size_t n = Utf8Length(run);
                if (n == 0) break;
                run += n;
            }
            out.append(text_.data() + at_, run - at_);
            at_ = run;
            const char c = Peek();
            if (c == '"') {
                ++at_;
                return out;
            }
            if (c != '\\') Bad(); // the end of the text, a control character or a byte that is not UTF-8
            ++at_;
            const char e = Peek();
            // Moves on before the letter is examined, so an unknown escape is reported at at_ - 1.
            ++at_;
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned cp = Hex4();
                // A low surrogate without a high one before it has no character to stand for.
                if (cp >= 0xDC00 && cp <= 0xDFFF) Bad(at_ - 1);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (Peek() != '\\' || at_ + 1 >= text_.size() || text_[at_ + 1] != 'u') Bad();
                    at_ += 2;
                    const unsigned low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF) Bad(at_ - 1);
                    // Each half gives ten bits: D83D and DE00 make 0x10000 + (0x3D << 10) + 0x200
                    // = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                PutUtf8(out, cp);
                break;
            }
            default: Bad(at_ - 1);
            }
        }
    }
    void Number() {
        const std::size_t begin = at_;
        const auto digit = [&] { return Peek() >= '0' && Peek() <= '9'; };
        if (Peek() == '-') ++at_;
        // Nothing more is taken after a leading zero, so in 012 the number ends at 0 and
        // AfterValue refuses the 1.
        if (Peek() == '0') {
            ++at_;
        } else if (digit()) {
            while (digit()) ++at_;
        } else {
            Bad();
        }
        // `whole` stays true only without a fraction or an exponent. Thus 1e2 reaches the reader
        // as a floating number, and CodeOf does not take it as a code.
        bool whole = true, down = false;
        if (Peek() == '.') {
            whole = false;
            ++at_;
            if (!digit()) Bad();
            while (digit()) ++at_;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            whole = false;
            ++at_;
            if (Peek() == '+' || Peek() == '-') {
                down = Peek() == '-';
                ++at_;
            }
            if (!digit()) Bad();
            while (digit()) ++at_;
        }
        const std::string_view token = text_.substr(begin, at_ - begin);
        if (whole) {
            // Signed and unsigned numbers go separately so that the full range of both 64-bit
            // types stays exact. One that fits neither falls through and is read as a double.
            if (token.front() == '-') {
                std::int64_t v = 0;
                if (const auto r = std::from_chars(token.data(), token.data() + token.size(), v); r.ec == std::errc()) {
                    reader_.number_integer(v);
                    return;
                }
            } else {
                std::uint64_t v = 0;
                if (const auto r = std::from_chars(token.data(), token.data() + token.size(), v); r.ec == std::errc()) {
                    reader_.number_unsigned(v);
                    return;
                }
            }
        }
        std::optional<double> value = ParseDouble(token);
        if (!value) {
            // too small for a double is zero; too large is a fault
            const std::size_t lead = token.front() == '-' ? 1 : 0;
            if (!down && token[lead] != '0') Fail(path_, PlaceOfByte(text_, begin), "the number is out of range");
            value = token.front() == '-' ? -0.0 : 0.0;
        }
        std::string text(token);
        reader_.number_float(*value, text);
    }

    std::string_view text_;
    TTableReader& reader_;
    const std::string& path_;
    // The next byte to read, advanced by all the reading methods and reported by Bad as the place
    // of a fault.
    std::size_t at_ = 0;
};

void CheckKeys(const json& object, std::initializer_list<const char*> known, const std::string& path,
               const std::string& place) {
    // A key not listed is an error, so a misspelt "semantcs" stops the load instead of leaving its
    // settings unused.
    if (!object.is_object()) Fail(path, place, "expected an object");
    for (const auto& item : object.items()) {
        const std::string& key = item.key();
        if (Ignored(key) || std::any_of(known.begin(), known.end(), [&](const char* k) { return key == k; })) continue;
        Fail(path, place, "unknown key \"" + key + "\"");
    }
}

std::uint32_t CodeOf(const json& value, const std::string& path, const std::string& place, std::uint32_t max) {
    // Numbers above the signed 64-bit range turn negative in get and are caught by the test below
    // zero. A number written as 5.0 is refused too, being held as a double.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > max)
        Fail(path, place, "expected a whole number from 0 to " + FormatInt(max));
    return static_cast<std::uint32_t>(value.get<std::int64_t>());
}

TMapCell CellOf(json& value, const std::string& path, const std::string& place) {
    // Moves the text out, so the tree no longer holds it afterwards.
    if (value.is_string()) return {false, std::move(value.get_ref<std::string&>()), 0};
    if (value.is_number()) return {true, {}, value.get<double>()};
    Fail(path, place, "expected a text or a number");
}

TMapRule RuleOf(json& j, std::vector<std::vector<TMapCell>>& lists, const std::string& path, const std::string& place) {
    CheckKeys(j, {"when", "code", "local"}, path, place);
    TMapRule rule;
    // Kept in the rule because CheckColumns and CheckRule report faults by it after the tree is
    // gone.
    rule.Place = place;
    if (!j.contains("code")) Fail(path, place, "the rule has no code");
    rule.Code = CodeOf(j.at("code"), path, place + ".code", 0xFFFFFFFFu);
    // CodeOf lets zero through, so that a rule left to be filled in gets this message rather than
    // one about the range.
    if (rule.Code == 0) Fail(path, place, "code 0: fill it in or remove the rule");
    if (j.contains("local")) {
        const json& local = j.at("local");
        // A value that is not a text gets -2, the same as an unknown name, so one test refuses
        // both; -1 is the valid "auto".
        rule.Local = local.is_string() ? MapLocalOf(local.get<std::string>()) : -2;
        if (rule.Local < -1) Fail(path, place + ".local", "expected \"line\", \"area\", \"point\", \"label\", \"vector\", \"template\" or \"auto\"");
    }
    if (j.contains("when")) {
        json& when = j.at("when");
        if (!when.is_object()) Fail(path, place + ".when", "expected an object");
        for (auto& [column, values] : when.items()) {
            const std::string at = place + ".when." + column;
            std::vector<TMapCell> cells;
            // A column is tested with a list or a single value, and both become a vector of cells:
            // "TYPE": 5 gives one cell. For a list the tree holds only its number, and the cells
            // are moved out of `lists`, so a list can be taken just once.
            if (values.is_binary() && values.get_binary().has_subtype() && values.get_binary().subtype() == kCellList) {
                std::uint64_t index = 0;
                const auto& bytes = values.get_binary();
                for (std::size_t i = 0; i < 8 && i < bytes.size(); ++i) index |= std::uint64_t{bytes[i]} << (8 * i);
                cells = std::move(lists.at(static_cast<std::size_t>(index)));
            } else {
                cells.push_back(CellOf(values, path, at));
            }
            // Gives memory back as the rules are built, so that the tree and the rules are not
            // both held whole.
            values = nullptr;
            rule.When.emplace_back(column, std::move(cells));
        }
    }
    return rule;
}

TMapSemantic SemanticOf(const std::string& column, const json& j, const std::string& path, const std::string& place) {
    TMapSemantic sem;
    sem.Place = place;
    sem.Column = column;
    // A semantic is written as a bare code, as a short name, or as an object with "code" and
    // optional "values". The pointer leads to the code in each of these forms, so the end of the
    // function handles them alike.
    const json* code = &j;
    if (j.is_object()) {
        CheckKeys(j, {"code", "values"}, path, place);
        if (!j.contains("code")) Fail(path, place, "the semantic has no code");
        code = &j.at("code");
        if (j.contains("values")) {
            const json& values = j.at("values");
            if (!values.is_object()) Fail(path, place + ".values", "expected an object");
            for (const auto& [text, value] : values.items())
                sem.Values.emplace_back(text, CodeOf(value, path, place + ".values." + text, 0xFFFFFFFFu));
            // sorted by text, for a binary search per cell
            std::sort(sem.Values.begin(), sem.Values.end());
        }
    }
    // The short name stays unresolved until CheckClassifier looks up its code.
    if (code->is_string()) sem.ShortName = code->get<std::string>();
    else sem.Code = CodeOf(*code, path, place, 0xFFFF);
    return sem;
}

// An entry of "inputs"; `rules` counts the rules of the table so far.
TMapInput InputOf(const std::string& key, json& j, std::vector<std::vector<TMapCell>>& lists, const std::string& path,
                  std::size_t& rules) {
    const std::string place = "inputs." + key;
    CheckKeys(j, {"rules", "semantics", "others"}, path, place);
    TMapInput input;
    input.Key = key;
    input.Place = place;
    if (j.contains("rules")) {
        json& list = j.at("rules");
        if (!list.is_array()) Fail(path, place + ".rules", "expected a list");
        input.Rules.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = place + ".rules[" + FormatInt(static_cast<std::int64_t>(i)) + "]";
            // The counter belongs to Parse and runs on from one input to the next.
            if (++rules > kMaxRules) Fail(path, at, "more than " + FormatInt(kMaxRules) + " rules in the mapping table");
            input.Rules.push_back(RuleOf(list[i], lists, path, at));
            list[i] = nullptr;
        }
    }
    // An empty "when": {} counts here as well, since it leaves the rule without a condition. One
    // such rule per input is allowed.
    if (std::count_if(input.Rules.begin(), input.Rules.end(), [](const TMapRule& r) { return r.When.empty(); }) > 1)
        Fail(path, place + ".rules", "more than one rule without \"when\"");
    if (j.contains("semantics")) {
        const json& sems = j.at("semantics");
        if (!sems.is_object()) Fail(path, place + ".semantics", "expected an object");
        for (const auto& [column, value] : sems.items())
            if (!Ignored(column)) input.Semantics.push_back(SemanticOf(column, value, path, place + ".semantics." + column));
    }
    if (j.contains("others")) {
        const json& others = j.at("others");
        // Comparing with a JSON value also refuses other types: a number or null equals neither
        // text.
        if (others != "none" && others != "number") Fail(path, place + ".others", "expected \"none\" or \"number\"");
        input.OthersNumbered = others == "number";
    }
    return input;
}

std::string StemOf(const std::string& path) {
    // Either kind of slash ends the folder part, and only the last extension goes:
    // "data\roads.v2.mif" gives "roads.v2". A name that begins with its only dot, like ".mif", is
    // kept whole.
    std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

} // namespace

// Works on UTF-8 bytes and folds only A to Z and the Russian capitals; other letters pass
// unchanged. The length never changes, as each capital is replaced by a letter of as many bytes.
std::string FoldLetterCase(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c - 'A' + 'a');
        } else if (c == 0xD0 && next >= 0x90 && next <= 0x9F) { // А..П
            out += '\xD0';
            out += static_cast<char>(next + 0x20);
            ++i;
        } else if (c == 0xD0 && next >= 0xA0 && next <= 0xAF) { // Р..Я
            // The small letters from р on have another lead byte: Р is D0 A0 and р is D1 80,
            // whereas П (D0 9F) becomes D0 BF under the same lead.
            out += '\xD1';
            out += static_cast<char>(next - 0x20);
            ++i;
        } else if (c == 0xD0 && next == 0x81) { // Ё
            out += "\xD1\x91";
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The position in the list is the number stored in a rule's Local, and CodeAndLocal turns it back
// with a list of its own, so both must keep the same order.
int MapLocalOf(std::string_view name) {
    static constexpr const char* kNames[] = {"line", "area", "point", "label", "vector", "template"};
    for (int i = 0; i < 6; ++i)
        if (name == kNames[i]) return i;
    return name == "auto" ? -1 : -2;
}

TMapTable TMapTable::Load(const std::string& path) {
    constexpr std::uint64_t kMaxTable = 64u << 20;
    std::uint64_t size = 0;
    std::string reason;
    // Closes the file on every way out, the throws below included.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(OpenRegularFile(path, size, reason), &std::fclose);
    if (!f) throw FileError(path, "cannot open the mapping table: " + reason);
    std::string text;
    // read into one allocation of the file's size (a text that grew by
    // doubling would hold twice that for a moment)
    text.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxTable)) + 65536);
    std::array<char, 65536> chunk;
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), f.get());
        text.append(chunk.data(), n);
        // Tested after each chunk, so the limit rests on what was really read and not on the size
        // given at opening.
        if (text.size() > kMaxTable) throw FileError(path, "too large for a mapping table");
        // fread gives less than asked both at the end of the file and on an error; ferror tells
        // them apart.
        if (n < chunk.size()) {
            if (std::ferror(f.get())) throw FileError(path, "cannot read the mapping table");
            break;
        }
    }
    // Only a view is passed on, and places in errors are counted without the byte order mark.
    std::string_view view = text;
    StripUtf8Bom(view);
    return Parse(view, path);
}

TMapTable TMapTable::Parse(std::string_view text, const std::string& path) {
    // The parser takes a zero byte for the end of the text and would ignore
    // the rest.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos)
        Fail(path, PlaceOfByte(text, zero), "a zero byte in the mapping table");
    json root;
    std::vector<std::vector<TMapCell>> lists;
    try {
        TTableReader reader(root, lists, text, path);
        TJsonText(text, reader, path).Read();
    } catch (const json::exception&) {
        Fail(path, PlaceOfByte(text, 0), "the mapping table is not JSON as expected here");
    }
    CheckKeys(root, {"inputs"}, path, "the table");
    if (!root.contains("inputs") || !root.at("inputs").is_object()) Fail(path, "inputs", "expected an object");
    TMapTable table;
    table.path_ = path;
    // One count for all entries, handed to InputOf by reference.
    std::size_t rules = 0;
    // Entries that differ only by letter case would take the same pairs.
    std::unordered_map<std::string, std::string> folded;
    for (auto& [key, value] : root.at("inputs").items()) {
        if (Ignored(key)) continue;
        // With "ROADS" and "Roads" both present, the emplace of the second finds the first, and
        // at->second gives its spelling for the message.
        if (const auto [at, fresh] = folded.emplace(FoldLetterCase(key), key); !fresh)
            Fail(path, "inputs." + key, "\"" + at->second + "\" and \"" + key + "\" name the same pairs (letter case is ignored)");
        table.inputs_.push_back(InputOf(key, value, lists, path, rules));
        value = nullptr;
    }
    return table;
}

const TMapInput& TMapTable::ForPair(const std::string& mifPath) const {
    // An entry with the file's stem wins over "*" wherever it stands, because "*" is sought only
    // after the first loop finds nothing. Parse has ruled out two entries with the same folded
    // key, so their order does not matter. The reference returned points into the table and lasts
    // no longer than it does.
    const std::string stem = FoldLetterCase(StemOf(mifPath));
    for (const TMapInput& in : inputs_)
        if (FoldLetterCase(in.Key) == stem) return in;
    for (const TMapInput& in : inputs_)
        if (in.Key == "*") return in;
    throw FileError(path_, "no entry of \"inputs\" takes " + mifPath + " (by its stem, or \"*\")");
}

void TMapTable::CheckColumns(const TMapInput& input, const std::string& mifPath,
                             const std::vector<std::string>& columns) const {
    // The columns are folded once into a set, so each name in a rule or semantic costs one lookup.
    // A rule without conditions has no column to miss.
    std::unordered_set<std::string> folded;
    for (const std::string& c : columns) folded.insert(FoldLetterCase(c));
    auto has = [&](const std::string& name) { return folded.contains(FoldLetterCase(name)); };
    for (const TMapRule& rule : input.Rules)
        for (const auto& [column, values] : rule.When)
            if (!has(column)) Fail(path_, rule.Place, mifPath + " has no column " + column);
    for (const TMapSemantic& sem : input.Semantics)
        if (!has(sem.Column)) Fail(path_, sem.Place, mifPath + " has no column " + sem.Column);
}

namespace {

// The classifier's name of a checked code, for errors ("61230000 (line)").
std::string CodeAndLocal(std::uint32_t code, int local) {
    // `local` must be at most 5; a negative one is shown as "auto".
    static constexpr const char* kNames[] = {"line", "area", "point", "label", "vector", "template"};
    return FormatInt(code) + " \"" + (local < 0 ? "auto" : kNames[local]) + "\"";
}

void CheckRule(const TMapRule& rule, const TRscClassifier& rsc, const std::string& path) {
    // A rule that names its local must match an object by code and local together; an automatic
    // one is looked up through FindObject.
    const bool found = rule.Local >= 0 ? rsc.FindObjectExact(rule.Code, static_cast<std::uint8_t>(rule.Local)) != nullptr
                                       : rsc.FindObject(rule.Code, 0) != nullptr;
    if (!found)
        Fail(path, rule.Place, "the object " + CodeAndLocal(rule.Code, rule.Local) + " is not in the classifier " +
                                   rsc.FileName());
}

void CheckSemantic(TMapSemantic& sem, const TRscClassifier* rsc, const std::string& path) {
    if (!sem.ShortName.empty()) {
        if (!rsc) Fail(path, sem.Place, "the short name \"" + sem.ShortName + "\" needs a classifier");
        // The name is converted to code page 1251 for the lookup in the classifier. The code found
        // goes into sem.Code first, so the checks below serve both ways of writing a semantic.
        const TRscSemantic* byName = rsc->FindSemanticByShortName(Utf8ToCp1251(sem.ShortName));
        if (!byName || byName->Code < 1 || byName->Code > 0xFFFF)
            Fail(path, sem.Place, "the semantic \"" + sem.ShortName + "\" is not in the classifier " + rsc->FileName());
        sem.Code = byName->Code;
    }
    // Without a classifier a numeric code is taken as it stands.
    if (!rsc || sem.Code == 0) return;
    const TRscSemantic* s = rsc->FindSemantic(sem.Code);
    if (!s) Fail(path, sem.Place, "the semantic \"" + FormatInt(sem.Code) + "\" is not in the classifier " + rsc->FileName());
    // A semantic with no coded values in the classifier leaves the table free to map texts to any
    // number. Otherwise each mapped value must be one of them: for {"asphalt": 3} the classifier
    // has to name 3.
    if (s->Values.empty()) return;
    for (const auto& [text, value] : sem.Values)
        if (!s->ValueName(value))
            Fail(path, sem.Place + ".values." + text,
                 FormatInt(value) + " is not a coded value of semantic " + FormatInt(sem.Code) + " in the classifier " +
                     rsc->FileName());
}

} // namespace

// A null classifier is allowed: the rules then go unchecked and numeric semantics pass, but a
// short name fails. It must run before codes given by short name are used, since it writes them
// into the table.
void TMapTable::CheckClassifier(const TRscClassifier* rsc) {
    for (TMapInput& input : inputs_) {
        if (rsc)
            for (const TMapRule& rule : input.Rules) CheckRule(rule, *rsc, path_);
        for (TMapSemantic& sem : input.Semantics) CheckSemantic(sem, rsc, path_);
    }
}

} // namespace sxfmif
