#include "crs/CoordSys.h"

#include "crs/Geodesy.h"
#include "util/NumText.h"
#include "util/Text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace sxfmif::crs {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// MapInfo's seven parameters of Pulkovo 1995 to WGS 84 (see the header).
constexpr std::array<double, 7> kSk95Shift{24.47, -130.89, -81.56, 0, 0, -0.13, -0.22};

constexpr int kMapInfoWgs84 = 104;
constexpr int kMapInfoWgs84Sphere = 157;
constexpr int kMapInfoSk42 = 1001;
constexpr int kMapInfoUserDatum = 9999;
constexpr int kMapInfoKrassovsky = 3;
constexpr int kMapInfoGsk2011 = 56;

bool Near(double a, double b, double tolerance) { return std::abs(a - b) <= tolerance; }

bool Finite(const TExtent& e) {
    return std::isfinite(e.MinX) && std::isfinite(e.MinY) && std::isfinite(e.MaxX) && std::isfinite(e.MaxY) &&
           e.MinX <= e.MaxX && e.MinY <= e.MaxY;
}

TEllipsoid EllipsoidOf(TDatum d) {
    switch (d) {
    case TDatum::Wgs84: return kWgs84Ellipsoid;
    case TDatum::Gsk2011: return kGsk2011Ellipsoid;
    default: return kKrassovsky;
    }
}

const char* DatumName(TDatum d) {
    switch (d) {
    case TDatum::Sk42: return "Pulkovo 1942";
    case TDatum::Sk95: return "Pulkovo 1995";
    case TDatum::Gsk2011: return "GSK-2011";
    case TDatum::Wgs84: return "WGS 84";
    case TDatum::Krassovsky: return "a user datum on the Krassovsky ellipsoid";
    }
    return "";
}

// The zone a longitude lies in, counting 6-degree zones eastwards from 0
// (Gauss-Kruger) or from 180 degrees west (UTM, Offset 180).
int ZoneOfLongitude(double lon, double offset) {
    if (!std::isfinite(lon)) return 0;
    double l = std::fmod(lon + offset, 360.0);
    if (l < 0) l += 360.0;
    return std::clamp(static_cast<int>(std::floor(l / 6.0)) + 1, 1, 60);
}

bool AllZero(const std::array<double, 8>& a) {
    return std::all_of(a.begin(), a.end(), [](double v) { return v == 0; });
}

// The centre of the geodetic frame in degrees; false when it holds none.
bool GeoFrameCentre(const TMathBasis& b, double& lat, double& lon) {
    if (AllZero(b.GeoFrame)) return false;
    const double unit = PlaneUnitOf(b.PlaneUnit) == TPlaneUnit::Degrees ? 1.0 : 1.0 / kDeg;
    double sumLat = 0, sumLon = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        sumLat += b.GeoFrame[2 * i];
        sumLon += b.GeoFrame[2 * i + 1];
    }
    lat = sumLat / 4 * unit;
    lon = sumLon / 4 * unit;
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90 && std::abs(lon) <= 360;
}

// The datum the passport bytes name.
TDatum DatumOfBasis(const TMathBasis& b) {
    if (b.CoordSystem == code::SystemSk95) return TDatum::Sk95;
    if (b.CoordSystem == code::SystemGsk2011 || b.Ellipsoid == code::EllipsoidGsk2011) return TDatum::Gsk2011;
    if (b.Ellipsoid == code::EllipsoidWgs84) return TDatum::Wgs84;
    return TDatum::Sk42;
}

// The zone of a Gauss-Kruger extent whose eastings carry it in their
// millions, 0 when they do not name one zone.
int ZoneOfEastings(const TExtent& e) {
    if (!Finite(e)) return 0;
    const double lo = std::floor(e.MinY / 1e6), hi = std::floor(e.MaxY / 1e6);
    if (lo != hi || lo < 1 || lo > 60) return 0;
    return static_cast<int>(lo);
}

bool Usable(const std::array<double, 8>& a) {
    return !AllZero(a) && std::all_of(a.begin(), a.end(), [](double v) { return std::isfinite(v); });
}

