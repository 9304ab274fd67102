#pragma once
// The classifier (.rsc) that goes with a map sheet: what each classification
// code is called, which layer it belongs to, what its semantics are named
// and how it is drawn. Texts are held in code page 1251 whatever encoding
// the file uses.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sxfmif {

struct TRscColor {
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
    // 0xRRGGBB, as MapInfo styles write colours.
    std::uint32_t Rgb() const { return (std::uint32_t(R) << 16) | (std::uint32_t(G) << 8) | B; }
    bool operator==(const TRscColor&) const = default;
};

struct TRscTextStyle {
    std::uint32_t Height = 0; // micrometres on the map
    std::optional<TRscColor> Color;
    std::uint32_t Weight = 0; // 400 normal, 700 bold
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::uint8_t FontNumber = 0;
    std::string FontName; // empty when the font table does not name it
};

// How an object is drawn, decoded as far as its primitive kind allows.
struct TRscStyle {
    // Primitive kinds of the drawing parameters.
    static constexpr std::uint16_t kLine = 128;
    static constexpr std::uint16_t kDashedLine = 129;
    static constexpr std::uint16_t kArea = 135;
    static constexpr std::uint16_t kText = 142;
    static constexpr std::uint16_t kPoint = 143;
    static constexpr std::uint16_t kSet = 147;
    static constexpr std::uint16_t kVectorSymbol = 149;
    static constexpr std::uint16_t kTrueTypeSymbol = 151;
    static constexpr std::uint16_t kHatchedArea = 153;

    std::uint16_t Kind = 0;                 // 0 when the object has no drawing parameters
    std::vector<std::uint8_t> Parameters;   // the primitive's parameters as stored
    // What a reader sees of the drawing. Of a set of primitives, the part
    // that carries the object's colour: the topmost that is not white (a
    // white part under or over it is a casing or a mask); white only where
    // the classifier draws the object in white alone.
    std::optional<TRscColor> LineColor;
    std::uint32_t LineWidth = 0;            // micrometres, 0 when unknown
    bool Dashed = false;                    // that line is dashed
    std::optional<TRscColor> FillColor;     // a solid fill
    std::optional<TRscColor> HatchColor;    // an area hatched with lines of this colour
    std::uint32_t HatchAngle = 0;           // their angle in degrees, 0 .. 179
    bool CrossHatch = false;                // hatched twice, across
    std::optional<TRscColor> SymbolColor;   // the colour of a drawn sign or of a pattern of signs
    std::optional<TRscTextStyle> Text;
};

// A colour so light that on a white map it is not seen: a casing or a mask.
bool IsWhite(const TRscColor& c);

struct TRscLabelLink {
    std::uint32_t LabelId = 0;
    std::uint32_t SemanticCode = 0;
};

struct TRscObject {
    std::uint32_t Code = 0;    // classification code
    std::uint32_t Key = 0;     // internal number: the key of its drawing parameters
    std::uint8_t Local = 0;    // 0 line, 1 area, 2 point, 3 label, 4 vector, 5 template
    std::uint8_t Layer = 0;    // layer number
    // Its number within its series (1, 2 ...): the objects of one code and
    // localization that the values of key semantics tell apart.
    std::uint16_t Series = 0;
    std::string ShortName;
    std::string Name;
    std::vector<TRscLabelLink> Labels;
    TRscStyle Style;
    // The semantics an object of this code and localization must have (the
    // classifier's POS table), empty when it names none.
    std::vector<std::uint32_t> Required;
};

// How the objects of one code and localization are told apart: by the
// value of one key semantic, or of two (a grid whose rows follow the second
// key's ranges and whose columns the first's). A value selects the last
// range bound it reaches; a record without the key semantics takes the
// default.
struct TRscSeries {
    std::uint32_t Code = 0;
    std::uint8_t Local = 0;
    std::uint32_t Key1 = 0;
    std::uint32_t Key2 = 0; // 0 when there is one key only
    std::vector<double> Bounds1, Bounds2;
    std::vector<std::uint16_t> Numbers; // the series number of each range (or cell of the grid)
    std::uint16_t Default = 0;

    // The series number the key values select.
    std::uint16_t Choose(std::optional<double> value1, std::optional<double> value2) const;
};

struct TRscCodedValue {
    std::uint32_t Value = 0;
    std::string Name;
};

struct TRscSemantic {
    // Semantic types.
    static constexpr std::uint8_t kString = 0;
    static constexpr std::uint8_t kNumber = 1;

    std::uint32_t Code = 0;
    std::uint8_t Type = 0; // 0 string, 1 number, 9..21 files and references
    std::string Name;
    std::string ShortName;
    std::string Unit;
    std::uint16_t Size = 0;
    std::uint16_t Decimals = 0;
    std::vector<TRscCodedValue> Values; // coded values, empty when free

    bool IsNumeric() const { return Type == kNumber; }
    // The name of a coded value; nullptr when the value has none.
    const std::string* ValueName(std::uint32_t value) const;
    // The value a name stands for (exact match, then ignoring ASCII case).
    std::optional<std::uint32_t> ValueOf(std::string_view name) const;
};

