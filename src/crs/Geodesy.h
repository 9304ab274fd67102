#pragma once
// Ellipsoids and the map projections a sheet may use: transverse Mercator
// (Gauss-Kruger and UTM are its zoned forms) and spherical Web Mercator.
// Angles are in degrees, lengths in metres; northing comes first, as in SXF.
namespace sxfmif::crs {

struct TEllipsoid {
    double A = 0;    // semi-major axis
    double InvF = 0; // inverse flattening
};

inline constexpr TEllipsoid kKrassovsky{6378245.0, 298.3};
inline constexpr TEllipsoid kWgs84Ellipsoid{6378137.0, 298.257223563};
inline constexpr TEllipsoid kGsk2011Ellipsoid{6378136.5, 298.2564151};

struct TGeoPoint {
    double Lat = 0;
    double Lon = 0;
};

struct TPlanePoint {
    double N = 0; // northing (SXF X)
    double E = 0; // easting (SXF Y)
};

struct TTransverseMercator {
    TEllipsoid Ellipsoid = kKrassovsky;
    double Lon0 = 0;
    double Lat0 = 0;
    double Scale = 1;
    double FalseEasting = 0;
    double FalseNorthing = 0;
};

// Krueger's series to the sixth order of the third flattening: well below a
// millimetre within several zones' width of the central meridian.
TPlanePoint TmForward(const TTransverseMercator& Tm, TGeoPoint P);
TGeoPoint TmInverse(const TTransverseMercator& Tm, TPlanePoint P);

// Web Mercator: the WGS 84 semi-major axis as the radius of a sphere.
TPlanePoint WebMercatorForward(TGeoPoint P);
TGeoPoint WebMercatorInverse(TPlanePoint P);

} // namespace sxfmif::crs