// The extent of a frame's four corners.
TExtent ExtentOfFrame(const std::array<double, 8>& f) {
    TExtent e{f[0], f[1], f[0], f[1]};
    for (std::size_t i = 1; i < 4; ++i) {
        e.MinX = std::min(e.MinX, f[2 * i]);
        e.MaxX = std::max(e.MaxX, f[2 * i]);
        e.MinY = std::min(e.MinY, f[2 * i + 1]);
        e.MaxY = std::max(e.MaxY, f[2 * i + 1]);
    }
    return e;
}

// Whether eastings carry their zone in the millions: yes when they name a
// zone, no when they lie within a million of the meridian; unknown when the
// extent says neither (empty, or spanning zones).
enum class TCarry : std::uint8_t { Unknown, Yes, No };

TCarry EastingsCarryZone(const TExtent& e) {
    if (!Finite(e)) return TCarry::Unknown;
    if (ZoneOfEastings(e) != 0) return TCarry::Yes;
    if (e.MinY > -1e6 && e.MaxY < 1e6) return TCarry::No;
    return TCarry::Unknown;
}

// The largest distance, in metres, between the rectangular frame's corners
// and the geodetic frame's corners projected in the system.
double FrameMisfit(const TCrs& c, const TMathBasis& b) {
    const TTransverseMercator tm{EllipsoidOf(c.Datum), c.Lon0, c.Lat0, c.Scale, c.FalseEasting, c.FalseNorthing};
    double worst = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const TPlanePoint p = TmForward(tm, {b.GeoFrame[2 * i] / kDeg, b.GeoFrame[2 * i + 1] / kDeg});
        const double d = std::hypot(p.N - b.RectFrame[2 * i], p.E - b.RectFrame[2 * i + 1]);
        if (!std::isfinite(d)) return d;
        worst = std::max(worst, d);
    }
    return worst;
}

// Frames that agree with a system to this many metres place the sheet in it.
constexpr double kFrameFit = 1.0;

// A number of a warning: degrees to a millionth, metres to a millimetre.
std::string Rounded(double v, double step) { return FormatGeneral(std::round(v / step) * step); }

// A transverse Mercator sheet (Gauss-Kruger or UTM). The passport's central
// meridian and false origin are trusted when they project the geodetic frame
// onto the rectangular frame; real passports often hold something else there
// (a meridian near the sheet's west edge, a false easting without the zone
// that the eastings carry). Otherwise the zone that does fit is taken, tried
// from the false easting's millions, the eastings' millions, the geodetic
// frame's centre and the zone of the meridian given. A sheet that cannot be
// checked so (no frames, or frames nothing fits) takes the zone from the
// same sources, the false easting from its eastings, and keeps a false
// origin of its own (a local system) as the passport gives it.
class TTransverseMercatorJudge {
public:
    TTransverseMercatorJudge(const TMathBasis& b, const TExtent& extent, bool utm, std::string& warning)
        : b_(b), utm_(utm), warning_(warning) {
        datum_ = utm ? TDatum::Wgs84 : DatumOfBasis(b);
        cm_ = b.CentralMeridian / kDeg;
        cmSet_ = b.CentralMeridian != 0 && std::isfinite(cm_) && std::abs(cm_) <= 360;
        feSet_ = b.FalseEasting != 0 && std::isfinite(b.FalseEasting);
        fnSet_ = b.FalseNorthing != 0 && std::isfinite(b.FalseNorthing);
        lat0_ = std::isfinite(b.OriginLatitude) ? b.OriginLatitude / kDeg : 0.0;
        centre_ = GeoFrameCentre(b, lat_, lon_);
        south_ = utm && (Near(b.FalseNorthing, 1e7, 1e-3) || (!fnSet_ && centre_ && lat_ < 0));
        zoneOffset_ = utm ? 180.0 : 0.0;
        // A false easting of a zone's form: N 500 000 (the zone in front) or
        // the bare 500 000.
        feZone_ = feSet_ ? std::floor(b.FalseEasting / 1e6) : 0;
        feZoneForm_ = feSet_ && Near(b.FalseEasting - feZone_ * 1e6, 500000.0, 1e-3) && feZone_ >= 0 && feZone_ <= 60;
        ownOrigin_ = (feSet_ && (!feZoneForm_ || (utm && feZone_ != 0))) || (fnSet_ && !south_) || lat0_ != 0;
        // Whether the points' eastings (else the frame's, else the false
        // easting) carry the zone number.
        rectFrame_ = Usable(b.RectFrame);
        const TExtent frameExtent = rectFrame_ ? ExtentOfFrame(b.RectFrame) : TExtent{};
        frameCarries_ = EastingsCarryZone(frameExtent);
        TCarry pointsCarry = EastingsCarryZone(extent);
        if (pointsCarry == TCarry::Unknown) pointsCarry = frameCarries_;
        carries_ = !utm && (pointsCarry == TCarry::Unknown ? (!feSet_ || feZone_ >= 1) : pointsCarry == TCarry::Yes);
        // The zones to try, in order.
        if (!utm && feZoneForm_) AddZone(static_cast<int>(feZone_));
        if (!utm) AddZone(ZoneOfEastings(Finite(extent) ? extent : frameExtent));
        if (centre_) AddZone(ZoneOfLongitude(lon_, zoneOffset_));
        if (cmSet_) AddZone(ZoneOfLongitude(cm_, zoneOffset_));
    }