struct TRscLayer {
    std::uint8_t Number = 0;
    std::uint8_t Order = 0; // drawing order
    std::string Name;
    std::string ShortName;
    std::vector<std::uint32_t> Semantics;
};

class TRscClassifier {
public:
    TRscClassifier() = default;

    // Reads a classifier file. Throws FileError when it cannot be read and
    // RscFormatError (naming the file and byte offset) when it is damaged.
    static TRscClassifier Load(const std::string& path);
    // The same from bytes already in memory; `fileName` names them in errors.
    static TRscClassifier FromBytes(std::span<const std::uint8_t> bytes, const std::string& fileName);

    const std::string& FileName() const { return FileName_; }
    const std::string& Name() const { return Name_; }
    const std::string& MapKind() const { return MapKind_; }
    const std::string& ClassifierCode() const { return Code_; }
    const std::string& Date() const { return Date_; }
    std::uint32_t Scale() const { return Scale_; }
    std::uint32_t Version() const { return Version_; }   // 0x0702 for 7.2
    std::uint32_t Language() const { return Language_; } // 1 English, 2 Russian
    std::uint32_t Encoding() const { return Encoding_; } // 125 KOI8-R, 126 code page 1251

    const std::vector<TRscObject>& Objects() const { return Objects_; }
    const std::vector<TRscSemantic>& Semantics() const { return Semantics_; }
    const std::vector<TRscLayer>& Layers() const { return Layers_; }
    const std::vector<TRscColor>& Palette() const { return Palette_; }

    // The object with this code and localization; when the code is held only
    // for other localizations, the nearest one's (a vector's point, a
    // template's label), else the code's last object; nullptr for an
    // unknown code. Where one code and localization has several objects
    // (a series, told apart by key semantics), the series' default answers.
    const TRscObject* FindObject(std::uint32_t code, std::uint8_t local) const;
    // The object a record of this code and localization is: the variant of
    // its series that the record's key semantic values select (`valueOf`
    // gives a semantic's number in the record, nullopt when it has none),
    // the series' default where they select none; as FindObject otherwise.
    template <class ValueOf>
    const TRscObject* FindVariant(std::uint32_t code, std::uint8_t local, const ValueOf& valueOf) const {
        const TRscSeries* s = FindSeries(code, local);
        if (!s) return FindObject(code, local);
        const std::optional<double> v1 = valueOf(s->Key1);
        const std::optional<double> v2 = s->Key2 ? valueOf(s->Key2) : std::nullopt;
        return VariantOf(*s, s->Choose(v1, v2));
    }
    // The series of a code and localization; nullptr when it names one object.
    const TRscSeries* FindSeries(std::uint32_t code, std::uint8_t local) const;
    // The object of a series with this number, else the series' default,
    // else the first object of the code and localization.
    const TRscObject* VariantOf(const TRscSeries& series, std::uint16_t number) const;
    const std::vector<TRscSeries>& Series() const { return Series_; }
    // Only an exact match of code and localization.
    const TRscObject* FindObjectExact(std::uint32_t code, std::uint8_t local) const;
    // The exact match, else the nearest localization's (a vector's point, a
    // template's label); nullptr when the classifier draws neither.
    const TRscObject* FindObjectNear(std::uint32_t code, std::uint8_t local) const;
    const TRscSemantic* FindSemantic(std::uint32_t code) const;
    // A semantic by its short name (exact, then ignoring ASCII case).
    const TRscSemantic* FindSemanticByShortName(std::string_view shortName) const;
    const TRscLayer* FindLayer(std::uint8_t number) const;
    const TRscLayer* LayerOf(const TRscObject& obj) const { return FindLayer(obj.Layer); }

    // A colour as stored in drawing parameters: 0xF00000NN is entry NN of the
    // palette, a value below 0x01000000 is 0x00BBGGRR; nullopt otherwise.
    std::optional<TRscColor> DecodeColor(std::uint32_t stored) const;

private:
    class TReader;
    friend class TReader;

    std::string FileName_;
    std::string Name_, MapKind_, Code_, Date_;
    std::uint32_t Scale_ = 0, Version_ = 0, Language_ = 0, Encoding_ = 0;
    std::vector<TRscObject> Objects_;
    std::vector<TRscSemantic> Semantics_;
    std::vector<TRscLayer> Layers_;
    std::vector<TRscSeries> Series_;
    std::vector<TRscColor> Palette_;
    std::unordered_map<std::uint64_t, std::size_t> ByCodeLocal_;
    std::unordered_map<std::uint32_t, std::size_t> ByCode_;
    std::unordered_map<std::uint32_t, std::size_t> SemanticByCode_;
    std::unordered_map<std::uint64_t, std::size_t> SeriesByCodeLocal_;
    // (code, localization, series number) -> object
    std::unordered_map<std::uint64_t, std::size_t> ByVariant_;

    void Index();
};

// The classifier that goes with an SXF file when none is named: a file beside
// it with the same stem and the extension ".rsc" in any letter case (a stem
// that differs only in letter case is taken when no exact one is there).
// Empty when there is none.
std::string FindClassifierBeside(const std::string& sxfPath);

} // namespace sxfmif
