// Coordinate systems: the projection math, the passport's math basis and the
// MIF CoordSys read and written, and GDAL placing what both conversions write
// in the system the source names.
#include "MifFixtures.h"
#include "SxfFixture.h"

#include "WarningsOwner.h"
#include "convert/Convert.h"
#include "crs/CoordSys.h"
#include "crs/Geodesy.h"
#include "util/NumText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numbers>

namespace sxfmif {
namespace {

using namespace sxfmif::test;
namespace fs = std::filesystem;

// Radians in one degree. The passport fields hold angles in radians, while the projection
// functions and the cases here use degrees, so values crossing between them are multiplied or
// divided by this.
constexpr double kDeg = std::numbers::pi / 180;

// ---------------------------------------------------------------- math

TEST(TransverseMercator, AgreesWithProjBothWays) {
    // Reference values from PROJ (gdaltransform) for the same definitions.
    struct Case {
        const char* name;
        // The values are given in the order ellipsoid, central meridian, origin latitude, scale,
        // false easting, false northing; angles are in degrees and lengths in metres.
        crs::TTransverseMercator tm;
        // The same point twice: latitude and longitude in degrees, northing and easting in metres.
        double lat, lon, n, e;
    } cases[] = {
        {"Gauss-Kruger zone 7", {crs::kKrassovsky, 39, 0, 1, 7500000, 0}, 54.3, 39.7, 6019640.00477219, 7545572.76168729},
        {"UTM 37 south", {crs::kWgs84Ellipsoid, 39, 0, 0.9996, 500000, 1e7}, -33.9, 35.2, 6242426.1164158, 148569.496568824},
        {"GSK-2011 zone 7, far from the meridian", {crs::kGsk2011Ellipsoid, 39, 0, 1, 7500000, 0}, 60.1, 41.9,
         6668753.33195462, 7661296.74115324},
        {"local system with a false northing", {crs::kKrassovsky, 38.5, 0, 1, 1300000, -5512900.563}, 55.7, 38.5,
         662368.917059062, 1300000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const crs::TPlanePoint p = crs::TmForward(c.tm, {c.lat, c.lon});
        EXPECT_NEAR(p.N, c.n, 1e-3);
        EXPECT_NEAR(p.E, c.e, 1e-3);
        // The inverse starts from the reference coordinates, not from the forward result above, so
        // an error made alike in both directions cannot cancel out.
        const crs::TGeoPoint g = crs::TmInverse(c.tm, {c.n, c.e});
        EXPECT_NEAR(g.Lat, c.lat, 1e-9);
        EXPECT_NEAR(g.Lon, c.lon, 1e-9);
    }
    // Web Mercator has no parameters to vary, so one point is enough: the forward result is held
    // against fixed numbers, and the inverse then has to lead back from it.
    const crs::TPlanePoint w = crs::WebMercatorForward({55.75, 37.6});
    EXPECT_NEAR(w.N, 7508807.85130195, 1e-3);
    EXPECT_NEAR(w.E, 4185612.85382709, 1e-3);
    const crs::TGeoPoint back = crs::WebMercatorInverse(w);
    EXPECT_NEAR(back.Lat, 55.75, 1e-9);
    EXPECT_NEAR(back.Lon, 37.6, 1e-9);
}

// ---------------------------------------------------------------- CoordSys text

const char* const kSk95Datum = "9999, 3, 24.47, -130.89, -81.56, 0, 0, -0.13, -0.22, 0";
// A user datum whose shift values are all zero, so the ellipsoid number 56 is what tells it from
// the other datums. The tests expect it to be named GSK-2011.
const char* const kGskDatum = "9999, 56, 0, 0, 0, 0, 0, 0, 0, 0";

// Takes each system through the whole circle: text to system, system to text and back, then system
// to passport codes and back. Describe gives the name compared at each stop, so a value lost on
// the way shows as another name.
TEST(CoordSysText, ReadsEachKnownFormAndWritesItBack) {
    struct Case {
        // Also the exact spelling that CoordSysText must write, down to spaces and commas.
        std::string text;     // as a MIF holds it (Bounds left out)
        const char* name;     // what the system is taken for
    } cases[] = {
        {"Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0", "Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)"},
        {"Earth Projection 8, 1001, \"m\", 357, 0, 1, 60500000, 0", "Pulkovo 1942 / Gauss-Kruger zone 60"},
        {"Earth Projection 8, " + std::string(kSk95Datum) + ", \"m\", 39, 0, 1, 7500000, 0",
         "Pulkovo 1995 / Gauss-Kruger zone 7 (EPSG:20007)"},
        {"Earth Projection 8, " + std::string(kGskDatum) + ", \"m\", 45, 0, 1, 8500000, 0",
         "GSK-2011 / Gauss-Kruger zone 8 (EPSG:20908)"},
        {"Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0", "WGS 84 / UTM zone 37N (EPSG:32637)"},
        {"Earth Projection 8, 104, \"m\", -69, 0, 0.9996, 500000, 10000000", "WGS 84 / UTM zone 19S (EPSG:32719)"},
        {"Earth Projection 1,104", "WGS 84 geographic (EPSG:4326)"},
        {"Earth Projection 1,1001", "Pulkovo 1942 geographic (EPSG:4284)"},
        {"Earth Projection 1, " + std::string(kSk95Datum), "Pulkovo 1995 geographic (EPSG:4200)"},
        {"Earth Projection 10, 157, \"m\", 0", "WGS 84 / Pseudo-Mercator (EPSG:3857)"},
        {"Earth Projection 8, 1001, \"m\", 38.5, 0, 1, 1300000, -5512900.563",
         "transverse Mercator on Pulkovo 1942: central meridian 38.5, origin latitude 0, scale 1, false easting "
         "1300000, false northing -5512900.563"},
        {"Earth Projection 8, 9999, 3, 23.57, -140.95, -79.8, 0, 0.35, 0.79, -0.22, 0, \"m\", 38.5, 0, 1, 1300000, 0",
         "transverse Mercator on a user datum on the Krassovsky ellipsoid: central meridian 38.5, origin latitude 0, "
         "scale 1, false easting 1300000, false northing 0"},
    };
    // Given in the order south, west, north, east. Its eastings carry the number of zone 7 for all
    // the cases, so those of zones 8 and 60 hold only if the passport's own values win over the
    // extent.
    const crs::TExtent extent{6000000, 7500000, 6001000, 7501000};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Bounds list the easting first, the other way round from the extent above, and the parser
        // has to accept them after the parameters.
        const auto parsed = crs::ParseCoordSys(c.text + "  Bounds (7500000, 6000000) (7501000, 6001000)");
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(crs::Describe(*parsed), c.name);
        const std::string written = crs::CoordSysText(*parsed, extent);
        // Only the beginning is compared, because the Bounds written for plane systems follow it.
        EXPECT_EQ(written.substr(0, c.text.size()), c.text);
        // What is written reads back as the same system, and the passport
        // codes it becomes name the same system again.
        EXPECT_EQ(crs::Describe(*crs::ParseCoordSys(written)), c.name);
        // The passport keeps no shift parameters: a user datum on the
        // Krassovsky ellipsoid reads back as the 1942 datum.
        std::string passportName = c.name;
        // The number 40 is the length of the searched phrase. If the wording of Describe changes,
        // both have to change with it; a phrase that is not found makes replace throw.
        if (parsed->Datum == crs::TDatum::Krassovsky)
            passportName.replace(passportName.find("a user datum on the Krassovsky ellipsoid"), 40, "Pulkovo 1942");
        // The last part of the circle: the system is turned into passport values, and these are
        // read again together with the extent.
        const crs::TMathBasis basis = crs::BasisFromCrs(*parsed);
        EXPECT_EQ(crs::Describe(crs::CrsFromBasis(basis, extent)), passportName);
    }
}

// The CoordSys line of a sheet whose passport gives only its codes: a
// Gauss-Kruger zone named by the millions of its eastings, the placeless
// plane form where they name none (or the projection is another), the
// geographic forms; Bounds easting first, never empty or flat.
TEST(CoordSysText, LineOfASheetFromItsCodesAndExtent) {
    // The passport codes of a sheet and its extent, with the full CoordSys line expected from
    // them, Bounds included.
    struct Case {
        const char* what;
        std::uint8_t planeUnit;
        std::uint8_t ellipsoid, projection;
        crs::TExtent extent;
        std::string line;
    };
    // Eastings of half a million carry no zone number. The fractions show that Bounds are written
    // with two decimals.
    const crs::TExtent plane{6000000.5, 500000, 6001000, 501000.25};
    // The eastings begin with 7 million, which names zone 7: its meridian is 6 * 7 - 3 = 39 and
    // its false easting 7500000. The third decimals show the rounding, 4874029.929 becoming
    // 4874029.93.
    const crs::TExtent zone7{4836871.405, 7500000, 4874029.929, 7540540.79};
    // The smallest values lie above the largest, as in an extent that no point has widened yet.
    // Bounds must then fall back to a unit square instead of printing these numbers.
    const crs::TExtent empty{1.7e308, 1.7e308, -1.7e308, -1.7e308};
    // The plane cases probe the zone rule from its edges: 7900000 to 8100000 spans two zones and
    // 400000 has no millions, so both give the plane form. The single point at 20, 10 gets Bounds
    // up to 21, 11, since a side of no length is widened by one.
    const Case cases[] = {
        {"plane metres, easting first", 0, 0, 0, plane,
         "NonEarth Units \"m\"  Bounds (500000.00, 6000000.50) (501000.25, 6001000.00)"},
        {"Gauss-Kruger zone 7", 0, 1, 1, zone7,
         "Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0  Bounds (7500000.00, 4836871.41) "
         "(7540540.79, 4874029.93)"},
        {"Gauss-Kruger zone 60", 0, 1, 1, crs::TExtent{100, 60100000, 200, 60200000},
         "Earth Projection 8, 1001, \"m\", 357, 0, 1, 60500000, 0  Bounds (60100000.00, 100.00) "
         "(60200000.00, 200.00)"},
        {"eastings in two zones", 0, 1, 1, crs::TExtent{0, 7900000, 10, 8100000},
         "NonEarth Units \"m\"  Bounds (7900000.00, 0.00) (8100000.00, 10.00)"},
        {"eastings without a zone", 0, 1, 1, crs::TExtent{0, 400000, 10, 600000},
         "NonEarth Units \"m\"  Bounds (400000.00, 0.00) (600000.00, 10.00)"},
        {"another projection", 0, 1, 2, zone7,
         "NonEarth Units \"m\"  Bounds (7500000.00, 4836871.41) (7540540.79, 4874029.93)"},
        {"no point at all", 0, 1, 1, empty, "NonEarth Units \"m\"  Bounds (0.00, 0.00) (1.00, 1.00)"},
        {"an extent that is no number", 0, 1, 1, crs::TExtent{-HUGE_VAL, 7500000, 10, 7500010},
         "NonEarth Units \"m\"  Bounds (0.00, 0.00) (1.00, 1.00)"},
        {"a single point", 0, 0, 0, crs::TExtent{10, 20, 10, 20}, "NonEarth Units \"m\"  Bounds (20.00, 10.00) (21.00, 11.00)"},
        {"radians on WGS 84", 64, 9, 0, plane, "Earth Projection 1,104"},
        {"degrees on the 1942 datum", 65, 1, 1, plane, "Earth Projection 1,1001"},
    };
    for (const auto& c : cases) {
        // A new basis for each case, so that no code of the case before stays in it. The fields
        // not set here keep their defaults, among them the central meridian, which leaves the
        // extent to decide.
        crs::TMathBasis basis;
        basis.PlaneUnit = c.planeUnit;
        basis.Ellipsoid = c.ellipsoid;
        basis.Projection = c.projection;
        EXPECT_EQ(crs::CoordSysText(crs::CrsFromBasis(basis, c.extent), c.extent), c.line) << c.what;
    }
}

// Two outcomes must stay apart: NonEarth is understood and gives a system that is not Known, while
// an unreadable clause gives no system at all. The conversion from MIF warns for the second and
// stays silent for the first.
TEST(CoordSysText, TellsNonEarthFromFormsItDoesNotKnow) {
    const auto nonEarth = crs::ParseCoordSys("NonEarth Units \"m\" Bounds (0, 0) (100, 100)");
    ASSERT_TRUE(nonEarth.has_value());
    EXPECT_FALSE(nonEarth->Known());
    // Most of these differ in one detail from a form that is read, so a parser that skipped the
    // check of that detail would accept them. The numbers of 1e300 must be refused, not squeezed
    // into an integer or a zone.
    for (const char* text : {
             "Earth Projection 3, 1001, \"m\", 39, 50, 45, 55, 0, 0",        // Lambert conformal conic
             "Earth Projection 8, 1001, \"ft\", 39, 0, 1, 7500000, 0",       // feet
             "Earth Projection 8, 74, \"m\", 39, 0, 1, 7500000, 0",          // NAD 83
             "Earth Projection 8, 1001, \"m\", 39, 0, 0.9999, 7500000, 0",   // a scale the passport cannot keep
             "Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000",           // a parameter short
             "Earth Projection 8, 9999, 3, 1, 2, 3, \"m\", 39, 0, 1, 7500000, 0", // a shift cut short
             "Earth Projection 1, 9999, 7, 0, 0, 0, 0, 0, 0, 0, 0",          // another ellipsoid
             "Earth Projection 8, 1e300, \"m\", 39, 0, 1, 7500000, 0",      // no datum number
             "Earth Projection 8, 1001, \"m\", 1e300, 0, 1, 7500000, 0",    // no meridian
             "Earth Projection", "Earth", "Table x", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(crs::ParseCoordSys(text).has_value());
    }
}

// ---------------------------------------------------------------- passport

TEST(PassportBasis, NamesTheSystemFromWhatThePassportGives) {
    // A passport basis and the extent of its sheet, with the name of the system that CrsFromBasis
    // should find from the two.
    struct Case {
        const char* name;
        crs::TMathBasis basis;
        crs::TExtent extent;
        const char* expected;
    };
    // The arguments follow the order ellipsoid, projection, coordinate system, plane unit. They
    // share one type, so swapped arguments would compile without a word.
    auto basis = [](std::uint8_t ell, std::uint8_t proj, std::uint8_t cs, std::uint8_t unit) {
        crs::TMathBasis b;
        b.Ellipsoid = ell;
        b.Projection = proj;
        b.CoordSystem = cs;
        b.PlaneUnit = unit;
        return b;
    };
    // Eastings of 7.5 million, from which zone 7 can be read.
    const crs::TExtent prefixed{4836871, 7500000, 4874030, 7540328};
    // The same northings with eastings of about half a million, which name no zone.
    const crs::TExtent bare{4836871, 450000, 4874030, 540328};
    // Left at its default values, for the cases where the passport alone has to decide.
    const crs::TExtent none{};
    // Takes the basis by value, so the caller's own is not changed, and stores the angle in
    // radians as the passport does.
    auto withMeridian = [](crs::TMathBasis b, double degrees) {
        b.CentralMeridian = degrees * kDeg;
        return b;
    };
    crs::TMathBasis geoFramed = basis(1, 1, 1, 0);
    // Four corners as pairs of latitude and longitude. The centre lies at longitude 45.25, within
    // the 42 to 48 degrees of zone 8, so the zone follows without a central meridian or an extent.
    geoFramed.GeoFrame = {43.6 * kDeg, 45 * kDeg, 44 * kDeg, 45 * kDeg, 44 * kDeg, 45.5 * kDeg, 43.6 * kDeg, 45.5 * kDeg};
    // A meridian of 38.5 belongs to no zone, so the system has to be kept with its own false
    // origin instead of being moved to zone 7.
    crs::TMathBasis local = withMeridian(basis(1, 1, 4, 0), 38.5);
    local.FalseEasting = 1300000;
    local.FalseNorthing = -5512900.563;
    crs::TMathBasis south = withMeridian(basis(9, 17, 2, 0), 39);
    // The false northing of ten million metres is what makes this the southern zone; the same
    // codes without it are expected as 37N.
    south.FalseNorthing = 1e7;
    // Not a number, infinity and an enormous easting together. They must end as a system without a
    // placement and must not reach the computation of a zone number.
    crs::TMathBasis wild = basis(1, 1, 1, 0);
    wild.CentralMeridian = std::nan("");
    wild.FalseEasting = 1e300;
    wild.OriginLatitude = -std::numeric_limits<double>::infinity();
    // The codes alone would mean the 1942 datum, so the expected UTM zone can come only from the
    // EPSG number.
    crs::TMathBasis byEpsg = basis(1, 1, 1, 0);
    byEpsg.Epsg = 32637;
    // The cases show which source wins. A meridian of 39.1 is taken to the 39 of zone 7; without a
    // meridian the geodetic frame decides, then the eastings. A meridian of 39 with bare eastings
    // keeps a false easting of 500000, and is therefore described by its parameters and not as a
    // zone.
    const Case cases[] = {
        {"the central meridian (39.1, as a real sheet holds it)", withMeridian(basis(1, 1, 1, 0), 39.1), none,
         "Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)"},
        {"the geodetic frame's centre", geoFramed, none, "Pulkovo 1942 / Gauss-Kruger zone 8 (EPSG:28408)"},
        {"the eastings' millions", basis(1, 1, 1, 0), prefixed, "Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)"},
        {"nothing to take the zone from", basis(1, 1, 1, 0), bare, "none (plane coordinates without a placement)"},
        {"a meridian with eastings lacking the zone",
         withMeridian(basis(1, 1, 1, 0), 39), bare,
         "transverse Mercator on Pulkovo 1942: central meridian 39, origin latitude 0, scale 1, false easting 500000, "
         "false northing 0"},
        {"SK-95", withMeridian(basis(1, 1, 9, 0), 39), none, "Pulkovo 1995 / Gauss-Kruger zone 7 (EPSG:20007)"},
        {"GSK-2011", withMeridian(basis(46, 1, 10, 0), 39), none, "GSK-2011 / Gauss-Kruger zone 7 (EPSG:20907)"},
        {"UTM north", withMeridian(basis(9, 17, 2, 0), 39), none, "WGS 84 / UTM zone 37N (EPSG:32637)"},
        {"UTM south", south, none, "WGS 84 / UTM zone 37S (EPSG:32737)"},
        {"the EPSG code over the bytes", byEpsg, none, "WGS 84 / UTM zone 37N (EPSG:32637)"},
        {"WGS 84 in radians", basis(9, 17, 2, 64), none, "WGS 84 geographic (EPSG:4326)"},
        {"1942 in degrees", basis(1, 1, 1, 65), none, "Pulkovo 1942 geographic (EPSG:4284)"},
        {"Web Mercator", basis(45, 35, 2, 0), none, "WGS 84 / Pseudo-Mercator (EPSG:3857)"},
        {"a local system", local, none,
         "transverse Mercator on Pulkovo 1942: central meridian 38.5, origin latitude 0, scale 1, false easting "
         "1300000, false northing -5512900.563"},
        {"SK-63, whose parameters the passport lacks", basis(1, 1, 5, 0), prefixed,
         "none (plane coordinates without a placement)"},
        {"no ellipsoid nor projection", basis(0, 0, 4, 0), prefixed, "none (plane coordinates without a placement)"},
        {"numbers out of every range", wild, none, "none (plane coordinates without a placement)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(crs::Describe(crs::CrsFromBasis(c.basis, c.extent)), c.expected);
    }
}

// ---------------------------------------------------------------- with GDAL

// One system as both conversions meet it: the passport that holds it, the
// CoordSys that says it, and where GDAL should find the points.
struct SystemCase {
    const char* name;
    // Codes as the passport header stores them. The plane unit also tells the tests whether the
    // points are metres or angles.
    std::uint8_t ellipsoid, projection, coordSystem, planeUnit;
    // Zero where the passport names none. The UTM south case gives no meridian and depends on this
    // number for its zone.
    std::int32_t epsg;           // in the passport
    double meridian;             // degrees, 0 for none
    // Metres, as written into the passport. They may be zero although the system has a false
    // origin, as in the Gauss-Kruger cases, where the zone supplies it.
    double falseEasting, falseNorthing;
    std::string coordSys;        // the MIF header's CoordSys, Bounds left out
    // Handed to ogr2ogr as the system to transform to and, where identified is set, searched for
    // among the codes that gdalsrsinfo prints. It may therefore be a PROJ string only in a case
    // that is not identified.
    std::string target;          // what GDAL should read it as
    bool identified;             // GDAL names the EPSG code of target
    // GDAL 3.6's SXF reader finds the system from the passport codes (only
    // the 1942 Gauss-Kruger zones and Web Mercator: it takes SK-95 for SK-42,
    // drops the central meridian and false origin of other transverse
    // Mercator sheets, swaps the UTM hemispheres and reads radians as they
    // stand). Where it does not, it is checked for reading the coordinates
    // as written.
    bool gdalReadsSxfSystem;
    // Geographic cases give degrees here even when the sheet is to hold radians; SheetOf converts
    // them.
    std::vector<std::pair<double, double>> points; // (X, Y) of the sheet: northing/easting or lat/lon degrees
};

// The first entry has to stay the Gauss-Kruger zone 7 case, since later tests take Systems()[0] as
// their base.
std::vector<SystemCase> Systems() {
    const std::vector<std::pair<double, double>> gk7 = {{6019640.005, 7545572.762}, {6001000.25, 7499000.5}};
    return {
        {"Pulkovo 1942 Gauss-Kruger", 1, 1, 1, 0, 0, 39, 0, 0, "Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0",
         "EPSG:28407", true, true, gk7},
        {"Pulkovo 1995 Gauss-Kruger", 1, 1, 9, 0, 0, 39, 0, 0,
         "Earth Projection 8, " + std::string(kSk95Datum) + ", \"m\", 39, 0, 1, 7500000, 0", "EPSG:20007", true, false, gk7},
        {"GSK-2011 Gauss-Kruger", 46, 1, 10, 0, 0, 39, 0, 0,
         "Earth Projection 8, " + std::string(kGskDatum) + ", \"m\", 39, 0, 1, 7500000, 0", "EPSG:20907", true, false, gk7},
        {"WGS 84 UTM north", 9, 17, 2, 0, 0, 39, 0, 0, "Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 0",
         "EPSG:32637", true, false, {{6020000.5, 520000.25}, {6001000, 480000}}},
        {"WGS 84 UTM south", 9, 17, 2, 0, 32737, 0, 0, 0,
         "Earth Projection 8, 104, \"m\", 39, 0, 0.9996, 500000, 10000000", "EPSG:32737", true, false,
         {{6242426.116, 548569.497}, {6200000, 500000}}},
        {"WGS 84 geographic", 9, 17, 2, 64, 0, 0, 0, 0, "Earth Projection 1,104", "EPSG:4326", true, false,
         {{55.75, 37.6}, {-33.9, 35.2}}},
        {"Pulkovo 1942 geographic", 1, 1, 1, 65, 0, 0, 0, 0, "Earth Projection 1,1001", "EPSG:4284", true, false,
         {{54.3, 39.7}, {54.25, 39.5}}},
        {"Web Mercator", 45, 35, 2, 0, 0, 0, 0, 0, "Earth Projection 10, 157, \"m\", 0", "EPSG:3857", true, true,
         {{7508807.85, 4185612.85}, {7500000, 4180000}}},
        {"a local system", 1, 1, 4, 0, 0, 38.5, 1300000, -5512900.563,
         "Earth Projection 8, 1001, \"m\", 38.5, 0, 1, 1300000, -5512900.563",
         "+proj=tmerc +lat_0=0 +lon_0=38.5 +k=1 +x_0=1300000 +y_0=-5512900.563 +ellps=krass +units=m +no_defs", false, false,
         {{662368.917, 1300000}, {660000.5, 1301000.25}}},
    };
}

// Zero is metres; the other plane units used in these cases, 64 for radians and 65 for degrees,
// are angles.
bool Geographic(const SystemCase& s) { return s.planeUnit != 0; }

// Builds the SXF of a case: the codes go in through the header fixture, and the values without a
// place there are written over the finished bytes.
std::vector<std::uint8_t> SheetOf(const SystemCase& s) {
    SxfHeaderSpec h;
    h.ellipsoid = s.ellipsoid;
    h.projection = s.projection;
    h.coordSystem = s.coordSystem;
    h.planeUnit = s.planeUnit;
    // Only unit 64 needs converting, as the points are listed in degrees; 65 stores degrees and 0
    // stores metres as they are.
    const double unit = s.planeUnit == 64 ? kDeg : 1.0;
    std::vector<FixtureRecord> records;
    for (const auto& [x, y] : s.points) {
        FixtureRecord r;
        r.Local = 2;
        r.Contours = {FixtureContour({{x * unit, y * unit}})};
        records.push_back(r);
    }
    auto bytes = FixtureFile(h, records);
    // Writes as many bytes as the type of the argument has: four for the 32-bit EPSG number and
    // eight for a double. A literal such as 0 passed for a double field would fill only half of
    // it.
    auto put = [&](std::size_t offset, auto value) { std::memcpy(bytes.data() + offset, &value, sizeof value); };
    // Offsets within the version 4 passport: the EPSG code here, then the central meridian in
    // radians, the false northing and the false easting, in this order.
    put(100, s.epsg);
    put(368, s.meridian * kDeg);
    put(384, s.falseNorthing);
    put(392, s.falseEasting);
    return bytes;
}

// The MIF text of the same points. They are stored as northing and easting, while a MIF point
// gives the easting or longitude first, so y is written before x.
std::string MifOf(const SystemCase& s) {
    std::string mif = "Version 450\nCharset \"WindowsCyrillic\"\nDelimiter \",\"\nCoordSys " + s.coordSys +
                      "\nColumns 1\n  ID Integer\nData\n\n";
    for (const auto& [x, y] : s.points) mif += "Point " + FormatShortest(y) + " " + FormatShortest(x) + "\n";
    return mif;
}

// One row for each point, numbered from 1, to fill the single ID column that MifOf declares. The
// reader needs a row for every object.
std::string MidOf(const SystemCase& s) {
    std::string mid;
    for (std::size_t i = 0; i < s.points.size(); ++i) mid += FormatInt(static_cast<std::int64_t>(i) + 1) + "\n";
    return mid;
}

// Both programs are needed. Without them the tests still check the written texts and passports and
// leave out the comparison with GDAL.
bool HaveGdal() { return HaveProgram("ogr2ogr") && HaveProgram("gdalsrsinfo"); }

// The EPSG codes GDAL identifies a file's system with ("EPSG:28407 ...").
std::string GdalEpsg(const std::string& path) {
    std::string out, err;
    // The exit code is not looked at: a failed run leaves no code in the output, and the caller's
    // search then fails.
    RunCommand("gdalsrsinfo -e '" + path + "'", &out, &err);
    std::string codes;
    // Each code is cut at the end of its line and gets a space after it. Callers search with that
    // space, so that "EPSG:2840" could not pass for "EPSG:28407".
    for (auto at = out.find("EPSG:"); at != std::string::npos; at = out.find("EPSG:", at + 1))
        codes += out.substr(at, out.find_first_of("\r\n", at) - at) + " ";
    return codes;
}

// Every point of a file as GDAL reads it, in the target system, (x, y) in
// GDAL's order (easting or longitude first), sorted.
// With no target the points are taken as the file holds them.
std::vector<std::pair<double, double>> GdalPoints(const std::string& path, const std::string& target,
                                                  const TempDir& dir) {
    const std::string folder = dir.File("gdal_out");
    // ogr2ogr creates this folder itself, and files left from an earlier call with the same
    // directory would be read as points of this one.
    fs::remove_all(folder);
    std::string out, err;
    const std::string transform = target.empty() ? "" : " -t_srs '" + target + "'";
    // The geometry is asked for as X and Y columns, which come first in the CSV, without heights,
    // and with collections split so that a row holds one geometry.
    const int rc = RunCommand("ogr2ogr -f CSV -lco GEOMETRY=AS_XY -dim XY -explodecollections" + transform + " '" +
                                  folder + "' '" + path + "'",
                              &out, &err);
    EXPECT_EQ(rc, 0) << err;
    std::vector<std::pair<double, double>> pts;
    // A failed run may leave no folder, and the iterator would throw on it. The empty list makes
    // the caller's comparison of sizes fail instead.
    if (!fs::is_directory(folder)) return pts;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string text = ReadText(entry.path().string());
        // Starting at the first newline skips the row of column names. From then on pos stands on
        // the newline before the line to be read, and the loop ends at the last newline or when
        // none follows.
        std::size_t pos = text.find('\n');
        while (pos != std::string::npos && pos + 1 < text.size()) {
            const std::size_t end = text.find('\n', pos + 1);
            const std::string line = text.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
            pos = end;
            const auto c1 = line.find(',');
            const auto c2 = line.find(',', c1 + 1);
            auto x = ParseDouble(line.substr(0, c1));
            // Y ends at the second comma, or at the end of the line when no attribute column
            // follows.
            auto y = ParseDouble(line.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1));
            // Rows whose first two fields are not numbers are left out, so a lost point shows as a
            // wrong count.
            if (x && y) pts.emplace_back(*x, *y);
        }
    }
    // The files of a folder come in no fixed order, so the points are sorted here and the expected
    // ones likewise in ExpectPlaced.
    std::sort(pts.begin(), pts.end());
    return pts;
}

// GDAL's points match the case's within 1 cm (or its angle, 1e-7 degree),
// scaled by unit (the radians of a sheet's own numbers).
void ExpectPlaced(const SystemCase& s, const std::vector<std::pair<double, double>>& got, double unit = 1) {
    std::vector<std::pair<double, double>> want;
    // The case holds northing or latitude first and GDAL gives easting or longitude first, so the
    // pair is swapped before sorting; sorting first would order by the wrong axis.
    for (const auto& [x, y] : s.points) want.emplace_back(y * unit, x * unit);
    std::sort(want.begin(), want.end());
    // Has to stop here on a difference, as the loop below indexes both lists by the size of one.
    ASSERT_EQ(got.size(), want.size());
    // A ten-millionth of a degree is about a centimetre along a meridian, so both kinds of system
    // are held to a similar accuracy. The unit scales it along with the values.
    const double tolerance = (Geographic(s) ? 1e-7 : 0.01) * unit;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, tolerance) << i;
        EXPECT_NEAR(got[i].second, want[i].second, tolerance) << i;
    }
}

