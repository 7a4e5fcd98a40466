#!/usr/bin/env node
// usa.js - builds pictures/usa.grs, the map of the United States.
//
// Source: the us-atlas package (npm, version 3), file states-albers-10m.json,
// TopoJSON made from the U.S. Census Bureau's cartographic boundary files
// (2017 edition), which are in the public domain. The file is already
// projected (conic equal-area Albers, lower 48 with Alaska and Hawaii insets,
// 975 x 610 units, y growing downwards). topojson-client decodes it.
//
// What this script does:
//   1. takes the mesh of all state borders, so a border shared by two states
//      is drawn once;
//   2. drops tiny islands and simplifies every line (Douglas-Peucker);
//   3. moves the Alaska and Hawaii insets from beside Texas to below the
//      lower 48, which suits our tall 3:4 extent better;
//   4. scales the whole map into the extent (x 1..7, y 1..9) with y flipped,
//      and splits any line longer than 1000 points into consecutive pieces
//      that share their join point.
//
// Run it from this folder:
//   npm install
//   node usa.js ../../pictures/usa.grs
// then check the result with build.sh, or: ../../build/dev/cli/grs check --strict
// ../../pictures/usa.grs && python3 house_rules.py ../../pictures/usa.grs

'use strict';

const fs = require('fs');
const topojson = require('topojson-client');
const topo = require('us-atlas/states-albers-10m.json');

// World extent of the picture: left, top, right, bottom (width 6, height 8).
const LEFT = 1, TOP = 9, RIGHT = 7, BOTTOM = 1;
const MARGIN = 0.24;          // world units kept free along the left/right edges
const TOLERANCE = 0.85;       // Douglas-Peucker tolerance in source units
const MIN_ISLAND = 5;         // closed rings smaller than this (source units) go
const MAX_POINTS = 1000;      // per polyline

const ALASKA = '02', HAWAII = '15';

// ---- geometry helpers -------------------------------------------------------

function bboxOf(lines) {
  const b = [Infinity, Infinity, -Infinity, -Infinity];
  for (const line of lines) {
    for (const [x, y] of line) {
      if (x < b[0]) b[0] = x;
      if (y < b[1]) b[1] = y;
      if (x > b[2]) b[2] = x;
      if (y > b[3]) b[3] = y;
    }
  }
  return b;
}

function segDist(p, a, b) {
  const dx = b[0] - a[0], dy = b[1] - a[1];
  const len2 = dx * dx + dy * dy;
  let t = len2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0;
  t = Math.max(0, Math.min(1, t));
  const x = a[0] + t * dx - p[0], y = a[1] + t * dy - p[1];
  return Math.sqrt(x * x + y * y);
}

// Douglas-Peucker; keeps both end points. A closed ring is first split at the
// point farthest from its start so both halves have a real chord.
function simplify(line, tol) {
  if (line.length <= 2) return line.slice();
  const first = line[0], last = line[line.length - 1];
  if (first[0] === last[0] && first[1] === last[1]) {
    let far = 1, best = -1;
    for (let i = 1; i < line.length - 1; i++) {
      const d = Math.hypot(line[i][0] - first[0], line[i][1] - first[1]);
      if (d > best) { best = d; far = i; }
    }
    const a = simplify(line.slice(0, far + 1), tol);
    const b = simplify(line.slice(far), tol);
    return a.concat(b.slice(1));
  }
  const keep = new Uint8Array(line.length);
  keep[0] = keep[line.length - 1] = 1;
  const stack = [[0, line.length - 1]];
  while (stack.length) {
    const [i, j] = stack.pop();
    let far = -1, best = tol;
    for (let k = i + 1; k < j; k++) {
      const d = segDist(line[k], line[i], line[j]);
      if (d > best) { best = d; far = k; }
    }
    if (far >= 0) {
      keep[far] = 1;
      stack.push([i, far], [far, j]);
    }
  }
  return line.filter((_, k) => keep[k]);
}

