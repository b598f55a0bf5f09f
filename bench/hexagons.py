#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes N hexagons on the grid for lumask-smooth's data-scale benchmark:
#   hexagons.py N blocks      corner lines, a blank line after each polygon
#   hexagons.py N wkt         one POLYGON a line, closed by its first point
#   hexagons.py N files DIR   one file of corner lines a polygon, in DIR
# Every hexagon has the same shape, so that every one makes the same number
# of points; their centres lie on a lattice 1000 wide.
import os
import sys


def hexagon(i):
    cx, cy = (i % 1000) * 60, (i // 1000) * 60
    return [(cx - 20, cy), (cx - 10, cy - 20), (cx + 10, cy - 20),
            (cx + 20, cy), (cx + 10, cy + 20), (cx - 10, cy + 20)]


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
