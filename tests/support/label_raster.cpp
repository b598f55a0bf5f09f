// SPDX-License-Identifier: MIT
// A coverage made from a random label raster, for the coverage tests and
// benchmarks: every 4-connected patch of cells with one label is a polygon,
// its outer boundary its shell and the patches it surrounds its holes (each
// filled by an island), written as WKT, one POLYGON a line, in the order a
// scan of the raster meets them.
//
//   label_raster [--width N] [--height N] [--labels N] [--cell N] [--seed N]
//                [--jitter N] [--scale F] [--blocks]
//
// Cells are --cell units wide (10), y upwards. Two cells of one label that
// meet only at a corner would make a boundary that touches itself; one of
// the other two cells takes their label until none is left. A corner is
// written where the boundary turns or three patches (or two and the
// outside) meet, so that neighbours share every corner. --jitter moves
// every written corner by up to that many units each way (kept below a
// quarter cell, which leaves the polygons valid); --scale writes every
// coordinate times F as a double, shortest form; --blocks writes each ring
// as a block of "x y" lines, blank lines between (one ring a polygon, so
// only without holes: the raster's outside and its patches must not
// surround one another, which --blocks does not check).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

struct TOptions {
    int width = 24, height = 24, labels = 4, cell = 10;
    uint64_t seed = 1;
    int jitter = 0;
    double scale = 0;
    bool blocks = false;
};

