#!/usr/bin/python3
"""Writes the analytic elevation models of the terrain tests into a folder.

  make_fixtures.py FOLDER        the test fixtures (SRTM 3" tiles, GeoTIFFs)
  make_fixtures.py --data FILE   the small relief shipped in data/

Every 3" tile covers one degree, 1201 x 1201 big-endian int16 samples,
row 0 on the northern edge and column 0 on the western one: sample (r, c)
of N45E005.hgt stands at latitude 46 - r/1200 and longitude 5 + c/1200.
Needs GDAL's Python bindings (python3-gdal) for the GeoTIFFs.
"""
import os
import sys

import numpy as np
from osgeo import gdal, osr

SIDE = 1201  # samples a side of a 3" tile
VOID = -32768  # SRTM's void


def write_hgt(path, heights):
    assert heights.shape == (SIDE, SIDE)
    heights.astype(">i2").tofile(path)


def plateau():
    # 300 m; a checkerboard patch at rows and columns 100..110 (300, 310,
    # 400, 410 m) for interpolation between samples; a 3 x 3 void at the
    # tile's centre (45.5 N, 5.5 E).
    h = np.full((SIDE, SIDE), 300, dtype=np.int32)
    r, c = np.mgrid[100:111, 100:111]
    h[100:111, 100:111] = 300 + 100 * (r % 2) + 10 * (c % 2)
    h[599:602, 599:602] = VOID
    return h


def ridge():
    # 100 m, and a straight ridge 400 m high along the meridian 5.5 E:
    # columns 595 to 605 (about 650 m wide at 45.5 N).
    h = np.full((SIDE, SIDE), 100, dtype=np.int32)
    h[:, 595:606] = 400
    return h


def cone():
    # A cone 1000 m high on the tile's centre, falling 2 m a sample of
    # distance in the grid, rounded to the metre; 0 m beyond.
    r, c = np.mgrid[0:SIDE, 0:SIDE]
    distance = np.sqrt((r - 600.0) ** 2 + (c - 600.0) ** 2)
    return np.maximum(0, np.rint(1000 - 2 * distance)).astype(np.int32)



def write_geotiff(path, heights, epsg, west, north, pixel, data_type, nodata=None,
                  options=(), size=None, scale=None, offset=None, unit=None):
    rows, columns = heights.shape if heights is not None else size
    driver = gdal.GetDriverByName("GTiff")
    dataset = driver.Create(path, columns, rows, 1, data_type, list(options))
    dataset.SetGeoTransform((west, pixel, 0, north, 0, -pixel))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(epsg)
    dataset.SetProjection(srs.ExportToWkt())
    band = dataset.GetRasterBand(1)
    if nodata is not None:
        band.SetNoDataValue(nodata)
    if scale is not None:
        band.SetScale(scale)
    if offset is not None:
        band.SetOffset(offset)
    if unit is not None:
        band.SetUnitType(unit)
    if heights is not None:
        band.WriteArray(heights)
    dataset.FlushCache()
    dataset = None


def lambert93():
    # 201 x 201 samples of 25 m in Lambert-93 (EPSG:2154), the north-west
    # corner at E 850000, N 6520000: the plane 200 + 0.1 column + 0.2 row,
    # that is 200 + 0.004 (E - 850012.5) + 0.008 (6519987.5 - N) m, exact
    # under bilinear interpolation; sample (100, 100) is a void (-9999).
    r, c = np.mgrid[0:201, 0:201]
    h = (200 + 0.1 * c + 0.2 * r).astype(np.float32)
    h[100, 100] = -9999
    return h


