// SPDX-License-Identifier: MIT
// turf's polygonSmooth over a FeatureCollection, for bench/gis_scale.sh:
//   node bench/turf_smooth.js IN.geojson OUT.geojson PASSES
// The collection is read whole, as turf takes it; each feature is smoothed
// and written as it comes, since the whole result as one JSON string would
// pass the longest string the engine holds. turf (npm's @turf/turf) is
// found through NODE_PATH.
'use strict';
const fs = require('fs');
const turf = require('@turf/turf');
const [input, output, passes] = process.argv.slice(2);
const collection = JSON.parse(fs.readFileSync(input, 'utf8'));
const out = fs.openSync(output, 'w');
const options = { iterations: Number(passes) };
let pieces = [];
fs.writeSync(out, '{"type":"FeatureCollection","features":[\n');
collection.features.forEach((feature, i) => {
  const smoothed = turf.polygonSmooth(feature, options).features[0];
  pieces.push((i > 0 ? ',\n' : '') + JSON.stringify(smoothed));
  if (pieces.length === 10000) {
    fs.writeSync(out, pieces.join(''));
    pieces = [];
  }
});
fs.writeSync(out, pieces.join('') + '\n]}\n');
fs.closeSync(out);
