#pragma once
// Where a sheet lies: the math basis of an SXF passport and the CoordSys
// clause of a MIF header, both read into one description of a coordinate
// system and written back from it. Pure functions of their arguments.
//
// Datums in MIF text:
// - Pulkovo 1942 (SK-42) is MapInfo's datum 1001.
// - Pulkovo 1995 (SK-95) has no MapInfo datum number. It is written as the
//   user datum 9999 on the Krassovsky ellipsoid (3) with the seven parameters
//   of its published transformation to WGS 84 (EPSG transformation 5043:
//   24.47, -130.89, -81.56 m, rotations 0, 0, -0.13", scale -0.22 ppm).
//   MapInfo counts rotations the opposite way to a TOWGS84 string, so the
//   third rotation is written -0.13 where TOWGS84 says 0.13. This is the one
//   form GDAL identifies as EPSG 20004..20032 (zones) and EPSG 4200; datum
//   104 would move the sheet by the whole SK-95 to WGS 84 shift (about 150 m).
// - GSK-2011 has no MapInfo datum number either. It is the user datum 9999
//   on MapInfo's ellipsoid 56 (GSK-2011: a = 6378136.5, 1/f = 298.2564151)
//   with a zero shift: GSK-2011 and WGS 84 agree to centimetres, and the zero
//   shift is what the EPSG definition of GSK-2011 carries. Writing it on WGS
//   84 (datum 104) would put the sheet on the wrong ellipsoid, decimetres
//   off in Gauss-Kruger coordinates.
// - WGS 84 is datum 104 (157 in the Web Mercator form MapInfo writes).
#include "records/SxfCodes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sxfmif::crs {

// Passport codes of the math basis.
namespace code {
inline constexpr std::uint8_t EllipsoidKrassovsky = 1;
inline constexpr std::uint8_t EllipsoidWgs84 = 9;
inline constexpr std::uint8_t EllipsoidSphere = 45;
inline constexpr std::uint8_t EllipsoidGsk2011 = 46;

inline constexpr std::uint8_t ProjectionTransverseMercator = 1; // Gauss-Kruger
inline constexpr std::uint8_t ProjectionUtm = 17;
inline constexpr std::uint8_t ProjectionGeographic = 33;
inline constexpr std::uint8_t ProjectionWebMercator = 35;

inline constexpr std::uint8_t SystemSk42 = 1;
inline constexpr std::uint8_t SystemWgs84 = 2;
inline constexpr std::uint8_t SystemLocal = 4;
inline constexpr std::uint8_t SystemSk95 = 9;
inline constexpr std::uint8_t SystemGsk2011 = 10;

// The EPSG field counts only inside this range.
inline constexpr std::int32_t EpsgMin = 1000;
inline constexpr std::int32_t EpsgMax = 32768;
} // namespace code

// The passport fields that place a sheet, as plain values (the SXF reader
// and writer fill them from the passport bytes).
struct TMathBasis {
    std::int32_t Epsg = 0;
    std::uint8_t Ellipsoid = 0;
    std::uint8_t Projection = 0;
    std::uint8_t CoordSystem = 0;
    std::uint8_t PlaneUnit = 0;
    // Radians.
    double StdParallel1 = 0;
    double StdParallel2 = 0;
    double CentralMeridian = 0;
    double OriginLatitude = 0;
    // Metres.
    double FalseNorthing = 0;
    double FalseEasting = 0;
    // Corners SW, NW, NE, SE as (X, Y): metres, and the unit of PlaneUnit.
    std::array<double, 8> RectFrame{};
    std::array<double, 8> GeoFrame{};
};

// The six projection values in the order TSxfParser::CreateSxf takes them.
std::array<double, 6> CreateSxfProjection(const TMathBasis& Basis);

enum class TKind : std::uint8_t { None, Geographic, TransverseMercator, WebMercator };
enum class TDatum : std::uint8_t { Sk42, Sk95, Gsk2011, Wgs84, Krassovsky };

struct TCrs {
    TKind Kind = TKind::None;
    TDatum Datum = TDatum::Sk42;
    // Transverse Mercator: degrees and metres.
    double Lon0 = 0;
    double Lat0 = 0;
    double Scale = 1;
    double FalseEasting = 0;
    double FalseNorthing = 0;
    // TDatum::Krassovsky: MapInfo's seven shift parameters of a user datum.
    std::array<double, 7> Shift{};

    bool Known() const { return Kind != TKind::None; }
};

// The extent of a sheet's points: X northing or latitude, Y easting or
// longitude, in the sheet's unit. Empty when Min > Max.
struct TExtent {
    double MinX = 1;
    double MinY = 1;
    double MaxX = 0;
    double MaxY = 0;
};

TCrs GaussKruger(TDatum Datum, int Zone);
TCrs Utm(int Zone, bool South);
TCrs Geographic(TDatum Datum);
TCrs WebMercator();

// The Gauss-Kruger zone (1..60) of a zone form: scale 1, origin on the
// equator, central meridian 6N-3, false easting N 500 000; else 0.
int GaussKrugerZone(const TCrs& Crs);
// The UTM zone of a WGS 84 zone form, else 0; South tells the hemisphere.
int UtmZone(const TCrs& Crs, bool* South = nullptr);
// The EPSG code of the system, 0 when it has none.
std::int32_t EpsgOf(const TCrs& Crs);
std::optional<TCrs> CrsFromEpsg(std::int32_t Code);
// A short name: "Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)".
std::string Describe(const TCrs& Crs);

// The system a passport describes; Kind None when it says nothing usable.
// The extent helps where the passport leaves the zone open. A transverse
// Mercator sheet is judged by its frames: the passport's central meridian
// and false easting stand only when they project the geodetic frame onto the
// rectangular one; else the zone whose projection does is taken, and Warning
// says what was overruled ("central meridian 40.1 does not fit the sheet's
// frames; zone 7 (39) does"). Empty when nothing was.
struct TSheetCrs {
    TCrs Crs;
    std::string Warning;
};
TSheetCrs JudgeSheetCrs(const TMathBasis& Basis, const TExtent& Extent);
TCrs CrsFromBasis(const TMathBasis& Basis, const TExtent& Extent);
// The passport fields for a system (frames excluded), and for a sheet in
// the plane unit given: 0 for projected systems, 64 or 65 for geographic.
TMathBasis BasisFromCrs(const TCrs& Crs);

// The text after "CoordSys " for a sheet with this extent (in metres for
// projected systems). A system of Kind None gives the placeless plane:
// NonEarth in metres with the extent as its bounds.
std::string CoordSysText(const TCrs& Crs, const TExtent& Extent);
// The system of a CoordSys clause (the text after the word CoordSys, any
// continuation lines appended): Kind None for NonEarth, nullopt for a form
// this system does not know.
std::optional<TCrs> ParseCoordSys(std::string_view Text);

// Latitude and longitude (degrees) of a point in the system's plane; false
// for systems without a plane.
bool PlaneToGeographic(const TCrs& Crs, double X, double Y, double& Lat, double& Lon);

} // namespace sxfmif::crs
