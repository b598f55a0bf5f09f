#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# lumask-smooth --arithmetic double against PostGIS's ST_ChaikinSmoothing,
# every coordinate bit for bit: random polygons (with holes), multipolygons,
# lines, multilines, collections (nested, with points and empty members),
# in XY, XYZ, XYM and XYZM, at passes 1 to 7 (past 5, PostGIS applied
# again). PostGIS's results come as WKB, so no decimal text stands between
# the two; the command's come as its WKT, whose numbers are shortest
# round-trip text.
#
# XYM is the one place that differs: PostGIS sets the m of every new point
# of an XYM geometry to 0 (its XYZM geometries get their m smoothed), which
# loses the measures; the command smooths them as in XYZM, and is compared
# with PostGIS's XYZM result for the geometry with z = 0, its z dropped.
#
# The server is a throwaway cluster in a temporary directory, on a unix
# socket there and no TCP, run as the postgres user when the test runs as
# root; it is stopped and removed at the end. Without PostgreSQL and
# PostGIS the test is skipped (exit 77), saying why.
#
# Usage: postgis_test.py LUMASK_SMOOTH
import glob
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

SKIP = 77


def skip(why):
    print(f'SKIP: {why}')
    sys.exit(SKIP)


class Cluster:
    """A PostgreSQL server of the test's own, with PostGIS created."""

    def __init__(self):
        bins = sorted(glob.glob('/usr/lib/postgresql/*/bin/initdb'),
                      key=lambda p: int(p.split('/')[4]))
        if not bins:
            skip('no PostgreSQL server (Debian: postgresql)')
        self.bin = os.path.dirname(bins[-1])
        version = self.bin.split('/')[4]
        if not glob.glob(f'/usr/share/postgresql/{version}/extension/postgis.control'):
            skip(f'no PostGIS for PostgreSQL {version} (Debian: postgresql-{version}-postgis-3)')
        self.dir = tempfile.mkdtemp(prefix='lumask-postgis-')
        self.root = os.geteuid() == 0
        if self.root:
            shutil.chown(self.dir, 'postgres', 'postgres')
        self.data = os.path.join(self.dir, 'data')
        self.up = False

    def run(self, *args, **kwargs):
        command = list(args)
        if self.root:
            command = ['runuser', '-u', 'postgres', '--'] + command
        return subprocess.run(command, check=True, **kwargs)

    def __enter__(self):
        try:
            self.run(f'{self.bin}/initdb', '-D', self.data, '-A', 'trust', '-U', 'postgres',
                     '--no-sync', stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            self.run(f'{self.bin}/pg_ctl', '-D', self.data, '-w', '-l', os.path.join(self.dir, 'log'),
                     '-o', f"-k {self.dir} -c listen_addresses='' -c fsync=off",
                     'start', stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        except subprocess.CalledProcessError as e:
            self.__exit__(None, None, None)
            skip(f'the server does not start: {e.stderr.decode(errors="replace").strip()}')
        self.up = True
        self.sql('create extension postgis')
        return self

    def __exit__(self, *exc):
        if self.up:
            self.run(f'{self.bin}/pg_ctl', '-D', self.data, '-m', 'immediate', 'stop',
                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)

    def sql(self, text, stdin=''):
        run = subprocess.run([f'{self.bin}/psql', '-h', self.dir, '-U', 'postgres', '-d', 'postgres',
                              '-X', '-q', '-At', '-v', 'ON_ERROR_STOP=1', '-c', text],
                             input=stdin, capture_output=True, text=True)
        if run.returncode != 0:
            raise RuntimeError(f'psql: {text[:80]}: {run.stderr.strip()}')
        return run.stdout


# Geometries as (type, has_z, has_m, body): a point a tuple of floats, a
# line or ring a list of points, and so on up; a collection's body a list
# of geometries; None an empty one.
def coordinate(rng, scale):
    if rng.random() < 0.02:
        return rng.choice([0.0, -0.0])
    return rng.uniform(-1, 1) * scale


def make_point(rng, dims, scale, centre=None):
    c = centre or [0.0] * dims
    return tuple(c[k] + coordinate(rng, scale) for k in range(dims))


def make_ring(rng, dims, scale, centre, radius):
    n = rng.randint(3, 9)
    start = rng.uniform(0, 2 * math.pi)
    pts = []
    for k in range(n):
        a = start + 2 * math.pi * k / n
        r = radius * rng.uniform(0.5, 1)
        pts.append((centre[0] + r * math.cos(a), centre[1] + r * math.sin(a)) +
                   tuple(coordinate(rng, scale) for _ in range(dims - 2)))
    return pts + [pts[0][:2] + tuple(coordinate(rng, scale) if rng.random() < 0.2 else pts[0][k]
                                     for k in range(2, dims))]


def make_line(rng, dims, scale):
    return [make_point(rng, dims, scale) for _ in range(rng.randint(2, 9))]


def make_polygon(rng, dims, scale):
    centre = [coordinate(rng, scale), coordinate(rng, scale)]
    rings = [make_ring(rng, dims, scale, centre, scale)]
    for _ in range(rng.choice([0, 0, 1, 2])):
        rings.append(make_ring(rng, dims, scale, centre, scale / 4))
    return rings


def make_geometry(rng, dims, scale, depth=0):
    kind = rng.choice(['POLYGON', 'POLYGON', 'MULTIPOLYGON', 'LINESTRING', 'LINESTRING',
                       'MULTILINESTRING', 'POINT', 'MULTIPOINT'] + (['GEOMETRYCOLLECTION'] * 2 if depth < 2 else []))
    if rng.random() < 0.03:
        return (kind, None)
    if kind == 'POLYGON':
        return (kind, make_polygon(rng, dims, scale))
    if kind == 'MULTIPOLYGON':
        return (kind, [make_polygon(rng, dims, scale) for _ in range(rng.randint(1, 3))])
    if kind == 'LINESTRING':
        return (kind, make_line(rng, dims, scale))
    if kind == 'MULTILINESTRING':
        return (kind, [make_line(rng, dims, scale) for _ in range(rng.randint(1, 3))])
    if kind == 'POINT':
        return (kind, make_point(rng, dims, scale))
    if kind == 'MULTIPOINT':
        return (kind, [make_point(rng, dims, scale) for _ in range(rng.randint(1, 4))])
    return (kind, [make_geometry(rng, dims, scale, depth + 1) for _ in range(rng.randint(1, 4))])


def wkt_body(kind, body, suffix):
    if body is None:
        return 'EMPTY'
    point = lambda p: ' '.join(repr(v) for v in p)
    path = lambda ps: '(' + ','.join(point(p) for p in ps) + ')'
    if kind == 'POINT':
        return '(' + point(body) + ')'
    if kind in ('LINESTRING', 'MULTIPOINT'):
        return path(body)
    if kind in ('POLYGON', 'MULTILINESTRING'):
        return '(' + ','.join(path(r) for r in body) + ')'
    if kind == 'MULTIPOLYGON':
        return '(' + ','.join('(' + ','.join(path(r) for r in poly) + ')' for poly in body) + ')'
    return '(' + ','.join(wkt(g, suffix) for g in body) + ')'


def wkt(geometry, suffix):
    kind, body = geometry
    return f'{kind}{suffix} {wkt_body(kind, body, suffix)}'


# PostGIS's ISO WKB: (type name, flags, body) with the coordinates as floats.
KINDS = {1: 'POINT', 2: 'LINESTRING', 3: 'POLYGON', 4: 'MULTIPOINT', 5: 'MULTILINESTRING',
         6: 'MULTIPOLYGON', 7: 'GEOMETRYCOLLECTION'}


def read_wkb(data, at=0):
    order = '<' if data[at] == 1 else '>'
    (code,) = struct.unpack_from(order + 'I', data, at + 1)
    at += 5
    kind, flag = KINDS[code % 1000], code // 1000
    dims = 2 + (flag in (1, 2)) + 2 * (flag == 3)

    def points(n):
        nonlocal at
        out = [struct.unpack_from(order + 'd' * dims, data, at + 8 * dims * i) for i in range(n)]
        at += 8 * dims * n
        return out

    def count():
        nonlocal at
        (n,) = struct.unpack_from(order + 'I', data, at)
        at += 4
        return n

    if kind == 'POINT':
        (p,) = points(1)
        body = None if all(math.isnan(v) for v in p) else p
    elif kind == 'LINESTRING':
        body = points(count())
    elif kind == 'POLYGON':
        body = [points(count()) for _ in range(count())]
    else:
        body = []
        for _ in range(count()):
            member, at = read_wkb(data, at)
            body.append(member[1] if kind != 'GEOMETRYCOLLECTION' else member)
    if body == [] and kind != 'POINT':
        body = None
    return (kind, body), at


# The command's WKT, read into the same shape.
TOKEN = re.compile(r'\s*(\(|\)|,|[A-Za-z]+|[-+0-9.eE]+)')


def read_wkt(text):
    tokens = TOKEN.findall(text)
    pos = 0

    def take():
        nonlocal pos
        pos += 1
        return tokens[pos - 1]

    def peek():
        return tokens[pos] if pos < len(tokens) else ''

    def point():
        values = []
        while peek() not in (',', ')'):
            values.append(float(take()))
        return tuple(values)

    def listof(item):
        if peek().upper() == 'EMPTY':
            take()
            return None
        assert take() == '('
        out = [item()]
        while peek() == ',':
            take()
            out.append(item())
        assert take() == ')'
        return out

    def geometry():
        kind = take().upper()
        while peek().upper() in ('Z', 'M', 'ZM'):
            take()
        kind = re.sub('(ZM|Z|M)$', '', kind) if kind not in KINDS.values() else kind
        if kind == 'POINT':
            body = listof(point)
            return (kind, body and body[0])
        if kind == 'LINESTRING':
            return (kind, listof(point))
        if kind == 'MULTIPOINT':
            def member():
                if peek() == '(':
                    take()
                    p = point()
                    take()
                    return p
                return point()
            return (kind, listof(member))
        if kind in ('POLYGON', 'MULTILINESTRING'):
            return (kind, listof(lambda: listof(point)))
        if kind == 'MULTIPOLYGON':
            return (kind, listof(lambda: listof(lambda: listof(point))))
        return (kind, listof(geometry))

    g = geometry()
    assert pos == len(tokens), text
    return g


def differences(got, expected, where='', out=None):
    """Where two read geometries differ, to the bit of every coordinate."""
    out = [] if out is None else out
    if isinstance(expected, tuple) and expected and isinstance(expected[0], float):
        if not isinstance(got, tuple) or len(got) != len(expected) or \
           [struct.pack('<d', v) for v in got] != [struct.pack('<d', v) for v in expected]:
            out.append(f'{where}: {got!r} where PostGIS has {expected!r}')
        return out
    if isinstance(expected, (list, tuple)):
        if not isinstance(got, (list, tuple)) or len(got) != len(expected):
            out.append(f'{where}: {str(got)[:200]} where PostGIS has {str(expected)[:200]}')
            return out
        for i, (g, e) in enumerate(zip(got, expected)):
            differences(g, e, f'{where}[{i}]', out)
        return out
    if got != expected:
        out.append(f'{where}: {got!r} where PostGIS has {expected!r}')
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__ or 'usage: postgis_test.py LUMASK_SMOOTH', file=sys.stderr)
        return 2
    command = sys.argv[1]
    rng = random.Random(2027)
    geometries = []
    for i in range(400):
        dims, suffix = [(2, ''), (2, ''), (3, ' Z'), (3, ' M'), (4, ' ZM')][i % 5]
        scale = [180.0, 1e6, 1e-6, 1e150, 1.0][i // 5 % 5]
        geometries.append(wkt(make_geometry(rng, dims, scale), suffix))
    failures = 0
    with Cluster() as db, tempfile.TemporaryDirectory() as scratch:
        db.sql('create table g (id int primary key, geom geometry)')
        db.sql('copy g from stdin', ''.join(f'{i}\t{w}\n' for i, w in enumerate(geometries)))
        source = os.path.join(scratch, 'in.wkt')
        with open(source, 'w') as f:
            f.write(''.join(w + '\n' for w in geometries))
        for passes in range(1, 8):
            inner = min(passes, 5)
            smooth = f'ST_ChaikinSmoothing({{}}, {inner})'
            if passes > 5:
                smooth = f'ST_ChaikinSmoothing({smooth}, {passes - 5})'
            # XYM against XYZM with z = 0, its z dropped (see the top).
            expected = db.sql(
                'copy (select encode(ST_AsBinary(case when ST_Zmflag(geom) = 1 '
                f'then ST_Force3DM({smooth.format("ST_Force4D(geom)")}) else {smooth.format("geom")} end), '
                "'hex') from g order by id) to stdout").split('\n')[:-1]
            run = subprocess.run([command, '--format', 'wkt', '--arithmetic', 'double', '-p', str(passes),
                                  source], capture_output=True, text=True)
            if run.returncode != 0:
                print(f'passes {passes}: exit {run.returncode}: {run.stderr.strip()}')
                failures += 1
                continue
            got = run.stdout.split('\n')[:-1]
            if len(got) != len(expected):
                print(f'passes {passes}: {len(got)} lines where PostGIS gives {len(expected)}')
                failures += 1
                continue
            bad = 0
            for i, (mine, theirs) in enumerate(zip(got, expected)):
                found = differences(read_wkt(mine), read_wkb(bytes.fromhex(theirs))[0])
                if found:
                    bad += 1
                    if bad <= 3:
                        print(f'passes {passes}, geometry {i + 1}: {geometries[i][:120]}')
                        for line in found[:3]:
                            print(f'  {line}')
            if bad:
                print(f'passes {passes}: {bad} of {len(got)} geometries differ from PostGIS')
                failures += 1
            else:
                print(f'passes {passes}: {len(got)} geometries bit for bit as PostGIS has them')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
