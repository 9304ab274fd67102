#!/usr/bin/python3
"""Render MapInfo MIF files to a PNG with QGIS, each object in its own style.

A developer's tool for looking at sxf2mif's output the way a MapInfo or QGIS
user would see it; not part of ./test.sh.

    tools/render-mif.py OUT.png FILE.mif [FILE.mif ...]
        [--extent XMIN,YMIN,XMAX,YMAX | --center X,Y --km N] [--size PX]

Every object is drawn with the Pen/Brush/Symbol/Font it carries in the MIF:
GDAL hands them over as OGR style strings and QGIS's embedded symbol renderer
turns each into a symbol. Text objects are drawn as labels (their text, size
in ground units, colour, angle and font). All areas are drawn first, then the
lines, the points and the labels, each group in the order the files are given.
The CRS is the first file's; --center/--km is a square of N km around a point
in its units (metres). Needs QGIS 3.20 or later with its Python bindings:

    apt-get install python3-qgis qgis-providers

Debian's bindings are for Debian's Python, hence /usr/bin/python3 above.
Runs headless (QT_QPA_PLATFORM=offscreen is set unless already set).
"""
import argparse
import os
import sys

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
try:
    from qgis.core import (QgsApplication, QgsEmbeddedSymbolRenderer, QgsMapRendererSequentialJob,
                           QgsMapSettings, QgsNullSymbolRenderer, QgsPalLayerSettings, QgsProperty,
                           QgsRectangle, QgsSymbol, QgsTextFormat, QgsVectorLayer,
                           QgsVectorLayerSimpleLabeling)
    from qgis.PyQt.QtCore import QSize
    from qgis.PyQt.QtGui import QColor
except ImportError as e:
    sys.exit(f"render-mif: cannot import QGIS 3.20+ ({e}); "
             "install it with: apt-get install python3-qgis qgis-providers, "
             "and run this script with /usr/bin/python3")


# Parts of a LABEL(t:"text",a:angle,s:size,c:#rrggbb,f:"font") style string.
def label_part(key, pattern, default):
    return f"coalesce(regexp_substr(\"style\", '[(,]{key}:{pattern}'), '{default}')"

TEXT = label_part("t", '"([^"]*)"', "")
SIZE = label_part("s", "([0-9.]+)", "10")
UNIT = f"CASE WHEN {label_part('s', '[0-9.]+([a-z]+)', 'pt')} = 'g' THEN 'MapUnit' ELSE 'Point' END"
COLOR = label_part("c", "(#[0-9A-Fa-f]{6})", "#000000")
ANGLE = f"360 - to_real({label_part('a', '([-0-9.]+)', '0')})"
FONT = label_part("f", '"([^"]*)"', "Arial")


def layers_of(path):
    """The file's areas, lines and points (embedded styles) and its labels, if any."""
    name = os.path.splitext(os.path.basename(path))[0]
    out = {}
    for kind in ("Polygon", "LineString", "Point"):
        layer = QgsVectorLayer(f"{path}|geometrytype={kind}", f"{name} {kind}", "ogr")
        if layer.isValid() and layer.featureCount() > 0:
            # Objects without a style of their own (the Text objects among the
            # points) are left to the labels.
            hidden = QgsSymbol.defaultSymbol(layer.geometryType())
            hidden.setOpacity(0)
            layer.setRenderer(QgsEmbeddedSymbolRenderer(hidden))
            out[kind] = layer
    labels = QgsVectorLayer(path, f"{name} labels", "ogr")
    # OGR SQL hands over the style strings; QGIS's fields do not hold them.
    sql = f"SELECT OGR_STYLE AS style FROM \"{name}\" WHERE OGR_STYLE LIKE 'LABEL(%'"
    if labels.isValid() and labels.setSubsetString(sql) and labels.featureCount() > 0:
        labels.setRenderer(QgsNullSymbolRenderer())
        settings = QgsPalLayerSettings()
        settings.fieldName, settings.isExpression = TEXT, True
        settings.placement = QgsPalLayerSettings.OverPoint
        settings.quadOffset = QgsPalLayerSettings.QuadrantAboveRight
        settings.displayAll = True  # MapInfo draws every text, overlapping or not
        settings.setFormat(QgsTextFormat())
        props = settings.dataDefinedProperties()
        for key, expr in ((QgsPalLayerSettings.Size, SIZE), (QgsPalLayerSettings.FontSizeUnit, UNIT),
                          (QgsPalLayerSettings.Color, COLOR), (QgsPalLayerSettings.LabelRotation, ANGLE),
                          (QgsPalLayerSettings.Family, FONT)):
            props.setProperty(key, QgsProperty.fromExpression(expr))
        settings.setDataDefinedProperties(props)
        labels.setLabeling(QgsVectorLayerSimpleLabeling(settings))
        labels.setLabelsEnabled(True)
        out["Label"] = labels
    return out


def numbers(text, count):
    values = [float(v) for v in text.split(",")]
    if len(values) != count:
        raise argparse.ArgumentTypeError(f"expected {count} numbers separated by commas")
    return values


def main():
    parser = argparse.ArgumentParser(description="Render MIF files in their own styles to a PNG.")
    parser.add_argument("out", metavar="OUT.png")
    parser.add_argument("mifs", metavar="FILE.mif", nargs="+")
    parser.add_argument("--extent", type=lambda t: numbers(t, 4), metavar="XMIN,YMIN,XMAX,YMAX")
    parser.add_argument("--center", type=lambda t: numbers(t, 2), metavar="X,Y")
    parser.add_argument("--km", type=float, default=3.0, help="window side with --center (default 3)")
    parser.add_argument("--size", type=int, default=1200, help="image width in pixels (default 1200)")
    args = parser.parse_args()

    app = QgsApplication([], False)
    app.initQgis()
    per_file = []
    for path in args.mifs:
        found = layers_of(path)
        if not found:
            sys.exit(f"render-mif: {path}: nothing to draw (not a MIF file GDAL can read?)")
        per_file.append(found)
    # Drawing order, bottom to top; QgsMapSettings wants the topmost first.
    ordered = [f[k] for k in ("Polygon", "LineString", "Point", "Label") for f in per_file if k in f]

    if args.center:
        half = args.km * 500.0
        extent = QgsRectangle(args.center[0] - half, args.center[1] - half,
                              args.center[0] + half, args.center[1] + half)
    elif args.extent:
        extent = QgsRectangle(*args.extent)
    else:
        extent = QgsRectangle()
        for layer in ordered:
            extent.combineExtentWith(layer.extent())
    height = max(1, round(args.size * extent.height() / extent.width()))

    settings = QgsMapSettings()
    settings.setDestinationCrs(ordered[0].crs())
    settings.setLayers(list(reversed(ordered)))
    settings.setBackgroundColor(QColor("white"))
    settings.setOutputSize(QSize(args.size, height))
    settings.setExtent(extent)
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    if not job.renderedImage().save(args.out, "PNG"):
        sys.exit(f"render-mif: cannot write {args.out}")
    print(f"{args.out}: {args.size}x{height}, {len(ordered)} layers")
    app.exitQgis()


if __name__ == "__main__":
    main()