// Starts from a passport and checks the MIF twice: its CoordSys as text, and then the place GDAL
// gives its points.
TEST(SheetSystems, SxfToMifWritesTheCoordSysGdalPlacesRight) {
    for (const auto& s : Systems()) {
        SCOPED_TRACE(s.name);
        TempDir dir;
        WriteBytes(dir.File("in.sxf"), SheetOf(s));
        test::TWarningsOwner owner;
        const TSxfToMifStats stats = ConvertSxfToMif(dir.File("in.sxf"), dir.Path().string(), owner);
        const std::string mif = ReadText(stats.MifPath);
        // What follows the clause is part of the check: a geographic system ends its line there,
        // while a plane one goes on with Bounds.
        EXPECT_NE(mif.find("\r\nCoordSys " + s.coordSys + (Geographic(s) ? "\r\n" : "  Bounds (")), std::string::npos)
            << mif;
        if (!HaveGdal()) continue;
        if (s.identified) {
            EXPECT_NE(GdalEpsg(stats.MifPath).find(s.target + " "), std::string::npos) << GdalEpsg(stats.MifPath);
        }
        ExpectPlaced(s, GdalPoints(stats.MifPath, s.target, dir));
    }
}

// The opposite direction: starts from the CoordSys of a MIF and checks the passport written, first
// with the project's own reader and then with GDAL.
TEST(SheetSystems, MifToSxfKeepsTheCoordSysGdalPlacesRight) {
    for (const auto& s : Systems()) {
        SCOPED_TRACE(s.name);
        TempDir dir;
        TMifToSxfSettings settings;
        settings.MifPath = WritePair(dir, MifOf(s), MidOf(s));
        settings.SxfPath = dir.File("out.sxf");
        settings.DataTypeFromMif = true;
        settings.DataTypeIndex = 3; // ignored: the CoordSys decides
        test::TWarningsOwner owner;
        const TMifToSxfStats stats = ConvertMifToSxf(settings, owner);
        EXPECT_TRUE(stats.Warnings.empty());

        TSxfReader sheet;
        ASSERT_TRUE(sheet.OpenSxf(settings.SxfPath));
        const crs::TMathBasis b = sheet.MathBasis();
        // The system parsed from the MIF's clause is the yardstick for the name, the meridian and
        // the false origin in the passport.
        const auto expected = crs::ParseCoordSys(s.coordSys);
        ASSERT_TRUE(expected.has_value());
        // The passport written passes the check of its frames as it stands.
        const crs::TSheetCrs judged = crs::JudgeSheetCrs(b, {});
        EXPECT_EQ(crs::Describe(judged.Crs), crs::Describe(*expected));
        EXPECT_EQ(judged.Warning, "");
        // Geographic sheets are written in radians, although the MIF and the points of the case
        // are in degrees.
        EXPECT_EQ(PlaneUnitOf(b.PlaneUnit), Geographic(s) ? TPlaneUnit::Radians : TPlaneUnit::Metres);
        // Geographic systems have no central meridian or false origin to compare, so this part is
        // for plane ones.
        if (!Geographic(s)) {
            EXPECT_NEAR(b.CentralMeridian / kDeg, expected->Lon0, 1e-12);
            EXPECT_EQ(b.FalseEasting, expected->FalseEasting);
            EXPECT_EQ(b.FalseNorthing, expected->FalseNorthing);
            // The geodetic frame of the points, as the system puts them.
            double lat = 0, lon = 0;
            // The first corner of the plane frame, northing then easting, is turned into degrees
            // and must meet the first corner of the geodetic frame, which is stored in radians.
            ASSERT_TRUE(crs::PlaneToGeographic(*expected, b.RectFrame[0], b.RectFrame[1], lat, lon));
            EXPECT_NEAR(b.GeoFrame[0] / kDeg, lat, 1e-9);
            EXPECT_NEAR(b.GeoFrame[1] / kDeg, lon, 1e-9);
        }
        // Closed before GDAL opens the same file.
        sheet.CloseSxf();
        if (!HaveGdal()) continue;
        if (s.gdalReadsSxfSystem) {
            EXPECT_NE(GdalEpsg(settings.SxfPath).find(s.target + " "), std::string::npos)
                << GdalEpsg(settings.SxfPath);
            ExpectPlaced(s, GdalPoints(settings.SxfPath, s.target, dir));
        } else {
            // Without a target the coordinates come back as the file holds them. For a geographic
            // sheet these are radians, so the expected degrees are scaled by kDeg.
            ExpectPlaced(s, GdalPoints(settings.SxfPath, "", dir), Geographic(s) ? kDeg : 1.0);
        }
    }
}

