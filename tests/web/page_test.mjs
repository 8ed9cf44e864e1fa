// The page in headless chromium, as a person on a phone uses it: the gallery runs every demo
// scene (each trace hash the native run's), a crate of the drag scene dragged by touch onto the
// red wall (the native run's counts; a second finger ignored), the throw scene's on-screen keys,
// a screenshot whose pixels show the scene, and a scene with an error that shows its message.
// Environment: P2D_PAGE_DIR (the built page), P2D_FIXTURES (tests/app/fixtures), P2D_HASHES
// ("name=0x...,..." from the demo table), P2D_SHOTS (where screenshots are written),
// P2D_NODE_RUNNER (build/web/puzzle2d.js), P2D_SCENES (scenes/).
import { launch, serve } from './browser.mjs';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

const shots = process.env.P2D_SHOTS || 'shots';
mkdirSync(shots, { recursive: true });
const hashes = Object.fromEntries((process.env.P2D_HASHES || '').split(',').filter(Boolean)
  .map((kv) => kv.split('=')));

let server, browser;
before(async () => {
  server = await serve(process.env.P2D_PAGE_DIR, { fixtures: process.env.P2D_FIXTURES });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// A phone held upright: 390 x 844 CSS pixels at 3 device pixels each, touch only.
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
  hasTouch: true };

async function newPage(options) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error' && !/favicon/.test(m.text())) problems.push(m.text()); });
  return { page, context, problems };
}

const mode = (page, modes, timeout = 60000) =>
  page.waitForFunction((m) => m.includes(window.p2dState?.mode), modes, { timeout });

// World point of the drag scene (orthographic, 5 units from the centre to the top, 960 x 540)
// to client pixels of its canvas.
async function client(page, [x, y]) {
  const r = await page.locator('#view').boundingBox();
  return { x: r.x + (480 + 54 * x) / 960 * r.width, y: r.y + (1 - (270 + 54 * y) / 540) * r.height };
}

test('the gallery runs every demo scene with its script, traces equal to the native runs', async () => {
  const { page, context, problems } = await newPage({ viewport: { width: 1000, height: 700 } });
  await page.goto(server.url);
  await mode(page, ['gallery-done', 'error'], 120000);
  const runs = await page.evaluate(() => window.p2dState.gallery);
  assert.equal(runs.length, Object.keys(hashes).length, 'a card per demo scene');
  for (const run of runs) {
    assert.equal(run.error, undefined, `${run.name}: ${run.error}`);
    assert.equal(`0x${run.hash}`, hashes[run.name], `${run.name}: its trace in the browser differs`);
  }
  // Each card shows the scene's picture: its canvas is not one plain colour.
  const plain = await page.evaluate(() => [...document.querySelectorAll('.card canvas')].map((c) => {
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const colours = new Set();
    for (let i = 0; i < d.length; i += 4 * 97) colours.add(d[i] << 16 | d[i + 1] << 8 | d[i + 2]);
    return colours.size;
  }));
  for (const n of plain) assert.ok(n > 3, 'a card with a picture');
  await page.screenshot({ path: path.join(shots, 'gallery.png') });
  // A card opens its scene.
  await page.click('.card[data-scene="drag"]');
  await mode(page, ['player', 'error']);
  assert.match(page.url(), /\?scene=scenes%2Fdrag\.json$/);
  assert.deepEqual(problems, []);
  await context.close();
});