function isClosed(line) {
  const a = line[0], b = line[line.length - 1];
  return a[0] === b[0] && a[1] === b[1];
}

// ---- build ------------------------------------------------------------------

const states = topo.objects.states;
const inGroup = (id) => (g) => g.id === id;
const notInsets = (g) => g.id !== ALASKA && g.id !== HAWAII;

// The mesh of one group of states: every arc once. The filter keeps arcs
// that touch at least one state of the group.
function meshOf(test) {
  return topojson.mesh(topo, states, (a, b) => test(a) || test(b)).coordinates;
}

const groups = {
  lower48: meshOf(notInsets),
  alaska: meshOf(inGroup(ALASKA)),
  hawaii: meshOf(inGroup(HAWAII)),
};

for (const name of Object.keys(groups)) {
  groups[name] = groups[name]
    .filter((line) => {
      if (!isClosed(line)) return true;
      const b = bboxOf([line]);
      return Math.max(b[2] - b[0], b[3] - b[1]) >= MIN_ISLAND;
    })
    .map((line) => simplify(line, TOLERANCE))
    .filter((line) => line.length >= 2);
}

// Lay the insets out below the lower 48 (source units, y down).
const main = bboxOf(groups.lower48);
const ak = bboxOf(groups.alaska);
const hi = bboxOf(groups.hawaii);
const GAP = 30;
const insetTop = main[3] + GAP;
const akShift = [main[0] + 40 - ak[0], insetTop - ak[1]];
const hiShift = [main[0] + 40 + (ak[2] - ak[0]) + 60 - hi[0],
                 insetTop + 40 - hi[1]];
const move = (lines, [dx, dy]) => lines.map((l) => l.map(([x, y]) => [x + dx, y + dy]));
const all = groups.lower48
  .concat(move(groups.alaska, akShift))
  .concat(move(groups.hawaii, hiShift));

// Scale into the world extent, centred, y flipped.
const src = bboxOf(all);
const width = RIGHT - LEFT - 2 * MARGIN;
const scale = width / (src[2] - src[0]);
const height = (src[3] - src[1]) * scale;
const x0 = LEFT + MARGIN;
const yTop = (TOP + BOTTOM) / 2 + height / 2;
const round4 = (v) => Math.round(v * 10000) / 10000;
const toWorld = ([x, y]) => [round4(x0 + (x - src[0]) * scale),
                             round4(yTop - (y - src[1]) * scale)];

const polylines = [];
for (const line of all) {
  const pts = line.map(toWorld).filter((p, k, arr) =>
    k === 0 || p[0] !== arr[k - 1][0] || p[1] !== arr[k - 1][1]);
  if (pts.length < 2) continue;
  for (let s = 0; s < pts.length - 1; s += MAX_POINTS - 1) {
    polylines.push(pts.slice(s, s + MAX_POINTS));
  }
}

// ---- write ------------------------------------------------------------------

const total = polylines.reduce((n, p) => n + p.length, 0);
const fmt = (v) => String(v);
const out = [];
out.push('The United States: state outlines, Alaska and Hawaii as insets below');
out.push('Converted for Vantrel by tools/pictures/usa.js from the us-atlas package');
out.push('(states-albers-10m.json), made from U.S. Census Bureau cartographic');
out.push('boundary files, 2017 edition, public domain. Albers projection,');
out.push('state borders drawn once, simplified (Douglas-Peucker).');
out.push(`${polylines.length} polylines, ${total} points.`);
out.push('*');
out.push(`${LEFT} ${TOP} ${RIGHT} ${BOTTOM}`);
out.push(String(polylines.length));
for (const p of polylines) {
  out.push(String(p.length));
  for (let k = 0; k < p.length; k += 4) {
    out.push(p.slice(k, k + 4).map(([x, y]) => `${fmt(x)} ${fmt(y)}`).join('  '));
  }
}
const target = process.argv[2] || '../../pictures/usa.grs';
fs.writeFileSync(target, out.join('\n') + '\n');
console.log(`wrote ${target}: ${polylines.length} polylines, ${total} points`);