// The Gauss-Kruger data type chosen: the zone comes from the CoordSys, or
// without one from the eastings, so that GDAL puts the sheet in zone 7, not
// zone 1.
TEST(SheetSystems, GaussKrugerDataTypeGetsItsZone) {
    // The first clause names the zone by its parameters. The second names no system, which leaves
    // the zone to the points, whose eastings of about 7.5 million give 7.
    for (const char* coordSys : {"Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0",
                                 "NonEarth Units \"m\" Bounds (7000000, 5000000) (8000000, 7000000)"}) {
        SCOPED_TRACE(coordSys);
        // A copy of the zone 7 case. Its points stay and only the clause is replaced.
        SystemCase s = Systems()[0];
        s.coordSys = coordSys;
        TempDir dir;
        TMifToSxfSettings settings;
        settings.MifPath = WritePair(dir, MifOf(s), MidOf(s));
        settings.SxfPath = dir.File("out.sxf");
        // The data type is chosen by its number here, unlike in the test above, where
        // DataTypeFromMif makes the CoordSys decide.
        settings.DataTypeIndex = 0;
        test::TWarningsOwner owner;
        ConvertMifToSxf(settings, owner);
        TSxfReader sheet;
        ASSERT_TRUE(sheet.OpenSxf(settings.SxfPath));
        const crs::TMathBasis b = sheet.MathBasis();
        EXPECT_EQ(crs::Describe(crs::JudgeSheetCrs(b, {}).Crs), "Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)");
        EXPECT_EQ(crs::JudgeSheetCrs(b, {}).Warning, "");
        EXPECT_NEAR(b.CentralMeridian / kDeg, 39, 1e-12);
        // A longitude of zero would mean that the geodetic frame was left unfilled. The sheet lies
        // near longitude 39, so zero cannot be its true value.
        EXPECT_NE(b.GeoFrame[1], 0);
        sheet.CloseSxf();
        if (!HaveGdal()) continue;
        EXPECT_NE(GdalEpsg(settings.SxfPath).find("EPSG:28407 "), std::string::npos);
        ExpectPlaced(s, GdalPoints(settings.SxfPath, "EPSG:28407", dir));
    }
}

