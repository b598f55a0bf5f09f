// SPDX-License-Identifier: MIT
// turf's polygonSmooth over a FeatureCollection, for bench/gis_scale.sh:
//   node bench/turf_smooth.js IN.geojson OUT.geojson PASSES
// turf (npm's @turf/turf) is found through NODE_PATH.
'use strict';
const fs = require('fs');
const turf = require('@turf/turf');
const [input, output, passes] = process.argv.slice(2);
const collection = JSON.parse(fs.readFileSync(input, 'utf8'));
const smoothed = turf.polygonSmooth(collection, { iterations: Number(passes) });
fs.writeFileSync(output, JSON.stringify(smoothed));
