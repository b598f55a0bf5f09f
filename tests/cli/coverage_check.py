#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# Checks a smoothed coverage against its input with GEOS (Debian's
# python3-shapely), an engine of its own:
#   - as many geometries out as in, each valid;
#   - no two overlapping: the interiors of no two meet (integer
#     coordinates), or no intersection larger than 1e-9 of the smaller's
#     area (--doubles);
#   - the union with no hole the input's union did not have;
#   - every two neighbours of the input (boundaries sharing a piece of
#     positive length) still neighbours, sharing exactly the same points:
#     the corners of each that lie on the other's boundary are the same.
# Prints one line of counts; exits 1 when a check fails, unless --report,
# which only counts (for the per-polygon runs that the coverage mode is
# measured against).
#
#   coverage_check.py [--doubles] [--report] INPUT.wkt OUTPUT.wkt
import sys
import warnings

warnings.filterwarnings("ignore", message="STRtree will be changed")

from shapely import wkt
from shapely.geometry import MultiPoint, Point
from shapely.ops import unary_union
from shapely.strtree import STRtree
from shapely.validation import explain_validity, make_valid


def read(path):
    with open(path) as f:
        return [wkt.loads(line) for line in f if line.strip() and line.strip() != "WKT"]


def holes(geometry):
    parts = getattr(geometry, "geoms", [geometry])
    return sum(len(p.interiors) for p in parts)


def rings(geometry):
    for p in getattr(geometry, "geoms", [geometry]):
        yield p.exterior
        yield from p.interiors


def corners(geometry):
    return {c for ring in rings(geometry) for c in ring.coords}


def pairs(geometries):
    """The pairs whose boxes meet, each once."""
    tree = STRtree(geometries)
    index = {id(g): i for i, g in enumerate(geometries)}
    for i, g in enumerate(geometries):
        for other in tree.query(g):
            j = index[id(other)]
            if j > i:
                yield i, j


def neighbours(geometries):
    for i, j in pairs(geometries):
        shared = geometries[i].boundary.intersection(geometries[j].boundary)
        if shared.length > 0:
            yield i, j


def main(argv):
    doubles = "--doubles" in argv
    report = "--report" in argv
    paths = [a for a in argv if not a.startswith("--")]
    before, after = read(paths[0]), read(paths[1])
    faults = []
    if len(before) != len(after):
        faults.append(f"{len(before)} geometries in, {len(after)} out")
        after = after[: len(before)]
    invalid = [i for i, g in enumerate(after) if not g.is_valid]
    overlaps = []
    for i, j in pairs(after):
        a, b = after[i], after[j]
        if doubles:
            if a.intersection(b).area > 1e-9 * min(a.area, b.area):
                overlaps.append((i, j))
        elif a.relate_pattern(b, "2********"):
            overlaps.append((i, j))
    # An invalid geometry (a per-polygon run's, say) is unioned as GEOS mends it.
    gaps = holes(unary_union([make_valid(g) for g in after])) - holes(unary_union(before))
    apart, unequal = [], []
    for i, j in neighbours(before):
        a, b = after[i], after[j]
        if a.boundary.intersection(b.boundary).length == 0:
            apart.append((i, j))
            continue
        on_b = {c for c in corners(a) if b.boundary.intersects(Point(c))}
        on_a = {c for c in corners(b) if a.boundary.intersects(Point(c))}
        if on_a != on_b:
            unequal.append((i, j))
    print(
        f"{len(after)} polygons: {len(invalid)} invalid, {len(overlaps)} overlapping pairs, "
        f"{gaps} new gaps, {len(apart)} neighbours apart, {len(unequal)} sharing unequal points"
    )
    if invalid:
        faults.append(f"invalid: polygon {invalid[0] + 1}: {explain_validity(after[invalid[0]])}")
    if overlaps:
        faults.append(f"overlapping: polygons {overlaps[0][0] + 1} and {overlaps[0][1] + 1}")
    if gaps > 0:
        faults.append(f"{gaps} new holes in the union")
    if apart:
        faults.append(f"neighbours apart: polygons {apart[0][0] + 1} and {apart[0][1] + 1}")
    if unequal:
        faults.append(f"unequal shared points: polygons {unequal[0][0] + 1} and {unequal[0][1] + 1}")
    if faults and not report:
        for f in faults:
            print("FAIL: " + f, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
