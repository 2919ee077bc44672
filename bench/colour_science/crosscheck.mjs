// Compares the colour library's dumps (bench_colour_crosscheck) with Color.js
// from the npm registry: CIELAB against its D50, CIELUV against its D65 (the
// building blocks take the white as an argument), LCh, LChuv, the CAT02
// adaptation of the spectral adapted conversion, the Bradford and CAT02
// adaptation matrices between random whites, delta E*ab and CMC.
// Run: npm install && node crosscheck.mjs <dump folder>
import { readFileSync } from "node:fs";
import lab from "colorjs.io/src/spaces/lab.js";
import lch from "colorjs.io/src/spaces/lch.js";
import luv from "colorjs.io/src/spaces/luv.js";
import lchuv from "colorjs.io/src/spaces/lchuv.js";
import { adapt } from "colorjs.io/src/CATs.js";
import deltaE76 from "colorjs.io/src/deltaE/deltaE76.js";
import deltaECMC from "colorjs.io/src/deltaE/deltaECMC.js";
import ColorSpace from "colorjs.io/src/ColorSpace.js";

const folder = process.argv[2];
if (!folder) {
	console.error("usage: node crosscheck.mjs <dump folder>");
	process.exit(2);
}

const rows = name =>
	readFileSync(`${folder}/${name}`, "utf8")
		.trim()
		.split("\n")
		.map(line => line.trim().split(/\s+/).map(Number));

const hueDiff = (a, b) => {
	const d = Math.abs(a - b) % 360;
	return Math.min(d, 360 - d);
};
const maxAbs = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));

function report (what, diffs) {
	let worst = 0, at = -1;
	diffs.forEach((d, i) => {
		if (d > worst) {
			worst = d;
			at = i;
		}
	});
	console.log(`  ${what.padEnd(52)} ${worst.toPrecision(3)}  (colour ${at}, n = ${diffs.length})`);
}

const c = rows("colours.txt");
const pkg = JSON.parse(readFileSync(new URL("./node_modules/colorjs.io/package.json", import.meta.url)));
console.log(`Color.js ${pkg.version}, ${c.length} colours (largest absolute differences):`);
const slice = (r, k) => r.slice(k, k + 3);
const scaled = (v, s) => v.map(x => x * s);
report("XYZ -> Lab against its D50", c.map(r => maxAbs(lab.fromBase(scaled(slice(r, 0), 0.01)), slice(r, 22))));
report("Lab -> XYZ against its D50", c.map(r => maxAbs(scaled(lab.toBase(slice(r, 28)), 100), slice(r, 40))));
report("Lab -> LCh", c.map(r => {
	const ours = slice(r, 6), theirs = lch.fromBase(slice(r, 3));
	return Math.max(Math.abs(ours[0] - theirs[0]), Math.abs(ours[1] - theirs[1]), theirs[1] > 0.05 ? hueDiff(ours[2], theirs[2]) : 0);
}));
report("XYZ -> Luv against its D65", c.map(r => maxAbs(luv.fromBase(scaled(slice(r, 0), 0.01)), slice(r, 25))));
// The library answers L below 0.1 with X = Z = 0 (black's chromaticity).
const luvBack = r => maxAbs(scaled(luv.toBase(slice(r, 25)), 100), slice(r, 43));
report("Luv -> XYZ against its D65, L >= 0.1", c.filter(r => r[25] >= 0.1).map(luvBack));
report("Luv -> XYZ against its D65, L < 0.1", c.filter(r => r[25] < 0.1).map(luvBack));
report("Luv -> LChuv (hub's Luv and LChu)", c.map(r => {
	const ours = slice(r, 12), theirs = lchuv.fromBase(slice(r, 9));
	return Math.max(Math.abs(ours[1] - theirs[1]), theirs[1] > 0.05 ? hueDiff(ours[2], theirs[2]) : 0);
}));

const s = rows("spectra.txt");
const d50 = [0.9642, 1, 0.8249];
console.log(`CAT02 adaptation, ${s.length} spectra seen under illuminant E and adapted to D50:`);
report("adapted X, Y, Z (Y = 100)", s.map(r => {
	const white = scaled(slice(r, 42), 0.01);
	const m = adapt(white, d50, "CAT02");
	const xyz = scaled(slice(r, 39), 0.01);
	const theirs = m.map(row => 100 * (row[0] * xyz[0] + row[1] * xyz[1] + row[2] * xyz[2]));
	return maxAbs(theirs, slice(r, 45));
}));

const a = rows("adaptation.txt");
console.log(`Adaptation matrices, ${a.length} pairs of random whites (largest absolute element difference):`);
const matrixDiff = (ours, theirs) => Math.max(...theirs.flat().map((v, i) => Math.abs(v - ours[i])));
for (const [name, at] of [["Bradford", 6], ["CAT02", 15]]) {
	report(`${name} matrix`, a.map(r => matrixDiff(r.slice(at, at + 9), adapt(scaled(slice(r, 0), 0.01), scaled(slice(r, 3), 0.01), name))));
}
// Color.js's von Kries uses other Hunt-Pointer-Estevez cones (0.40024, ...),
// so the library's type 5 is not compared.

const d = rows("differences.txt");
console.log(`Colour differences, ${d.length} random CIELAB pairs (largest absolute differences):`);
// The procedural API finds CIELAB by its id.
ColorSpace.register(lab);
ColorSpace.register(lch);
const labColour = coords => ({ space: lab, coords, alpha: 1 });
report("delta E*ab", d.map(r => Math.abs(deltaE76(labColour(slice(r, 0)), labColour(slice(r, 3))) - r[6])));
report("CMC(1:1)", d.map(r => Math.abs(deltaECMC(labColour(slice(r, 0)), labColour(slice(r, 3)), { l: 1, c: 1 }) - r[8])));
report("CMC(2:1)", d.map(r => Math.abs(deltaECMC(labColour(slice(r, 0)), labColour(slice(r, 3)), { l: 2, c: 1 }) - r[9])));