test('a crate dragged by touch onto the red wall jumps back; a second finger is ignored', async () => {
  const { page, context, problems } = await newPage(PHONE);
  await page.goto(`${server.url}?scene=scenes/drag.json`);
  await mode(page, ['player', 'error']);
  const cdp = await context.newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i })) });
  const settle = () => page.waitForTimeout(40);
  await page.waitForTimeout(300);  // the crates come to rest

  // Crate 1 up, over to the left wall, let go there; a second finger taps down on crate 2 and
  // drags across the screen while the first one holds, and lifts before it.
  const start = await client(page, [-6.5, -3.6]);
  const path1 = [];
  for (let i = 1; i <= 12; ++i) path1.push([-6.5, -3.6 + 2.6 * i / 12]);
  for (let i = 1; i <= 12; ++i) path1.push([-6.5 - 1.8 * i / 12, -1.0]);
  await touch('touchStart', [{ ...start, id: 1 }]);
  await settle();
  let second = await client(page, [-5, -3.6]);
  for (const [k, p] of path1.entries()) {
    const first = { ...(await client(page, p)), id: 1 };
    if (k === 4) await touch('touchStart', [first, { ...second, id: 2 }]);
    else if (k > 4 && k < 10) {
      second = await client(page, [-5 + (k - 4), 2]);
      await touch('touchMove', [first, { ...second, id: 2 }]);
    } else if (k === 10) await touch('touchEnd', [{ ...second, id: 2 }]);  // the points that lift
    else await touch('touchMove', [first]);
    await settle();
  }
  await page.waitForTimeout(150);
  await touch('touchEnd', [{ ...(await client(page, path1.at(-1))), id: 1 }]);
  await page.waitForTimeout(600);
  const outcome = await page.evaluate(() => window.p2dState.outcome);
  assert.match(outcome, /^1 drag, 1 obstacle touch, 1 jump back(;|$)/, outcome);

  // The input saved on the phone replays the run on the desk bit for bit: the node build of the
  // player, given the script for as many frames as the page ran, prints the page's trace hash.
  await page.tap('#b-pause');
  const ran = await page.evaluate(() => ({ frame: window.p2dState.frame, hash: window.p2dState.hash }));
  const [download] = await Promise.all([page.waitForEvent('download'), page.tap('#b-record')]);
  const script = path.join(shots, 'drag_phone.input.json');
  await download.saveAs(script);
  const replay = execFileSync(process.execPath, ['--no-experimental-fetch', process.env.P2D_NODE_RUNNER,
    'run', path.join(process.env.P2D_SCENES, 'drag.json'), '--input', script, '--frames',
    String(ran.frame), '--hash'], { encoding: 'utf8' });
  assert.match(replay, new RegExp(`trace hash: 0x${ran.hash}`), replay);
  assert.match(replay, /1 drag, 1 obstacle touch, 1 jump back/);
  await page.tap('#b-pause');

  // The page fits the phone, and the canvas has a device pixel for each of its pixels.
  const fit = await page.evaluate(() => {
    const c = document.getElementById('view'), r = c.getBoundingClientRect();
    return { scroll: document.documentElement.scrollWidth, inner: innerWidth, right: r.right,
      bottom: r.bottom, height: innerHeight, width: c.width, css: r.width, dpr: devicePixelRatio };
  });
  assert.ok(fit.scroll <= fit.inner && fit.right <= fit.inner && fit.bottom <= fit.height, JSON.stringify(fit));
  assert.equal(fit.width, Math.round(fit.css * fit.dpr));

  // A screenshot of the canvas: the scene's background, the red wall and crate 2 where they are.
  const shot = await page.locator('#view').screenshot({ path: path.join(shots, 'drag_phone.png') });
  const colours = await page.evaluate(async ({ png, points }) => {
    const img = await createImageBitmap(new Blob([new Uint8Array(png)], { type: 'image/png' }));
    const c = new OffscreenCanvas(img.width, img.height), g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    return points.map(([x, y]) => {
      const d = g.getImageData(Math.round((480 + 54 * x) / 960 * img.width),
        Math.round((1 - (270 + 54 * y) / 540) * img.height), 1, 1).data;
      return [d[0], d[1], d[2]];
    });
  }, { png: [...shot], points: [[-2, 1], [-8.6, 2], [-5, -3.65]] });
  assert.deepEqual(colours[0], [0x1d, 0x23, 0x30], 'the background');
  assert.deepEqual(colours[1], [0x9c, 0x3d, 0x48], 'the red wall');
  assert.deepEqual(colours[2], [0xa3, 0xbe, 0x8c], 'crate 2, which the second finger did not move');

  // Turned to landscape, the page still fits.
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForTimeout(200);
  const wide = await page.evaluate(() => {
    const r = document.getElementById('view').getBoundingClientRect();
    return { right: r.right, bottom: r.bottom, w: innerWidth, h: innerHeight, top: r.top };
  });
  assert.ok(wide.right <= wide.w && wide.bottom <= wide.h && wide.top >= 0, JSON.stringify(wide));
  await page.screenshot({ path: path.join(shots, 'drag_landscape.png') });
  assert.deepEqual(problems, []);
  await context.close();
});

test('the throw scene offers its keys on screen; Space throws', async () => {
  const { page, context, problems } = await newPage(PHONE);
  await page.goto(`${server.url}?scene=scenes/throw.json`);
  await mode(page, ['player', 'error']);
  await page.waitForSelector('#keys button[data-key="R"]');
  const keys = await page.$$eval('#keys button', (bs) => bs.map((b) => b.dataset.key));
  assert.deepEqual(keys, ['Space', 'R']);
  await page.tap('#keys button[data-key="Space"]');
  await page.waitForFunction(() => /1 throw/.test(window.p2dState.outcome), null, { timeout: 10000 });
  await page.screenshot({ path: path.join(shots, 'throw_phone.png') });
  assert.deepEqual(problems, []);
  await context.close();
});

test('a scene that does not load shows the loader\'s located messages', async () => {
  const { page, context } = await newPage(PHONE);
  await page.goto(`${server.url}?scene=fixtures/broken.json`);
  await mode(page, ['error', 'player']);
  const shown = await page.locator('#messages').innerText();
  assert.match(shown, /fixtures\/broken\.json:5:28: \/objects\/0\/layer: layer 40 is outside 0 to 31/);
  assert.match(shown, /unknown component type 'BoxColider2D' \(did you mean 'BoxCollider2D'\?\)/);
  assert.equal(await page.locator('#stage').isHidden(), true);
  await page.screenshot({ path: path.join(shots, 'error.png') });
  // A scene that is not there, and one of another site, are said as such too.
  await page.goto(`${server.url}?scene=fixtures/nosuch.json`);
  await mode(page, ['error', 'player']);
  assert.match(await page.locator('#messages').innerText(), /nosuch\.json: cannot read the file: 404/);
  await page.goto(`${server.url}?scene=http://example.invalid/x.json`);
  await mode(page, ['error', 'player']);
  assert.match(await page.locator('#messages').innerText(), /only files of this site are opened/);
  await context.close();
});

test('images that cannot be drawn are drawn in their plain colour, each with the native warning', async () => {
  const { page, context } = await newPage({ viewport: { width: 800, height: 600 } });
  await page.goto(`${server.url}?scene=fixtures/hostile/bad_images.json`);
  await mode(page, ['player', 'error']);
  await page.waitForFunction(() => /4 warnings/.test(window.p2dState.outcome), null, { timeout: 10000 });
  const said = await page.locator('#messages').innerText();
  const at = 'fixtures/hostile/bad_images.json: frame 0: warning: sprite image ';
  for (const why of ['"images/not_a_png.png": not a PNG file', '"images/huge_claim.png": 60000 x 60000 pixels',
    '"images/missing.png": No such file or directory', "asset '../tiny.json' leaves the scene's folder"]) {
    assert.ok(said.includes(at + why), `${why} in:\n${said}`);
  }
  await context.close();
});
