/*
 * Converts latitude and longitude to plane coordinates and back, on an ellipsoid for transverse
 * Mercator and on a sphere for Web Mercator. The transverse path turns geodetic into conformal
 * latitude, projects that as on a sphere, then corrects with a six-term series; the inverse runs
 * the same steps backwards. Coefficients are rebuilt from the ellipsoid on every call, so no state
 * outlives one.
 */
#include "crs/Geodesy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace sxfmif::crs {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

struct TSeries {
    double Rectifying = 0;        // A: the meridian's length over 2 pi
    double E = 0;                 // first eccentricity
    std::array<double, 6> Alpha{}; // geodetic to rectifying
    std::array<double, 6> Beta{};  // rectifying to geodetic
};

// Everything derives from the flattening, so InvF must not be zero. For 298.3, f is about
// 0.0033523 and n about 0.0016790, small enough for powers past the sixth to be dropped.
TSeries SeriesOf(const TEllipsoid& el) {
    const double f = 1.0 / el.InvF;
    const double n = f / (2.0 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    TSeries s;
    s.E = std::sqrt(f * (2.0 - f));
    s.Rectifying = el.A / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    s.Alpha = {n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800,
               13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360,
               61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440,
               49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600,
               34729 * n5 / 80640 - 3418889 * n6 / 1995840,
               212378941 * n6 / 319334400};
    s.Beta = {n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800,
              n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720,
              17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720,
              4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600,
              4583 * n5 / 161280 - 108847 * n6 / 3991680,
              20648693 * n6 / 638668800};
    return s;
}

// The conformal latitude's tangent from the geodetic latitude's tangent.
double ConformalTan(double tau, double e) {
    // tau / hypot(1, tau) is the sine of the latitude, had without leaving tangents.
    const double sigma = std::sinh(e * std::atanh(e * tau / std::hypot(1.0, tau)));
    return tau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, tau);
}

// Its inverse, by Newton's method.
double GeodeticTan(double tauPrime, double e) {
    const double e2m = 1.0 - e * e;
    double tau = tauPrime;
    for (int i = 0; i < 8; ++i) {
        const double tp = ConformalTan(tau, e);
        // The residual times the reciprocal of ConformalTan's derivative at tau.
        const double d = (tauPrime - tp) / std::hypot(1.0, tp) * (1.0 + e2m * tau * tau) / (e2m * std::hypot(1.0, tau));
        tau += d;
        // The tolerance is relative for large tangents, near the poles, and absolute near the
        // equator.
        if (std::abs(d) < 1e-14 * std::max(1.0, std::abs(tau))) break;
    }
    return tau;
}

// Northing and easting on a central meridian, scale 1, no false origin.
TPlanePoint Raw(const TSeries& s, double lat, double dlon) {
    const double tp = ConformalTan(std::tan(lat), s.E);
    // atan2 keeps the sign of cos(dlon), so a point over 90 degrees from the meridian gets a xi1
    // beyond the pole.
    const double xi1 = std::atan2(tp, std::cos(dlon));
    const double eta1 = std::asinh(std::sin(dlon) / std::hypot(tp, std::cos(dlon)));
    double xi = xi1, eta = eta1;
    // Each term takes the uncorrected xi1 and eta1, not the running sums; k runs 2, 4, up to 12.
    for (std::size_t j = 0; j < 6; ++j) {
        const double k = 2.0 * static_cast<double>(j + 1);
        xi += s.Alpha[j] * std::sin(k * xi1) * std::cosh(k * eta1);
        eta += s.Alpha[j] * std::cos(k * xi1) * std::sinh(k * eta1);
    }
    return {s.Rectifying * xi, s.Rectifying * eta};
}

} // namespace

TPlanePoint TmForward(const TTransverseMercator& Tm, TGeoPoint P) {
    const TSeries s = SeriesOf(Tm.Ellipsoid);
    const TPlanePoint p = Raw(s, P.Lat * kDeg, (P.Lon - Tm.Lon0) * kDeg);
    // Northing counts from Lat0, so the unscaled distance from the equator to it is subtracted
    // before Scale applies.
    const TPlanePoint origin = Raw(s, Tm.Lat0 * kDeg, 0.0);
    return {Tm.FalseNorthing + Tm.Scale * (p.N - origin.N), Tm.FalseEasting + Tm.Scale * p.E};
}

TGeoPoint TmInverse(const TTransverseMercator& Tm, TPlanePoint P) {
    const TSeries s = SeriesOf(Tm.Ellipsoid);
    const TPlanePoint origin = Raw(s, Tm.Lat0 * kDeg, 0.0);
    // Undoes TmForward in reverse order: false origin, scale, origin latitude, then radius. Scale
    // must not be zero.
    const double xi = ((P.N - Tm.FalseNorthing) / Tm.Scale + origin.N) / s.Rectifying;
    const double eta = (P.E - Tm.FalseEasting) / Tm.Scale / s.Rectifying;
    double xi1 = xi, eta1 = eta;
    for (std::size_t j = 0; j < 6; ++j) {
        const double k = 2.0 * static_cast<double>(j + 1);
        xi1 -= s.Beta[j] * std::sin(k * xi) * std::cosh(k * eta);
        eta1 -= s.Beta[j] * std::cos(k * xi) * std::sinh(k * eta);
    }
    const double tauPrime = std::sin(xi1) / std::hypot(std::sinh(eta1), std::cos(xi1));
    const double lat = std::atan(GeodeticTan(tauPrime, s.E));
    const double dlon = std::atan2(std::sinh(eta1), std::cos(xi1));
    // The longitude is not wrapped: Lon0 177 with dlon 5 degrees gives 182.
    return {lat / kDeg, Tm.Lon0 + dlon / kDeg};
}

// Northing grows without limit towards the poles and no latitude is clipped; longitude 180 gives
// an easting of about 20037508.34.
TPlanePoint WebMercatorForward(TGeoPoint P) {
    const double r = kWgs84Ellipsoid.A;
    return {r * std::asinh(std::tan(P.Lat * kDeg)), r * P.Lon * kDeg};
}

TGeoPoint WebMercatorInverse(TPlanePoint P) {
    const double r = kWgs84Ellipsoid.A;
    return {std::atan(std::sinh(P.N / r)) / kDeg, P.E / r / kDeg};
}

} // namespace sxfmif::crs