def fixtures(folder):
    for name, heights in (("plateau", plateau()), ("ridge", ridge()), ("cone", cone())):
        os.makedirs(os.path.join(folder, name), exist_ok=True)
        write_hgt(os.path.join(folder, name, "N45E005.hgt"), heights)
    # Two tiles side by side, 500 m west of 6 E and 600 m east of it; a
    # text file among them, which the folder's reading skips.
    mosaic = os.path.join(folder, "mosaic")
    os.makedirs(mosaic, exist_ok=True)
    write_hgt(os.path.join(mosaic, "N45E005.hgt"), np.full((SIDE, SIDE), 500))
    write_hgt(os.path.join(mosaic, "N45E006.hgt"), np.full((SIDE, SIDE), 600))
    with open(os.path.join(mosaic, "LISEZMOI.txt"), "w") as note:
        note.write("deux tuiles\n")
    write_geotiff(os.path.join(folder, "lambert93.tif"), lambert93(), 2154, 850000, 6520000, 25,
                  gdal.GDT_Float32, nodata=-9999)
    # 10000 x 10000 samples of 1 m, all unwritten (sparse, a few KB): more
    # than 2^26 for a region of 8.5 km a side.
    write_geotiff(os.path.join(folder, "large.tif"), None, 2154, 850000, 6520000, 1,
                  gdal.GDT_Float32, nodata=-9999,
                  options=("SPARSE_OK=TRUE", "TILED=YES"), size=(10000, 10000))
    # 40 to 50 N and 0 to 10 E at 0.01 degree: the frame's whole range
    # from 45 N, 5 E.  Heights equal to the sample's column in one, to its
    # row in the other (exact under bilinear interpolation), so that a
    # profile gives back its points' positions in the grid.
    r, c = np.mgrid[0:1001, 0:1001]
    for name, heights in (("wide_columns.tif", c), ("wide_rows.tif", r)):
        write_geotiff(os.path.join(folder, name), heights.astype(np.float32), 4326,
                      -0.005, 50.005, 0.01, gdal.GDT_Float32,
                      options=("COMPRESS=DEFLATE", "PREDICTOR=3"))
    # The plateau's samples as Float32 (its void -32768 the nodata), for a
    # region held as int16 against the same heights held as float.
    gdal.Translate(os.path.join(folder, "plateau_float32.tif"),
                   os.path.join(folder, "plateau", "N45E005.hgt"), outputType=gdal.GDT_Float32)
    # 41 x 41 samples of 3" from 45.5 N, 5.5 E (north-west corner's centre),
    # 100 + row + column m; nodata -9999 at sample (20, 20) and a height of
    # -32768 at sample (10, 10), not the nodata but a void all the same,
    # below any ground: as Int16 and as Float32.
    r, c = np.mgrid[0:41, 0:41]
    h = (100 + r + c).astype(np.int32)
    h[20, 20] = -9999
    h[10, 10] = -32768
    for name, data_type in (("clash_int16.tif", gdal.GDT_Int16),
                            ("clash_float32.tif", gdal.GDT_Float32)):
        write_geotiff(os.path.join(folder, name), h, 4326, 5.5 - 0.5 / 1200, 45.5 + 0.5 / 1200,
                      1 / 1200, data_type, nodata=-9999)
    with open(os.path.join(folder, "not_a_dem.hgt"), "w") as text:
        text.write("ceci n'est pas un modele numerique de terrain\n")
    scaled_fixtures(folder)


SMALL = 41  # samples a side of the small DEMs of 3" from 45.5 N, 5.5 E
FLT_MAX = float(np.finfo(np.float32).max)


def write_small(path, values, data_type, west_column=0, **band):
    # Sample (r, c) stands at latitude 45.5 - r/1200, longitude
    # 5.5 + (west_column + c)/1200.
    write_geotiff(path, values, 4326, 5.5 + (west_column - 0.5) / 1200, 45.5 + 0.5 / 1200,
                  1 / 1200, data_type, **band)