    TCrs Judge() const {
        if (rectFrame_ && Usable(b_.GeoFrame))
            if (const auto fitting = ByFrames()) return *fitting;
        if (zones_.empty()) return {};
        TCrs crs = ZoneForm(zones_.front(), carries_);
        if (ownOrigin_) {
            if (cmSet_) crs.Lon0 = cm_;
            crs.Lat0 = lat0_;
            if (feSet_) crs.FalseEasting = b_.FalseEasting;
            if (fnSet_) crs.FalseNorthing = b_.FalseNorthing;
            return crs;
        }
        Overruled(crs, false);
        return crs;
    }

private:
    void AddZone(int z) {
        if (z >= 1 && z <= 60 && std::find(zones_.begin(), zones_.end(), z) == zones_.end()) zones_.push_back(z);
    }

    TCrs ZoneForm(int zone, bool prefixed) const {
        TCrs c = utm_ ? Utm(zone, south_) : GaussKruger(datum_, zone);
        if (!prefixed) c.FalseEasting = 500000.0;
        return c;
    }

    // The passport's own meridian and origin (a zone's meridian stored in
    // radians x 10^8, version 3, or rounded on its way to radians stays the
    // zone's).
    TCrs OwnForm(bool prefixed) const {
        const double zoneMeridian = 6.0 * ZoneOfLongitude(cm_, zoneOffset_) - 3.0 - zoneOffset_;
        TCrs own;
        own.Kind = TKind::TransverseMercator;
        own.Datum = datum_;
        own.Lon0 = Near(cm_, zoneMeridian, 1e-6) ? zoneMeridian : cm_;
        own.Lat0 = lat0_;
        own.Scale = utm_ ? 0.9996 : 1.0;
        own.FalseEasting =
            feSet_ ? b_.FalseEasting : (!utm_ && prefixed ? ZoneOfLongitude(cm_, 0) * 1e6 + 500000.0 : 500000.0);
        own.FalseNorthing = fnSet_ ? b_.FalseNorthing : (south_ ? 1e7 : 0.0);
        return own;
    }

    // The system whose projection puts the geodetic frame on the rectangular
    // one: the passport's own, else a zone's; none when nothing fits.
    std::optional<TCrs> ByFrames() const {
        const bool fitPrefixed = frameCarries_ == TCarry::Unknown ? carries_ : frameCarries_ == TCarry::Yes;
        if (cmSet_)
            if (const TCrs own = OwnForm(fitPrefixed); FrameMisfit(own, b_) <= kFrameFit) return own;
        for (const int zone : zones_) {
            if (FrameMisfit(ZoneForm(zone, fitPrefixed), b_) > kFrameFit) continue;
            const TCrs chosen = ZoneForm(zone, carries_);
            Overruled(chosen, true);
            return chosen;
        }
        return std::nullopt;
    }

