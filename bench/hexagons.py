#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes N hexagons on the grid for lumask-smooth's data-scale benchmark:
#   hexagons.py N blocks      corner lines, a blank line after each polygon
#   hexagons.py N wkt         one POLYGON a line, closed by its first point
#   hexagons.py N files DIR   one file of corner lines a polygon, in DIR
# Every hexagon has the same shape, so that every one makes the same number
# of points; their centres lie on a lattice 1000 wide. With longitude and
# latitude (degrees, 7 decimals, as GIS data holds them; a lattice of
# 0.01 degrees from 13 E 52 N, hexagons 0.008 wide):
#   hexagons.py N lonlat-wkt         one POLYGON a line
#   hexagons.py N lonlat-geojsonseq  one Feature a line, as GDAL's GeoJSONSeq
#                                    driver writes them, its id a property
#   hexagons.py N lonlat-geojson     one FeatureCollection of them
#   hexagons.py N lonlat-csv         WKT,id,name rows, as GDAL's CSV driver
#                                    writes them with GEOMETRY=AS_WKT
import os
import sys


def hexagon(i):
    cx, cy = (i % 1000) * 60, (i // 1000) * 60
    return [(cx - 20, cy), (cx - 10, cy - 20), (cx + 10, cy - 20),
            (cx + 20, cy), (cx + 10, cy + 20), (cx - 10, cy + 20)]


def lonlat_hexagon(i):
    cx, cy = 13 + (i % 1000) * 0.01, 52 + (i // 1000) * 0.01
    return [(round(cx + dx * 0.0002, 7), round(cy + dy * 0.0002, 7)) for dx, dy in hexagon(0)]


def lonlat_record(i, form):
    h = lonlat_hexagon(i)
    h.append(h[0])
    if form == 'lonlat-wkt':
        return 'POLYGON((' + ','.join(f'{x:.7f} {y:.7f}' for x, y in h) + '))\n'
    if form == 'lonlat-csv':
        return '"POLYGON ((' + ','.join(f'{x:.7f} {y:.7f}' for x, y in h) + f'))",{i},hex {i}\n'
    ring = ', '.join(f'[ {x:.7f}, {y:.7f} ]' for x, y in h)
    return ('{ "type": "Feature", "properties": { "id": %d }, "geometry": '
            '{ "type": "Polygon", "coordinates": [ [ %s ] ] } }' % (i, ring))


def corner_lines(h):
    return ''.join(f'{x} {y}\n' for x, y in h)


def main():
    n, form = int(sys.argv[1]), sys.argv[2]
    if form == 'files':
        directory = sys.argv[3]
        os.makedirs(directory, exist_ok=True)
        for i in range(n):
            with open(os.path.join(directory, f'{i:07d}.txt'), 'w') as f:
                f.write(corner_lines(hexagon(i)))
        return
    out, pieces = sys.stdout, []
    if form.startswith('lonlat'):
        if form == 'lonlat-geojson':
            out.write('{"type": "FeatureCollection", "features": [\n')
        elif form == 'lonlat-csv':
            out.write('WKT,id,name\n')
        for i in range(n):
            r = lonlat_record(i, form)
            if form == 'lonlat-geojsonseq':
                r += '\n'
            elif form == 'lonlat-geojson':
                r += ',\n' if i + 1 < n else '\n'
            pieces.append(r)
            if len(pieces) == 10000:
                out.write(''.join(pieces))
                pieces = []
        out.write(''.join(pieces))
        if form == 'lonlat-geojson':
            out.write(']}\n')
        return
    for i in range(n):
        h = hexagon(i)
        if form == 'wkt':
            pieces.append('POLYGON((' + ','.join(f'{x} {y}' for x, y in h + h[:1]) + '))\n')
        else:
            pieces.append(corner_lines(h) + '\n')
        if len(pieces) == 10000:
            out.write(''.join(pieces))
            pieces = []
    out.write(''.join(pieces))


if __name__ == '__main__':
    main()