// "From the MIF" with nothing usable behaves as the default data type; an
// unknown CoordSys is named with its line in a warning.
TEST(SheetSystems, FromTheMifFallsBackToTheDefaultDataType) {
    // Gives the points alone; the header is written by the test itself, because MifOf always
    // includes a CoordSys line.
    const SystemCase base = Systems()[0];
    struct Case {
        const char* name;
        // Holds its own newline, so that the empty text leaves no blank line in the header.
        std::string coordSysLine; // "" for none
        bool warned;
    } cases[] = {
        {"no CoordSys", "", false},
        {"NonEarth", "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1, 1)\n", false},
        {"unknown", "CoordSys Earth Projection 3, 1001, \"m\", 39, 50, 45, 55, 0, 0\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string mif = "Version 450\nDelimiter \",\"\n" + c.coordSysLine + "Columns 1\n  ID Integer\nData\n\n";
        for (const auto& [x, y] : base.points) mif += "Point " + FormatShortest(y) + " " + FormatShortest(x) + "\n";
        TMifToSxfSettings fromMif;
        fromMif.MifPath = WritePair(dir, mif, MidOf(base));
        fromMif.SxfPath = dir.File("from.sxf");
        fromMif.DataTypeFromMif = true;
        fromMif.DataTypeIndex = 0; // ignored
        test::TWarningsOwner owner;
        const TMifToSxfStats stats = ConvertMifToSxf(fromMif, owner);
        // Stops the test on a wrong count, so that the first warning is read below only when it
        // exists.
        ASSERT_EQ(stats.Warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(stats.Warnings[0].rfind("line 3: ", 0), 0u) << stats.Warnings[0];
        }

        // Copied from the first settings, so both runs read the same pair and differ in the choice
        // of data type and the output path.
        TMifToSxfSettings byDefault = fromMif;
        byDefault.DataTypeFromMif = false;
        byDefault.DataTypeIndex = kDefaultDataTypeIndex;
        byDefault.SxfPath = dir.File("default.sxf");
        TConvertOwner other;
        ConvertMifToSxf(byDefault, other);
        auto a = ReadBytes(fromMif.SxfPath), b = ReadBytes(byDefault.SxfPath);
        // The files must have equal length first; after that they have to agree in each byte
        // except the dates and checksums blanked below.
        ASSERT_EQ(a.size(), b.size());
        std::fill_n(a.begin() + 16, 12, 0); // creation dates
        std::fill_n(b.begin() + 16, 12, 0);
        std::fill_n(a.begin() + 12, 4, 0); // and the checksums over them
        std::fill_n(b.begin() + 12, 4, 0);
        EXPECT_EQ(a, b);
    }
}

// ---------------------------------------------------------------- frames judge the zone

// A sheet as real producers write them: its frames drawn in one zone, its
// passport's central meridian and false easting saying what they will.
struct FramedSheet {
    const char* name;
    int version;          // 4 or 3 (version 3 keeps no false easting)
    int zone;             // the Gauss-Kruger zone the frames and points are drawn in
    bool prefixed;        // the eastings carry the zone number
    double west;          // the sheet's west edge, degrees of longitude
    bool geoFrame;        // the passport holds the geodetic frame
    double meridian;      // the passport's central meridian, degrees (0: none)
    double falseEasting;  // the passport's false easting (0: none)
    const char* coordSys; // the MIF's CoordSys, Bounds left out
    const char* warning;  // what sxf2mif and info say, "" for nothing
};

// The south and north edges in degrees. The sheet is 20 minutes high, and FramedSheetBytes makes
// it half a degree wide.
constexpr double kSouth = 44.0, kNorth = 44.0 + 1.0 / 3;

// The projection the sheet is really drawn in, whatever its passport claims. Zone 7 gives the
// meridian 6 * 7 - 3 = 39 and a false easting of 7500000, or 500000 when the eastings leave out
// the zone number.
crs::TTransverseMercator DrawnIn(const FramedSheet& s) {
    return {crs::kKrassovsky, 6.0 * s.zone - 3, 0, 1, (s.prefixed ? s.zone * 1e6 : 0) + 500000.0, 0};
}

// The sheet's points as latitude and longitude.
std::vector<std::pair<double, double>> FramedPoints(const FramedSheet& s) {
    // Both points lie within the sheet, at 0.1 and 0.42 of its half degree of width.
    return {{kSouth + 0.1, s.west + 0.1}, {kNorth - 0.05, s.west + 0.42}};
}

// Writes the sheet with frames and points projected by DrawnIn, while the meridian and false
// easting come straight from the case. The contradiction between them is what the tests are about.
std::vector<std::uint8_t> FramedSheetBytes(const FramedSheet& s) {
    // The corners run from the south-west over north-west and north-east to south-east, as
    // latitude and longitude. Both frames are filled in this order.
    const double corners[4][2] = {{kSouth, s.west}, {kNorth, s.west}, {kNorth, s.west + 0.5}, {kSouth, s.west + 0.5}};
    double rect[8], geo[8];
    for (int i = 0; i < 4; ++i) {
        const crs::TPlanePoint p = crs::TmForward(DrawnIn(s), {corners[i][0], corners[i][1]});
        rect[2 * i] = p.N;
        rect[2 * i + 1] = p.E;
        // Zeros stand for a passport without a geodetic frame.
        geo[2 * i] = s.geoFrame ? corners[i][0] * kDeg : 0;
        geo[2 * i + 1] = s.geoFrame ? corners[i][1] * kDeg : 0;
    }
    std::vector<FixtureRecord> records;
    for (const auto& [lat, lon] : FramedPoints(s)) {
        const crs::TPlanePoint p = crs::TmForward(DrawnIn(s), {lat, lon});
        FixtureRecord r;
        r.Local = 2;
        r.Contours = {FixtureContour({{p.N, p.E}})};
        records.push_back(r);
    }
    if (s.version == 4) {
        SxfHeaderSpec h;
        std::copy(std::begin(rect), std::end(rect), h.rectFrame);
        auto bytes = FixtureFile(h, records);
        // The geodetic frame takes eight doubles from offset 168 on. The meridian and the false
        // easting go to the same offsets as in SheetOf.
        for (std::size_t i = 0; i < 8; ++i) std::memcpy(bytes.data() + 168 + 8 * i, &geo[i], 8);
        const double cm = s.meridian * kDeg;
        std::memcpy(bytes.data() + 368, &cm, 8);
        std::memcpy(bytes.data() + 392, &s.falseEasting, 8);
        return bytes;
    }
    // Version 3: frames in decimetres and radians x 10^8, the meridian among
    // four parameters in radians x 10^8.
    Bytes b;
    // The fields from here to the last parameter have to add up to the 256 bytes stated as the
    // header's length. Text fields are therefore padded: the ten characters of the name and 14
    // zeros fill its 24 bytes.
    b.raw(std::string("SXF", 3)).u8(0).u32(256).u16(0x0300).u32(0).raw("20240101").zeros(2);
    b.raw("0.L-37-141").zeros(24 - 10).i32(100000).zeros(26).u8(0x1F).zeros(15);
    // In decimetres an easting of 7500000 m becomes 75000000, well within 32 bits.
    for (double v : rect) b.i32(static_cast<std::int32_t>(std::lround(v * 10)));
    for (double v : geo) b.i32(static_cast<std::int32_t>(std::lround(v * 1e8)));
    b.u8(1).u8(1).u8(1).u8(1).u8(0).u8(0).u8(2).u8(1).zeros(46).u32(20000).zeros(16);
    b.u32(91000000).i32(0).i32(0).i32(static_cast<std::int32_t>(std::lround(s.meridian * kDeg * 1e8))).i32(0).i32(0);
    // The second header states its own length, 44: a mark of four bytes, the length, 24 for the
    // name, the number of records and eight zeros.
    b.raw(std::string("DAT", 3)).u8(0).u32(44).raw("0.L-37-141").zeros(24 - 10);
    b.i32(static_cast<std::int32_t>(records.size())).zeros(8);
    for (const auto& r : records) b.add(FixtureRecordBytes(r));
    return b.data;
}

// Lists the contradictions a passport may hold, each with the system expected in the MIF and the
// exact warning.
std::vector<FramedSheet> FramedSheets() {
    const char* zone7 = "Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0";
    // The meridian of zone 7 with the zone number missing from the false easting, as in the
    // eastings of such a sheet.
    const char* zone7Bare = "Earth Projection 8, 1001, \"m\", 39, 0, 1, 500000, 0";
    const char* offMeridian = "central meridian 40.1 does not fit the sheet's frames; zone 7 (39) does";
    std::vector<FramedSheet> sheets;
    // Both versions get the same cases and must give the same answer and the same words, although
    // version 3 stores rounded integers.
    for (int v : {4, 3}) {
        // With a geodetic frame the two frames settle the zone. Without it the eastings' millions
        // do, and without those the meridian 40.1 is taken to its zone, 7. The sheet at longitude
        // 45 lies in zone 8 but is drawn in zone 7, and has to stay there without a warning.
        const std::vector<FramedSheet> forVersion = {
            {"a meridian off the zone", v, 7, true, 40, true, 40.1, 0, zone7, offMeridian},
            {"a meridian off the zone, eastings without the zone", v, 7, false, 40, true, 40.1, 0, zone7Bare,
             offMeridian},
            {"no geodetic frame: the eastings' millions decide", v, 7, true, 40, false, 40.1, 0, zone7,
             "central meridian 40.1 is not a zone's meridian; zone 7 (39) is taken"},
            {"no geodetic frame nor millions: the meridian's zone", v, 7, false, 40, false, 40.1, 0, zone7Bare,
             "central meridian 40.1 is not a zone's meridian; zone 7 (39) is taken"},
            {"the zone's own meridian", v, 7, true, 40, true, 39, 0, zone7, ""},
            {"drawn in the neighbouring zone", v, 7, true, 45, true, 39, 0, zone7, ""},
            {"nothing but the frames", v, 8, true, 45, true, 0, 0, "Earth Projection 8, 1001, \"m\", 45, 0, 1, 8500000, 0",
             ""},
        };
        sheets.insert(sheets.end(), forVersion.begin(), forVersion.end());
    }
    // The remaining two cases are about the false easting, which version 3 does not keep, so they
    // are added for version 4 alone.
    sheets.push_back({"eastings with the zone, a false easting without", 4, 10, true, 57, true, 57, 500000,
                      "Earth Projection 8, 1001, \"m\", 57, 0, 1, 10500000, 0",
                      "false easting 500000 does not fit the sheet's frames; zone 10 (false easting 10500000) does"});
    sheets.push_back({"a false easting of another zone", 4, 7, true, 40, true, 0, 8500000, zone7,
                      "false easting 8500000 does not fit the sheet's frames; zone 7 (false easting 7500000) does"});
    return sheets;
}

// The points are drawn in a known zone, so GDAL can tell whether the system chosen is the right
// one and not merely the one expected as text.
TEST(SheetSystems, FramesDecideTheZoneAndGdalFindsThePointsThere) {
    for (const auto& s : FramedSheets()) {
        SCOPED_TRACE(std::string(s.name) + ", version " + std::to_string(s.version));
        TempDir dir;
        WriteBytes(dir.File("in.sxf"), FramedSheetBytes(s));
        test::TWarningsOwner owner;
        const TSxfToMifStats stats = ConvertSxfToMif(dir.File("in.sxf"), dir.Path().string(), owner);
        const std::string mif = ReadText(stats.MifPath);
        EXPECT_NE(mif.find(std::string("\r\nCoordSys ") + s.coordSys + "  Bounds ("), std::string::npos) << mif;
        std::vector<std::string> expected;
        // The conversion puts the path of the input before the warning. An empty text means that
        // the list must stay empty.
        if (*s.warning) expected.push_back(dir.File("in.sxf") + ": " + s.warning);
        EXPECT_EQ(owner.Warnings, expected);
        if (!HaveGdal()) continue;
        // Where GDAL puts the MIF's points on the 1942 datum: where they were drawn.
        const auto got = GdalPoints(stats.MifPath, "EPSG:4284", dir);
        auto want = FramedPoints(s);
        ASSERT_EQ(got.size(), want.size());
        // GDAL's list is sorted by longitude, its first number. The expected pairs hold latitude
        // first, so they are sorted by their second number and compared crosswise below.
        std::sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.second < b.second; });
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i].first, want[i].second, 1e-7);
            EXPECT_NEAR(got[i].second, want[i].first, 1e-7);
        }
    }
}