    // Says which passport value the chosen zone overrules. A meridian within
    // a quarter degree of the zone's (39.1 or 39.2 on sheets at the west edge
    // of zone 7) has always been read as the zone's and goes unmentioned.
    void Overruled(const TCrs& chosen, bool byFrames) const {
        const std::string zone =
            "; zone " + FormatInt(static_cast<int>(std::lround((chosen.Lon0 + 3.0 + zoneOffset_) / 6.0))) + " (";
        const char* verdict = byFrames ? ") does" : ") is taken";
        if (cmSet_ && !Near(cm_, chosen.Lon0, 0.25))
            warning_ = "central meridian " + Rounded(cm_, 1e-6) +
                       (byFrames ? " does not fit the sheet's frames" : " is not a zone's meridian") + zone +
                       FormatGeneral(chosen.Lon0) + verdict;
        else if (feSet_ && !Near(b_.FalseEasting, chosen.FalseEasting, 1e-3))
            warning_ = "false easting " + Rounded(b_.FalseEasting, 1e-3) +
                       (byFrames ? " does not fit the sheet's frames" : " does not fit the sheet's eastings") + zone +
                       "false easting " + FormatGeneral(chosen.FalseEasting) + verdict;
    }

    const TMathBasis& b_;
    const bool utm_;
    std::string& warning_;
    TDatum datum_ = TDatum::Sk42;
    double cm_ = 0, lat0_ = 0, lat_ = 0, lon_ = 0, zoneOffset_ = 0, feZone_ = 0;
    bool cmSet_ = false, feSet_ = false, fnSet_ = false, centre_ = false, south_ = false;
    bool feZoneForm_ = false, ownOrigin_ = false, rectFrame_ = false, carries_ = false;
    TCarry frameCarries_ = TCarry::Unknown;
    std::vector<int> zones_;
};

TCrs TransverseMercatorOfBasis(const TMathBasis& b, const TExtent& extent, bool utm, std::string& warning) {
    return TTransverseMercatorJudge(b, extent, utm, warning).Judge();
}

TCrs SystemOfBasis(const TMathBasis& b, const TExtent& extent, std::string& warning) {
    const bool geographic = PlaneUnitOf(b.PlaneUnit) == TPlaneUnit::Radians || PlaneUnitOf(b.PlaneUnit) == TPlaneUnit::Degrees;
    if (b.Epsg >= code::EpsgMin && b.Epsg <= code::EpsgMax)
        if (auto c = CrsFromEpsg(b.Epsg); c && (c->Kind == TKind::Geographic) == geographic) return *c;
    if (geographic) return Geographic(DatumOfBasis(b));
    if (PlaneUnitOf(b.PlaneUnit) != TPlaneUnit::Metres) return {};
    // Other coordinate-system codes (SK-63 among them) name systems whose
    // parameters the passport does not carry.
    switch (b.CoordSystem) {
    case 0:
    case code::SystemSk42:
    case code::SystemWgs84:
    case code::SystemLocal:
    case code::SystemSk95:
    case code::SystemGsk2011: break;
    default: return {};
    }
    switch (b.Projection) {
    case code::ProjectionWebMercator: return WebMercator();
    case code::ProjectionUtm:
        if (b.Ellipsoid == code::EllipsoidWgs84 || b.Ellipsoid == 0) return TransverseMercatorOfBasis(b, extent, true, warning);
        return {};
    case code::ProjectionTransverseMercator:
        // Without an ellipsoid only the Krassovsky one of the 1942 system is
        // assumed, as real sheets of that system leave it out.
        if (b.Ellipsoid == code::EllipsoidKrassovsky || b.Ellipsoid == code::EllipsoidWgs84 ||
            b.Ellipsoid == code::EllipsoidGsk2011 || b.CoordSystem == code::SystemSk95 ||
            b.CoordSystem == code::SystemGsk2011)
            return TransverseMercatorOfBasis(b, extent, false, warning);
        return {};
    default: return {};
    }
}

// ---- CoordSys text ----

void AppendNumber(std::string& out, double v) { out += FormatGeneral(v == 0 ? 0.0 : v); }