def scaled_fixtures(folder):
    r, c = np.mgrid[0:SMALL, 0:SMALL]
    # Decimetres: 12345 + 10 c + 100 r dm at scale 0.1, that is
    # 1234.5 + c + 10 r m; nodata 65535 at sample (40, 40).
    dm = (12345 + 10 * c + 100 * r).astype(np.int64)
    dm[40, 40] = 65535
    write_small(os.path.join(folder, "decimetres_uint16.tif"), dm, gdal.GDT_UInt16, nodata=65535,
                scale=0.1, unit="m")
    # 2000 x 0.5 - 100 = 900 m everywhere.
    write_small(os.path.join(folder, "offset_int16.tif"), np.full((SMALL, SMALL), 2000),
                gdal.GDT_Int16, scale=0.5, offset=-100, unit="metre")
    # Feet: 1000 + 10 c + 20 r ft, that is 304.8 + 3.048 c + 6.096 r m;
    # nodata -9999 at sample (40, 0).  US survey feet: the same values in
    # Float32, 1000 ft being 1200000/3937 = 304.80061 m.
    feet = 1000 + 10 * c + 20 * r
    feet[40, 0] = -9999
    write_small(os.path.join(folder, "feet_int16.tif"), feet, gdal.GDT_Int16, nodata=-9999,
                unit="ft")
    write_small(os.path.join(folder, "us_feet_float32.tif"), feet.astype(np.float32),
                gdal.GDT_Float32, nodata=-9999, unit="US survey foot")
    write_small(os.path.join(folder, "unknown_unit.tif"), feet, gdal.GDT_Int16, unit="cm")
    # Float32, 500 m, whose nodata is written -3.40282e+38 and whose voids
    # hold -FLT_MAX: samples (20..21, 20..21) and (30, 10).
    lowest = np.full((SMALL, SMALL), 500, dtype=np.float32)
    lowest[20:22, 20:22] = -FLT_MAX
    lowest[30, 10] = -FLT_MAX
    write_small(os.path.join(folder, "lowest_void_float32.tif"), lowest, gdal.GDT_Float32,
                nodata=-3.40282e+38)
    # Float32, 200 m, nodata 100.1; row 0 holds the floats k steps of the
    # float above and below it, k = 0 to 20 (sample (0, 20 + k) and
    # (0, 20 - k)), of which GDAL's statistics take the nearer as nodata.
    near = np.full((SMALL, SMALL), 200, dtype=np.float32)
    up = down = near[0, 20] = np.float32(100.1)
    for k in range(1, 21):
        up = np.nextafter(up, np.float32(np.inf), dtype=np.float32)
        down = np.nextafter(down, np.float32(-np.inf), dtype=np.float32)
        near[0, 20 + k], near[0, 20 - k] = up, down
    write_small(os.path.join(folder, "near_nodata_float32.tif"), near, gdal.GDT_Float32,
                nodata=100.1)
    # Heights at and past the bounds of any ground, without a nodata:
    # 100 + c + r m but -1000 m at (1, 1), -1001 at (1, 3), 9000 at (1, 5),
    # 9001 at (1, 7) and -32768 at (3, 1); as Int16, as Float32 (with
    # +inf at (3, 3), NaN at (3, 5), -inf at (3, 7)), and as Int32 at scale
    # 0.1 and offset 1000 (the value 10 (h - 1000)).
    bounds = (100 + c + r).astype(np.float64)
    for (row, column), h in (((1, 1), -1000), ((1, 3), -1001), ((1, 5), 9000), ((1, 7), 9001),
                             ((3, 1), -32768)):
        bounds[row, column] = h
    write_small(os.path.join(folder, "bounds_int16.tif"), bounds, gdal.GDT_Int16)
    write_small(os.path.join(folder, "bounds_int32.tif"), np.rint(10 * (bounds - 1000)),
                gdal.GDT_Int32, scale=0.1, offset=1000)
    bounds[3, 3], bounds[3, 5], bounds[3, 7] = np.inf, np.nan, -np.inf
    write_small(os.path.join(folder, "bounds_float32.tif"), bounds.astype(np.float32),
                gdal.GDT_Float32)
    # Mosaics of two tiles side by side, the second's column 0 the
    # first's 41: in feet, "ft" and "feet" (a folder, and gdalbuildvrt's
    # VRT of it, which names no unit); "m" and "ft"; and of two scales (a
    # folder, and a VRT written to read both through one).
    tiles = {"feet": (("ft", 1), ("feet", 1)), "units": (("m", 1), ("ft", 1)),
             "scales": (("m", 0.1), ("m", 1))}
    for name, parts in tiles.items():
        os.makedirs(os.path.join(folder, name), exist_ok=True)
        for k, (unit, scale) in enumerate(parts):
            write_small(os.path.join(folder, name, "tuile_%d.tif" % k),
                        np.full((SMALL, SMALL), 1000), gdal.GDT_UInt16, west_column=SMALL * k,
                        scale=scale, unit=unit)
    feet = [os.path.join(folder, "feet", "tuile_%d.tif" % k) for k in range(2)]
    gdal.BuildVRT(os.path.join(folder, "feet.vrt"), feet).FlushCache()
    # Both tiles of two scales through the VRT's one (0.1): as they stand,
    # and rescaled into its by the sources' own ratios (1 and 10), which
    # gives 100 m west and 1000 m east.
    for name, ratios in (("scales.vrt", None), ("rescaled.vrt", (1, 10))):
        with open(os.path.join(folder, name), "w") as vrt:
            vrt.write('<VRTDataset rasterXSize="%d" rasterYSize="%d">\n' % (2 * SMALL, SMALL))
            srs = osr.SpatialReference()
            srs.ImportFromEPSG(4326)
            vrt.write("  <SRS>%s</SRS>\n" % srs.ExportToWkt().replace('"', "&quot;"))
            vrt.write("  <GeoTransform>%.17g, %.17g, 0, %.17g, 0, %.17g</GeoTransform>\n"
                      % (5.5 - 0.5 / 1200, 1 / 1200, 45.5 + 0.5 / 1200, -1 / 1200))
            vrt.write('  <VRTRasterBand dataType="UInt16" band="1">\n    <Scale>0.1</Scale>\n')
            source = "ComplexSource" if ratios else "SimpleSource"
            for k in range(2):
                vrt.write('    <%s>\n      <SourceFilename relativeToVRT="1">scales/tuile_%d.tif'
                          '</SourceFilename>\n      <SourceBand>1</SourceBand>\n'
                          '      <SrcRect xOff="0" yOff="0" xSize="%d" ySize="%d"/>\n'
                          '      <DstRect xOff="%d" yOff="0" xSize="%d" ySize="%d"/>\n'
                          % (source, k, SMALL, SMALL, SMALL * k, SMALL, SMALL))
                if ratios:
                    vrt.write("      <ScaleOffset>0</ScaleOffset>\n      <ScaleRatio>%d</ScaleRatio>\n"
                              % ratios[k])
                vrt.write("    </%s>\n" % source)
            vrt.write("  </VRTRasterBand>\n</VRTDataset>\n")