int Find(std::vector<int>& parent, int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&] {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "label_raster: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return std::string(argv[++i]);
        };
        if (a == "--width") o.width = std::stoi(value());
        else if (a == "--height") o.height = std::stoi(value());
        else if (a == "--labels") o.labels = std::stoi(value());
        else if (a == "--cell") o.cell = std::stoi(value());
        else if (a == "--seed") o.seed = std::stoull(value());
        else if (a == "--jitter") o.jitter = std::stoi(value());
        else if (a == "--scale") o.scale = std::stod(value());
        else if (a == "--blocks") o.blocks = true;
        else {
            std::fprintf(stderr, "label_raster: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (4 * o.jitter >= o.cell) {
        std::fprintf(stderr, "label_raster: --jitter must stay below a quarter of --cell\n");
        return 2;
    }
    const int W = o.width, H = o.height;
    std::mt19937_64 random(o.seed);
    std::vector<int> label(size_t(W) * H);
    for (int& l : label) l = int(random() % uint64_t(o.labels));
    const auto at = [&](int x, int y) -> int& { return label[size_t(y) * W + x]; };

    // No two cells of a label meeting at a corner only.
    for (bool again = true; again;) {
        again = false;
        for (int y = 0; y + 1 < H; ++y)
            for (int x = 0; x + 1 < W; ++x) {
                int &sw = at(x, y), &se = at(x + 1, y), &nw = at(x, y + 1), &ne = at(x + 1, y + 1);
                if (sw == ne && se != sw && nw != sw) se = sw, again = true;
                if (se == nw && sw != se && ne != se) sw = se, again = true;
            }
    }

    // Patches: cells joined to equal neighbours on their four sides.
    std::vector<int> patch(label.size());
    std::iota(patch.begin(), patch.end(), 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int c = y * W + x;
            if (x + 1 < W && at(x + 1, y) == at(x, y)) patch[Find(patch, c)] = Find(patch, c + 1);
            if (y + 1 < H && at(x, y + 1) == at(x, y)) patch[Find(patch, c)] = Find(patch, c + W);
        }
    for (size_t c = 0; c < patch.size(); ++c) patch[c] = Find(patch, int(c));
    const auto patchAt = [&](int x, int y) { return x < 0 || y < 0 || x >= W || y >= H ? -1 : patch[size_t(y) * W + x]; };

    // The directed edges with their patch on the left, from each grid
    // point: east, north, west, south; the cell on the left of each and
    // the one on its right.
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    const int leftX[4] = {0, -1, -1, 0}, leftY[4] = {0, 0, -1, -1};
    const int rightX[4] = {0, 0, -1, -1}, rightY[4] = {-1, 0, 0, -1};
    const auto left = [&](int x, int y, int d) { return patchAt(x + leftX[d], y + leftY[d]); };
    const auto edge = [&](int x, int y, int d) {
        const int l = left(x, y, d);
        return l >= 0 && l != patchAt(x + rightX[d], y + rightY[d]);
    };
    std::vector<uint8_t> used(size_t(W + 1) * (H + 1) * 4, 0);
    const auto point = [&](int x, int y) { return size_t(y) * (W + 1) + x; };
    // A corner is kept where three patches (the outside one of them) meet.
    const auto junction = [&](int x, int y) {
        int seen[4], n = 0;
        for (const int c : {patchAt(x - 1, y - 1), patchAt(x, y - 1), patchAt(x - 1, y), patchAt(x, y)}) {
            bool known = false;
            for (int k = 0; k < n; ++k) known |= seen[k] == c;
            if (!known) seen[n++] = c;
        }
        return n >= 3;
    };
    const auto shift = [&](int x, int y, int axis) {
        if (o.jitter == 0) return 0;
        uint64_t h = (uint64_t(uint32_t(x)) << 32 | uint32_t(y)) * 0x9E3779B97F4A7C15ULL ^ o.seed * 0xBF58476D1CE4E5B9ULL;
        h ^= h >> 31;
        h *= axis ? 0x94D049BB133111EBULL : 0xD6E8FEB86659FD93ULL;
        h ^= h >> 29;
        return int(h % uint64_t(2 * o.jitter + 1)) - o.jitter;
    };

    // Every ring, traced from the first edge a scan of the cells meets
    // (each cell's bottom, right, top and left side, in that order). A
    // patch's first ring starts at the bottom of its first cell, which no
    // cell of it lies below: that is its shell; the rest are its holes.
    std::vector<int64_t> xs, ys;       // the corners of every ring
    std::vector<size_t> ringEnd;       // ring r ends before ringEnd[r]
    std::vector<std::vector<uint32_t>> patchRings(patch.size());
    std::vector<int> order;            // the patches in the order met
    const auto trace = [&](int x0, int y0, int d0) {
        const size_t first = xs.size();
        int x = x0, y = y0, d = d0;
        do {
            used[point(x, y) * 4 + d] = 1;
            const int nx = x + dx[d], ny = y + dy[d];
            // The patch's next edge: with no cells meeting at a corner
            // only, just one of the three leaves here with it on the left.
            const int p = left(x, y, d);
            int next = -1;
            for (const int turn : {1, 0, 3})
                if (edge(nx, ny, (d + turn) % 4) && left(nx, ny, (d + turn) % 4) == p) next = (d + turn) % 4;
            if (next != d || junction(nx, ny)) {
                xs.push_back(int64_t(nx) * o.cell + shift(nx, ny, 0));
                ys.push_back(int64_t(ny) * o.cell + shift(nx, ny, 1));
            }
            x = nx, y = ny, d = next;
        } while (x != x0 || y != y0 || d != d0);
        // Start where the trace did, at its first edge's start.
        std::rotate(xs.begin() + long(first), xs.end() - 1, xs.end());
        std::rotate(ys.begin() + long(first), ys.end() - 1, ys.end());
        ringEnd.push_back(xs.size());
    };
    const int sideX[4] = {0, 1, 1, 0}, sideY[4] = {0, 0, 1, 1};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int p = patchAt(x, y);
            if (patchRings[size_t(p)].empty()) order.push_back(p);
            for (int d = 0; d < 4; ++d) {
                const int px = x + sideX[d], py = y + sideY[d];
                if (used[point(px, py) * 4 + d] || !edge(px, py, d)) continue;
                patchRings[size_t(p)].push_back(uint32_t(ringEnd.size()));
                trace(px, py, d);
            }
        }

    std::string out;
    char number[32];
    const auto coordinate = [&](int64_t v) {
        if (o.scale != 0) {
            const auto r = std::to_chars(number, number + sizeof number, double(v) * o.scale);
            out.append(number, r.ptr);
        } else {
            out += std::to_string(v);
        }
    };
    for (const int p : order) {
        const auto& own = patchRings[size_t(p)];
        if (o.blocks) {
            const size_t r = own[0], from = r ? ringEnd[r - 1] : 0;
            for (size_t k = from; k < ringEnd[r]; ++k) {
                coordinate(xs[k]);
                out += ' ';
                coordinate(ys[k]);
                out += '\n';
            }
            out += '\n';
        } else {
            out += "POLYGON(";
            for (size_t i = 0; i < own.size(); ++i) {
                const size_t r = own[i], from = r ? ringEnd[r - 1] : 0, n = ringEnd[r] - from;
                out += i ? ",(" : "(";
                for (size_t k = 0; k <= n; ++k) {
                    if (k) out += ',';
                    coordinate(xs[from + k % n]);
                    out += ' ';
                    coordinate(ys[from + k % n]);
                }
                out += ')';
            }
            out += ")\n";
        }
        if (out.size() > (1 << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