// An extent usable as MIF Bounds: easting first, never empty or flat.
void AppendBounds(std::string& out, const TExtent& e) {
    double minE = 0, minN = 0, maxE = 1, maxN = 1;
    if (Finite(e)) {
        minE = e.MinY;
        minN = e.MinX;
        maxE = e.MaxY;
        maxN = e.MaxX;
        if (maxE - minE < 0.01) maxE = minE + 1;
        if (maxN - minN < 0.01) maxN = minN + 1;
    }
    out += "  Bounds (";
    AppendFixed(out, minE, 2);
    out += ", ";
    AppendFixed(out, minN, 2);
    out += ") (";
    AppendFixed(out, maxE, 2);
    out += ", ";
    AppendFixed(out, maxN, 2);
    out += ")";
}

std::string DatumClause(const TCrs& c) {
    std::string s;
    auto userDatum = [&](int ellipsoid, const std::array<double, 7>& shift) {
        s = FormatInt(kMapInfoUserDatum) + ", " + FormatInt(ellipsoid);
        for (double v : shift) {
            s += ", ";
            AppendNumber(s, v);
        }
        s += ", 0"; // prime meridian
    };
    switch (c.Datum) {
    case TDatum::Sk42: s = FormatInt(kMapInfoSk42); break;
    case TDatum::Wgs84: s = FormatInt(kMapInfoWgs84); break;
    case TDatum::Sk95: userDatum(kMapInfoKrassovsky, kSk95Shift); break;
    case TDatum::Gsk2011: userDatum(kMapInfoGsk2011, {}); break;
    case TDatum::Krassovsky: userDatum(kMapInfoKrassovsky, c.Shift); break;
    }
    return s;
}

// The tokens of a CoordSys clause: words, numbers and quoted texts, with
// commas and blanks between them; parentheses end the part this reader uses.
std::vector<std::string> Tokens(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ',' || static_cast<unsigned char>(c) <= ' ') {
            ++i;
        } else if (c == '"') {
            const std::size_t end = text.find('"', i + 1);
            if (end == std::string_view::npos) {
                out.emplace_back(text.substr(i));
                break;
            }
            out.emplace_back(text.substr(i, end - i + 1));
            i = end + 1;
        } else if (c == '(') {
            break;
        } else {
            std::size_t end = i;
            while (end < text.size() && text[end] != ',' && text[end] != '"' && text[end] != '(' &&
                   static_cast<unsigned char>(text[end]) > ' ')
                ++end;
            out.emplace_back(text.substr(i, end - i));
            i = end;
        }
    }
    return out;
}

class TTokenCursor {
public:
    explicit TTokenCursor(std::vector<std::string> t) : t_(std::move(t)) {}
    bool Word(const char* w) {
        if (pos_ < t_.size() && AsciiUpper(t_[pos_]) == w) {
            ++pos_;
            return true;
        }
        return false;
    }
    std::optional<double> Number() {
        if (pos_ >= t_.size()) return std::nullopt;
        auto v = ParseDouble(t_[pos_]);
        if (v && std::isfinite(*v)) ++pos_;
        return v && std::isfinite(*v) ? v : std::nullopt;
    }
    std::optional<std::string> Quoted() {
        if (pos_ >= t_.size() || t_[pos_].size() < 2 || t_[pos_].front() != '"' || t_[pos_].back() != '"')
            return std::nullopt;
        const std::string& q = t_[pos_++];
        return q.substr(1, q.size() - 2);
    }
    // True at the end of the parameters: the end, or a following clause.
    bool AtEnd() const {
        if (pos_ >= t_.size()) return true;
        const std::string w = AsciiUpper(t_[pos_]);
        return w == "BOUNDS" || w == "AFFINE" || w == "UNITS";
    }

private:
    std::vector<std::string> t_;
    std::size_t pos_ = 0;
};