def relief(path):
    # 400 x 400 samples of 3" (1/3 degree a side) from 45 N, 5 E: two
    # hills (900 and 700 m) on a plain at 250 m rising to the east, and a
    # valley 120 m deep winding north-south between them.
    r, c = np.mgrid[0:400, 0:400].astype(np.float64)
    h = 250 + 0.3 * c
    h += 650 * np.exp(-(((r - 120) / 45) ** 2 + ((c - 110) / 55) ** 2))
    h += 450 * np.exp(-(((r - 280) / 60) ** 2 + ((c - 290) / 40) ** 2))
    valley = 200 + 40 * np.sin(r / 400 * 2 * np.pi)
    h -= 120 * np.exp(-(((c - valley) / 18) ** 2))
    h += 15 * np.sin(r / 13) * np.cos(c / 17)
    write_geotiff(path, np.rint(h).astype(np.int16), 4326, 5 - 0.5 / 1200, 45 + 1 / 3 + 0.5 / 1200,
                  1 / 1200, gdal.GDT_Int16, nodata=-32768,
                  options=("COMPRESS=DEFLATE", "PREDICTOR=2", "ZLEVEL=9"))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--data":
        relief(sys.argv[2])
    elif len(sys.argv) == 2:
        os.makedirs(sys.argv[1], exist_ok=True)
        fixtures(sys.argv[1])
    else:
        sys.exit("usage: make_fixtures.py FOLDER | --data FILE")


if __name__ == "__main__":
    main()