// The real sheet whose passport names 40.1 for a sheet of zone 7: the MIF
// is placed in zone 7, where GDAL reads the SXF too, and info says why.
TEST(SheetSystems, RealSheetWithAnotherMeridianLandsInItsZone) {
    TempDir dir;
    test::TWarningsOwner owner;
    const TSxfToMifStats stats = ConvertSxfToMif(TestData("L37141w.SXF"), dir.Path().string(), owner);
    EXPECT_EQ(stats.CoordSys, "Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)");
    // Exactly one warning is asked for, and the check stops the test before the first is read from
    // an empty list.
    ASSERT_EQ(owner.Warnings.size(), 1u);
    EXPECT_NE(owner.Warnings[0].find("central meridian 40.1 does not fit the sheet's frames; zone 7 (39) does"),
              std::string::npos);
    TSxfReader sheet;
    ASSERT_TRUE(sheet.OpenSxf(TestData("L37141w.SXF")));
    std::string why;
    // Only the explanation is of interest here. It comes without the path of the file, which the
    // warning of the conversion carries.
    SheetCoordSysName(sheet, &why);
    EXPECT_EQ(why, "central meridian 40.1 does not fit the sheet's frames; zone 7 (39) does");
    // With its meridian made right the passport is trusted as it stands.
    crs::TMathBasis fixed = sheet.MathBasis();
    // The real frames stay and the meridian alone is changed, so the warning above can have come
    // from nothing else.
    fixed.CentralMeridian = 39 * kDeg;
    const crs::TSheetCrs judged = crs::JudgeSheetCrs(fixed, {});
    EXPECT_EQ(judged.Warning, "");
    EXPECT_EQ(crs::Describe(judged.Crs), stats.CoordSys);
    sheet.CloseSxf();
    if (!HaveGdal()) return;
    EXPECT_NE(GdalEpsg(stats.MifPath).find("EPSG:28407 "), std::string::npos);
    EXPECT_NE(GdalEpsg(TestData("L37141w.SXF")).find("EPSG:28407 "), std::string::npos);
}