std::optional<TDatum> ReadDatum(TTokenCursor& in, std::array<double, 7>& shift) {
    const auto number = in.Number();
    if (!number || *number < 0 || *number > 99999 || *number != std::floor(*number)) return std::nullopt;
    const int datum = static_cast<int>(*number);
    if (datum == kMapInfoSk42) return TDatum::Sk42;
    if (datum == kMapInfoWgs84 || datum == kMapInfoWgs84Sphere) return TDatum::Wgs84;
    if (datum != kMapInfoUserDatum) return std::nullopt;
    const auto ellipsoid = in.Number();
    if (!ellipsoid) return std::nullopt;
    for (double& v : shift) {
        const auto p = in.Number();
        if (!p) return std::nullopt;
        v = *p;
    }
    const auto primeMeridian = in.Number();
    if (!primeMeridian || *primeMeridian != 0) return std::nullopt;
    auto same = [&](const std::array<double, 7>& ref) {
        for (std::size_t i = 0; i < ref.size(); ++i)
            if (!Near(shift[i], ref[i], 1e-6)) return false;
        return true;
    };
    if (*ellipsoid == kMapInfoGsk2011 && same({})) return TDatum::Gsk2011;
    if (*ellipsoid != kMapInfoKrassovsky) return std::nullopt;
    if (same(kSk95Shift)) return TDatum::Sk95;
    return TDatum::Krassovsky;
}

} // namespace

std::array<double, 6> CreateSxfProjection(const TMathBasis& b) {
    return {b.StdParallel1, b.OriginLatitude, b.StdParallel2, b.CentralMeridian, b.FalseNorthing, b.FalseEasting};
}

TCrs GaussKruger(TDatum Datum, int Zone) {
    TCrs c;
    c.Kind = TKind::TransverseMercator;
    c.Datum = Datum;
    c.Lon0 = 6.0 * Zone - 3.0;
    c.FalseEasting = Zone * 1e6 + 500000.0;
    return c;
}

TCrs Utm(int Zone, bool South) {
    TCrs c;
    c.Kind = TKind::TransverseMercator;
    c.Datum = TDatum::Wgs84;
    c.Lon0 = 6.0 * Zone - 183.0;
    c.Scale = 0.9996;
    c.FalseEasting = 500000.0;
    c.FalseNorthing = South ? 1e7 : 0.0;
    return c;
}

TCrs Geographic(TDatum Datum) {
    TCrs c;
    c.Kind = TKind::Geographic;
    c.Datum = Datum;
    return c;
}

TCrs WebMercator() {
    TCrs c;
    c.Kind = TKind::WebMercator;
    c.Datum = TDatum::Wgs84;
    return c;
}

int GaussKrugerZone(const TCrs& c) {
    if (c.Kind != TKind::TransverseMercator || c.Datum == TDatum::Wgs84) return 0;
    if (c.Scale != 1 || c.Lat0 != 0 || c.FalseNorthing != 0) return 0;
    const double z = (c.Lon0 + 3.0) / 6.0;
    if (z != std::floor(z) || z < 1 || z > 60) return 0;
    const int zone = static_cast<int>(z);
    return Near(c.FalseEasting, zone * 1e6 + 500000.0, 1e-3) ? zone : 0;
}

int UtmZone(const TCrs& c, bool* South) {
    if (c.Kind != TKind::TransverseMercator || c.Datum != TDatum::Wgs84) return 0;
    if (!Near(c.Scale, 0.9996, 1e-9) || c.Lat0 != 0 || !Near(c.FalseEasting, 500000.0, 1e-3)) return 0;
    const bool south = Near(c.FalseNorthing, 1e7, 1e-3);
    if (!south && c.FalseNorthing != 0) return 0;
    const double z = (c.Lon0 + 183.0) / 6.0;
    if (z != std::floor(z) || z < 1 || z > 60) return 0;
    if (South) *South = south;
    return static_cast<int>(z);
}

std::int32_t EpsgOf(const TCrs& c) {
    switch (c.Kind) {
    case TKind::None: return 0;
    case TKind::WebMercator: return 3857;
    case TKind::Geographic:
        switch (c.Datum) {
        case TDatum::Sk42: return 4284;
        case TDatum::Sk95: return 4200;
        case TDatum::Gsk2011: return 7683;
        case TDatum::Wgs84: return 4326;
        case TDatum::Krassovsky: return 0;
        }
        return 0;
    case TKind::TransverseMercator: break;
    }
    bool south = false;
    if (const int z = UtmZone(c, &south)) return (south ? 32700 : 32600) + z;
    const int z = GaussKrugerZone(c);
    switch (c.Datum) {
    case TDatum::Sk42: return z >= 2 && z <= 32 ? 28400 + z : 0;
    case TDatum::Sk95: return z >= 4 && z <= 32 ? 20000 + z : 0;
    case TDatum::Gsk2011: return z >= 4 && z <= 32 ? 20900 + z : 0;
    default: return 0;
    }
}

