// SPDX-License-Identifier: MIT
// GeoJSON (RFC 7946) for the smoothing: a document's features read with
// their geometries and the places in their text where coordinates and
// bounding boxes stand, and each feature's text written back with only
// those places rewritten, every other byte as it came.
//
// Plain C++ on the core and simdjson's On-Demand parser; no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "realgeometry.h"

namespace lumask {

// A place in a feature's text to rewrite: a geometry's "coordinates" value
// (that of node Node, written from the smoothed geometry) or a "bbox" value
// (recomputed over paths [PathBegin, PathEnd), Old its numbers as read).
struct TJsonSlot {
    size_t Begin = 0, End = 0;  // offsets in the feature's text
    bool Bbox = false;
    int32_t Node = 0;
    int32_t PathBegin = 0, PathEnd = 0;
    std::vector<double> Old;
};

// One feature of a document, or a geometry standing alone: its text's
// place in the document, its geometry (none for a "geometry": null) and
// its slots in text order; a bad one has its fault, FaultAt an offset in
// the document.
struct TJsonFeature {
    size_t Begin = 0, End = 0;
    bool Null = false;
    TRealGeometry Geometry;
    std::vector<TJsonSlot> Slots;
    bool Bad = false;
    size_t FaultAt = 0;
    std::string Fault;

    void Clear();
};

// The bytes simdjson may read past a document's end: a text handed to
// TGeoJsonReader has this many readable bytes after it.
size_t JsonPadding();

// What a document is around its features: a FeatureCollection's text
// before its first feature ends at HeadEnd (after the "[" where it has
// none) and the text after its last starts at TailBegin; its own "bbox",
// where it has one, is over every feature. A feature or a geometry alone
// has its own place there.
struct TJsonDocument {
    bool Collection = false;
    size_t HeadEnd = 0, TailBegin = 0;
    bool HasBbox = false;
    TJsonSlot Bbox;  // offsets in the document
};

class TGeoJsonReader {
public:
    TGeoJsonReader();
    ~TGeoJsonReader();

    // Reads the document `text` (JsonPadding() readable bytes after it): a
    // FeatureCollection hands each feature of its "features" to `feature`
    // in order, a Feature or a geometry hands itself. Returns false with a
    // fault of the document itself (not JSON, not GeoJSON at its top, a
    // "features" that is not an array), its place an offset in the text;
    // a bad feature is handed over with its fault (its Begin and End both
    // at its start), and reading goes on at the next.
    bool Read(std::string_view text, const std::function<void(TJsonFeature&)>& feature, TJsonDocument& document,
              size_t& faultAt, std::string& fault);

private:
    struct TParser;
    std::unique_ptr<TParser> m_parser;
    TJsonFeature m_feature;
};

// Where the separator before the feature that begins at `begin` in a
// FeatureCollection's text begins: its comma, which may have blanks after it.
size_t SeparatorBegin(std::string_view text, size_t begin);

// A feature's text (`text`, its Begin to End in the document) with each of
// its slots rewritten from `smoothed` (the smoothing of f.Geometry): its
// coordinates as compact JSON arrays of shortest numbers, and a bbox that
// the smoothing changed recomputed with as many numbers as it had (one
// that was not 4 or 6 numbers, or over no points, stays as it came).
void WriteJsonFeature(std::string_view text, std::span<const TJsonSlot> slots, const TRealGeometry& smoothed,
                      TBytes& out);

}  // namespace lumask