// A CoordSys clause may go on over the following lines.
TEST(SheetSystems, CoordSysOverSeveralLinesIsReadWhole) {
    TempDir dir;
    const std::string mif = WritePair(dir,
                                      "Version 450\nDelimiter \",\"\nCoordSys Earth Projection 8, 1001, \"m\",\n"
                                      "  39, 0, 1, 7500000, 0\n  Bounds (7000000, 5000000) (8000000, 7000000)\n"
                                      "Columns 1\n  ID Integer\nData\n\nPoint 7545572.762 6019640.005\n",
                                      "1\n");
    TMifReader reader;
    // Reads the header on its own, without going through a conversion.
    reader.ReadMifHeader(mif);
    // The number of the line where the clause starts, not where it ends, so that a warning would
    // point to its beginning.
    EXPECT_EQ(reader.HeaderCoordSysLine, 3);
    const auto parsed = crs::ParseCoordSys(reader.HeaderCoordSys);
    ASSERT_TRUE(parsed.has_value()) << reader.HeaderCoordSys;
    EXPECT_EQ(crs::Describe(*parsed), "Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)");
    // The continued clause has to end before the Columns line. Had it swallowed that line, the
    // column would be missing.
    ASSERT_EQ(reader.Columns.size(), 1u);
}

// The real sheet's math basis survives SXF -> MIF/MID -> SXF.
TEST(SheetSystems, RealSheetKeepsItsMathBasisThroughMif) {
    TempDir dir;
    test::TWarningsOwner owner;
    const TSxfToMifStats toMif = ConvertSxfToMif(SharedSheet(), dir.Path().string(), owner);
    EXPECT_EQ(toMif.CoordSys, "Pulkovo 1942 / Gauss-Kruger zone 7 (EPSG:28407)");
    // The sheet's designation is reported along with the system, in the form its passport holds
    // it.
    EXPECT_EQ(toMif.Nomenclature, "0.K-37-007");
    TMifToSxfSettings settings;
    settings.MifPath = toMif.MifPath;
    settings.SxfPath = dir.File("back.sxf");
    // The way back takes the system from the CoordSys just written, so a loss in either direction
    // shows in the comparison.
    settings.DataTypeFromMif = true;
    TConvertOwner back;
    ConvertMifToSxf(settings, back);

    TSxfReader original, copy;
    ASSERT_TRUE(original.OpenSxf(SharedSheet()));
    ASSERT_TRUE(copy.OpenSxf(settings.SxfPath));
    const crs::TMathBasis a = original.MathBasis(), b = copy.MathBasis();
    // The codes are compared one by one, because two different sets of codes could still be
    // described by the same name.
    EXPECT_EQ(a.Ellipsoid, b.Ellipsoid);
    EXPECT_EQ(a.Projection, b.Projection);
    EXPECT_EQ(a.CoordSystem, b.CoordSystem);
    EXPECT_EQ(a.PlaneUnit, b.PlaneUnit);
    EXPECT_EQ(crs::Describe(crs::JudgeSheetCrs(b, {}).Crs), toMif.CoordSys);
    EXPECT_EQ(crs::JudgeSheetCrs(b, {}).Warning, "");
    // The frames hold the same sheet: the south-west corner of its extent is
    // the sheet's own, in metres and in degrees.
    EXPECT_NEAR(b.RectFrame[0], a.RectFrame[0], 0.01);
    // Within a centimetre, about the precision at which the Bounds are written.
    EXPECT_NEAR(b.RectFrame[1], a.RectFrame[1], 0.01);
    // The degrees get a wider tolerance than the metres: 1e-5 degree is about one metre along a
    // meridian, converted here to the radians the frame is stored in.
    EXPECT_NEAR(b.GeoFrame[0], a.GeoFrame[0], 1e-5 * kDeg);
    EXPECT_NEAR(b.GeoFrame[1], a.GeoFrame[1], 1e-5 * kDeg);
}

} // namespace
} // namespace sxfmif