std::optional<TCrs> CrsFromEpsg(std::int32_t e) {
    if (e >= 28402 && e <= 28432) return GaussKruger(TDatum::Sk42, e - 28400);
    if (e >= 20004 && e <= 20032) return GaussKruger(TDatum::Sk95, e - 20000);
    if (e >= 20904 && e <= 20932) return GaussKruger(TDatum::Gsk2011, e - 20900);
    if (e >= 32601 && e <= 32660) return Utm(e - 32600, false);
    if (e >= 32701 && e <= 32760) return Utm(e - 32700, true);
    switch (e) {
    case 4284: return Geographic(TDatum::Sk42);
    case 4200: return Geographic(TDatum::Sk95);
    case 7683: return Geographic(TDatum::Gsk2011);
    case 4326: return Geographic(TDatum::Wgs84);
    case 3857: return WebMercator();
    default: return std::nullopt;
    }
}

std::string Describe(const TCrs& c) {
    std::string s;
    switch (c.Kind) {
    case TKind::None: return "none (plane coordinates without a placement)";
    case TKind::Geographic: s = std::string(DatumName(c.Datum)) + " geographic"; break;
    case TKind::WebMercator: s = "WGS 84 / Pseudo-Mercator"; break;
    case TKind::TransverseMercator: {
        bool south = false;
        if (const int z = UtmZone(c, &south)) {
            s = "WGS 84 / UTM zone " + FormatInt(z) + (south ? "S" : "N");
        } else if (const int g = GaussKrugerZone(c)) {
            s = std::string(DatumName(c.Datum)) + " / Gauss-Kruger zone " + FormatInt(g);
        } else {
            s = "transverse Mercator on " + std::string(DatumName(c.Datum)) + ": central meridian " +
                FormatGeneral(c.Lon0) + ", origin latitude " + FormatGeneral(c.Lat0) + ", scale " +
                FormatGeneral(c.Scale) + ", false easting " + FormatGeneral(c.FalseEasting) + ", false northing " +
                FormatGeneral(c.FalseNorthing);
        }
        break;
    }
    }
    if (const auto e = EpsgOf(c)) s += " (EPSG:" + FormatInt(e) + ")";
    return s;
}

TCrs CrsFromBasis(const TMathBasis& b, const TExtent& extent) { return JudgeSheetCrs(b, extent).Crs; }

TSheetCrs JudgeSheetCrs(const TMathBasis& b, const TExtent& extent) {
    TSheetCrs out;
    out.Crs = SystemOfBasis(b, extent, out.Warning);
    return out;
}

TMathBasis BasisFromCrs(const TCrs& c) {
    TMathBasis b;
    b.Epsg = EpsgOf(c);
    switch (c.Datum) {
    case TDatum::Sk42: b.Ellipsoid = code::EllipsoidKrassovsky; b.CoordSystem = code::SystemSk42; break;
    case TDatum::Sk95: b.Ellipsoid = code::EllipsoidKrassovsky; b.CoordSystem = code::SystemSk95; break;
    case TDatum::Gsk2011: b.Ellipsoid = code::EllipsoidGsk2011; b.CoordSystem = code::SystemGsk2011; break;
    case TDatum::Wgs84: b.Ellipsoid = code::EllipsoidWgs84; b.CoordSystem = code::SystemWgs84; break;
    case TDatum::Krassovsky: b.Ellipsoid = code::EllipsoidKrassovsky; b.CoordSystem = code::SystemLocal; break;
    }
    switch (c.Kind) {
    case TKind::None: return TMathBasis{};
    case TKind::Geographic:
        b.Projection = code::ProjectionGeographic;
        b.PlaneUnit = ToByte(TPlaneUnit::Radians);
        break;
    case TKind::WebMercator:
        b.Ellipsoid = code::EllipsoidSphere;
        b.Projection = code::ProjectionWebMercator;
        b.PlaneUnit = ToByte(TPlaneUnit::Metres);
        break;
    case TKind::TransverseMercator:
        b.PlaneUnit = ToByte(TPlaneUnit::Metres);
        b.Projection = UtmZone(c) ? code::ProjectionUtm : code::ProjectionTransverseMercator;
        b.CentralMeridian = c.Lon0 * kDeg;
        b.OriginLatitude = c.Lat0 * kDeg;
        b.FalseEasting = c.FalseEasting;
        b.FalseNorthing = c.FalseNorthing;
        break;
    }
    return b;
}

