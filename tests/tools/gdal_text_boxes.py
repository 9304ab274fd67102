#!/usr/bin/python3
"""Writes one MapInfo Text object per input line through GDAL's MapInfo writer.

Input (stdin), one label per line: easting northing angle height chars
  height is the height of the text box; GDAL takes a label size that is 0.69
  of it. The text is `chars` letters, so that GDAL's own estimate of the box
  width (0.6 of the height per character) applies.
Argument: the MIF file to create.
"""
import sys

from osgeo import ogr

ogr.UseExceptions()
out = sys.argv[1]
ds = ogr.GetDriverByName("MapInfo File").CreateDataSource(out, options=["FORMAT=MIF"])
layer = ds.CreateLayer("labels", None, ogr.wkbUnknown)
layer.CreateField(ogr.FieldDefn("n", ogr.OFTInteger))
for i, line in enumerate(sys.stdin):
    if not line.strip():
        continue
    e, n, angle, height, chars = line.split()
    f = ogr.Feature(layer.GetLayerDefn())
    f.SetField("n", i)
    f.SetGeometry(ogr.CreateGeometryFromWkt("POINT (%s %s)" % (e, n)))
    size = float(height) * 0.69
    f.SetStyleString('LABEL(t:"%s",a:%s,s:%.17gg)' % ("x" * int(chars), angle, size))
    layer.CreateFeature(f)
ds = None
