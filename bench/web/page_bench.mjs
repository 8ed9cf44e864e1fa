// The browser build's figures (docs/benchmarks.md), run as `cmake --build --preset web --target
// web_bench`, which starts it on one core (taskset -c 0, inherited by chromium):
//   - the download: the page's module, its script and its HTML, compressed (gzip -9, brotli);
//   - each demo scene's headless frames under node (puzzle2d_headless_bench.js) against the
//     native release build's (build/release/bench/puzzle2d_headless_bench, when built), loading
//     and start-up excluded;
//   - each demo scene stepped and drawn in headless chromium with its input script, one frame
//     per display frame at the fixed frame time: the work of each frame (its step, its plan and
//     the canvas calls) and the time between frames, slowest and 99th percentile, on a desktop
//     window and on a phone's screen held sideways (3 device pixels a CSS pixel). The first
//     frames carry the start-up (the module's functions compiled for speed as they are first
//     called, the fonts, the canvas's first use): they are reported apart.
import { launch, serve } from '../../tests/web/browser.mjs';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const page = args.page, scenes = args.scenes;
const ms = (s) => (s * 1000).toFixed(2);

console.log('## Download (without the scenes)\n');
let gz = 0, br = 0, raw = 0;
console.log('| file | bytes | gzip -9 | brotli |\n|---|---|---|---|');
for (const f of ['puzzle2d_page.wasm', 'puzzle2d_page.js', 'page.js', 'index.html']) {
  const b = readFileSync(path.join(page, f));
  const g = zlib.gzipSync(b, { level: 9 }).length;
  const r = zlib.brotliCompressSync(b, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += b.length; gz += g; br += r;
  console.log(`| ${f} | ${b.length} | ${g} | ${r} |`);
}
console.log(`| all | ${raw} | ${gz} | ${br} |\n`);

console.log('## Headless frames: WebAssembly under node against native\n');
const runBench = (cmd, argv) => Object.fromEntries(execFileSync(cmd, argv, { encoding: 'utf8' })
  .trim().split('\n').map((l) => JSON.parse(l)).map((r) => [r.scene, r]));
// Three rounds, native and wasm in turn, the fastest of 20 runs each time and of the rounds.
const fastest = (runs) => {
  const best = runs[0];
  for (const r of runs.slice(1)) for (const k of Object.keys(best)) best[k].seconds = Math.min(best[k].seconds, r[k].seconds);
  return best;
};
const wasmRuns = [], nativeRuns = [];
const haveNative = args['native-bench'] && existsSync(args['native-bench']);
for (let round = 0; round < 3; ++round) {
  if (haveNative) nativeRuns.push(runBench(args['native-bench'], [scenes, '20']));
  // Compiled for speed at once (as a browser's engine does with hot code after a while).
  wasmRuns.push(runBench(process.execPath,
    ['--no-experimental-fetch', '--no-liftoff', args['wasm-bench'], scenes, '20']));
}
const wasm = fastest(wasmRuns), native = haveNative ? fastest(nativeRuns) : null;
if (!native) console.log('(no native build: `cmake --workflow --preset release` makes it)\n');
console.log('| scene | frames | native ms | wasm ms | wasm / native |\n|---|---|---|---|---|');
let worst = 0;
for (const [name, w] of Object.entries(wasm)) {
  const n = native?.[name];
  const ratio = n ? w.seconds / n.seconds : NaN;
  if (n) worst = Math.max(worst, ratio);
  console.log(`| ${name} | ${w.frames} | ${n ? ms(n.seconds) : '-'} | ${ms(w.seconds)} | ${n ? ratio.toFixed(2) : '-'} |`);
}
if (native) console.log(`\nlargest ratio: ${worst.toFixed(2)}\n`);

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil(p * s.length) - 1)] : NaN;
};
const server = await serve(page);
const browser = await launch();
const list = JSON.parse(readFileSync(path.join(page, 'scenes', 'index.json'), 'utf8'));
const screens = [
  ['desktop window, 1280 x 720 CSS pixels, 1 device pixel each', { viewport: { width: 1280, height: 720 } }],
  ['phone held sideways, 844 x 390 CSS pixels, 3 device pixels each',
    { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
];
let slowest = 0, p99 = 0;
for (const [title, options] of screens) {
  console.log(`## Chromium, one core: ${title}\n`);
  console.log('| scene | canvas | frames | first 3 frames: slowest work ms | then work: median, p99, slowest ms | then between frames: p99, slowest ms |');
  console.log('|---|---|---|---|---|---|');
  for (const s of list) {
    const context = await browser.newContext(options);
    const p = await context.newPage();
    await p.goto(`${server.url}?scene=${s.scene}&input=${s.input}&bench=1`);
    await p.waitForFunction(() => ['ended', 'error'].includes(window.p2dState?.mode), null,
      { timeout: 300000 });
    const st = await p.evaluate(() => ({ ...window.p2dState,
      canvas: `${document.getElementById('view').width} x ${document.getElementById('view').height}` }));
    if (st.mode === 'error') throw new Error(`${s.name}: ${st.error}`);
    const warm = 3;
    const first = Math.max(...st.bench.work.slice(0, warm));
    const w = st.bench.work.slice(warm), iv = st.bench.intervals.slice(warm);
    slowest = Math.max(slowest, ...w);
    p99 = Math.max(p99, pct(w, 0.99));
    console.log(`| ${s.name} | ${st.canvas} | ${st.bench.work.length} | ${first.toFixed(2)} | ${pct(w, 0.5).toFixed(2)}, ` +
      `${pct(w, 0.99).toFixed(2)}, ${Math.max(...w).toFixed(2)} | ${pct(iv, 0.99).toFixed(2)}, ` +
      `${Math.max(...iv).toFixed(2)} |`);
    await context.close();
  }
  console.log('');
}
console.log(`after the first frames, over every scene and screen: slowest frame ${slowest.toFixed(2)} ms, ` +
  `largest 99th percentile ${p99.toFixed(2)} ms (16.67 ms a frame at 60 frames a second)`);
await browser.close();
server.close();