std::string CoordSysText(const TCrs& c, const TExtent& extent) {
    std::string s = "Earth Projection ";
    switch (c.Kind) {
    case TKind::None:
        // A plane without a place on the earth, in metres, over the sheet.
        s = "NonEarth Units \"m\"";
        AppendBounds(s, extent);
        return s;
    case TKind::Geographic:
        if (c.Datum == TDatum::Sk42) return s + "1,1001";
        if (c.Datum == TDatum::Wgs84) return s + "1,104";
        return s + "1, " + DatumClause(c);
    case TKind::WebMercator:
        s += "10, " + FormatInt(kMapInfoWgs84Sphere) + ", \"m\", 0";
        AppendBounds(s, extent);
        return s;
    case TKind::TransverseMercator: break;
    }
    s += "8, " + DatumClause(c) + ", \"m\", ";
    for (double v : {c.Lon0, c.Lat0, c.Scale, c.FalseEasting}) {
        AppendNumber(s, v);
        s += ", ";
    }
    AppendNumber(s, c.FalseNorthing);
    AppendBounds(s, extent);
    return s;
}

std::optional<TCrs> ParseCoordSys(std::string_view text) {
    TTokenCursor in(Tokens(text));
    if (in.Word("NONEARTH")) return TCrs{};
    if (!in.Word("EARTH") || !in.Word("PROJECTION")) return std::nullopt;
    const auto type = in.Number();
    if (!type) return std::nullopt;
    TCrs c;
    const auto datum = ReadDatum(in, c.Shift);
    if (!datum) return std::nullopt;
    c.Datum = *datum;
    if (*type == 1) {
        if (!in.AtEnd() || c.Datum == TDatum::Krassovsky) return std::nullopt;
        c.Kind = TKind::Geographic;
        return c;
    }
    const auto unit = in.Quoted();
    if (!unit || *unit != "m") return std::nullopt;
    std::vector<double> p;
    while (!in.AtEnd()) {
        const auto v = in.Number();
        if (!v) return std::nullopt;
        p.push_back(*v);
    }
    if (*type == 10) {
        // Mercator on the WGS 84 sphere of Web maps.
        if (p.size() != 1 || p[0] != 0 || c.Datum != TDatum::Wgs84) return std::nullopt;
        return WebMercator();
    }
    if (*type != 8 || p.size() != 5) return std::nullopt;
    c.Kind = TKind::TransverseMercator;
    c.Lon0 = p[0];
    c.Lat0 = p[1];
    c.Scale = p[2];
    c.FalseEasting = p[3];
    c.FalseNorthing = p[4];
    // The passport keeps no scale: only UTM's is implied by its projection.
    if (c.Scale != 1 && !UtmZone(c)) return std::nullopt;
    if (std::abs(c.Lon0) > 360 || std::abs(c.Lat0) > 90 || !(c.Scale > 0)) return std::nullopt;
    return c;
}

bool PlaneToGeographic(const TCrs& c, double X, double Y, double& Lat, double& Lon) {
    switch (c.Kind) {
    case TKind::TransverseMercator: {
        const TTransverseMercator tm{EllipsoidOf(c.Datum), c.Lon0, c.Lat0, c.Scale, c.FalseEasting, c.FalseNorthing};
        const TGeoPoint g = TmInverse(tm, {X, Y});
        Lat = g.Lat;
        Lon = g.Lon;
        return std::isfinite(Lat) && std::isfinite(Lon);
    }
    case TKind::WebMercator: {
        const TGeoPoint g = WebMercatorInverse({X, Y});
        Lat = g.Lat;
        Lon = g.Lon;
        return std::isfinite(Lat) && std::isfinite(Lon);
    }
    default: return false;
    }
}

} // namespace sxfmif::crs
