// puzzle2d's page: the gallery of demo scenes and the player of one scene, over the module built
// from the engine (puzzle2d_page.js/.wasm, src/web/page_bridge.cpp). The module runs the frame
// loop and plans each frame; this script feeds it the pointer, the keys and the time, and draws
// the plan's records on a canvas exactly as given: it decides nothing about what is shown.
//
// [SECTION] Index
//   Module        loading the module, the bridge's functions
//   Files         fetching a scene, its script and its images into the module's file system
//   Drawing       the plan's records on a 2D canvas (kept in step with page_bridge.cpp's layout)
//   Player        one scene at the display's frame rate with the fixed frame time
//   Gallery       every demo scene run with its script, one after the other, and its picture
//   Boot          the URL's scene, dropped files, the gallery
'use strict';

(() => {
  // [SECTION] Module

  const STEP = 1 / 60;           // seconds of one frame, as `puzzle2d run` runs them
  const MAX_FRAMES_PER_PAINT = 4; // after a stall the scene slows down rather than jumps
  const WORK = '/work';          // the module's folder of the open scene's files

  let M = null;
  let api = null;

  async function loadModule() {
    M = await createPuzzle2d({ locateFile: (f) => f });
    const f = (name, ret, args) => M.cwrap(name, ret, args);
    api = {
      open: f('p2d_open', 'number', ['string', 'string']),
      messages: f('p2d_messages', 'string', []),
      imagePaths: f('p2d_image_paths', 'string', []),
      missingTemplates: f('p2d_missing_templates', 'string', ['string']),
      screenWidth: f('p2d_screen_width', 'number', []),
      screenHeight: f('p2d_screen_height', 'number', []),
      scriptFrames: f('p2d_script_frames', 'number', []),
      pointer: f('p2d_pointer', null, ['number', 'number', 'number']),
      key: f('p2d_key', null, ['number', 'string']),
      clearInput: f('p2d_clear_input', null, []),
      advance: f('p2d_advance', 'number', ['number']),
      frame: f('p2d_frame', 'number', []),
      plan: f('p2d_plan', 'number', ['number', 'number', 'number', 'string']),
      planSize: f('p2d_plan_size', 'number', []),
      planTexts: f('p2d_plan_texts', 'number', []),
      planTextsSize: f('p2d_plan_texts_size', 'number', []),
      checkImage: f('p2d_check_image', 'string', ['string']),
      imageFailed: f('p2d_image_failed', null, ['string']),
      keysRead: f('p2d_keys_read', 'string', []),
      outcome: f('p2d_outcome', 'string', []),
      finish: f('p2d_finish', 'string', []),
      traceHash: f('p2d_trace_hash', 'string', []),
      recordedScript: f('p2d_recorded_script', 'string', []),
      recordingFull: f('p2d_recording_full', 'number', []),
      close: f('p2d_close', null, []),
    };
  }

  // [SECTION] Files

  // What the page may fetch: files of its own site only (nothing from elsewhere at run time).
  function siteUrl(path, base) {
    const url = new URL(path, base || location.href);
    if (url.origin !== location.origin) {
      throw new Error(`${path}: only files of this site are opened (${url.origin} is another)`);
    }
    return url;
  }

  // Data files are read up to 64 MiB, as natively; more is refused before it fills the memory.
  const MAX_FILE = 64 << 20;
  const MAX_FILES = 4096;  // files taken from one drop
  const tooBig = (name) => new Error(`${name}: the file is over 64 MiB; data files up to 64 MiB are read`);

  async function fetchBytes(url) {
    const r = await fetch(url, { cache: 'no-cache' });
    const name = decodeURIComponent(url.pathname);
    if (!r.ok) throw new Error(`${name}: cannot read the file: ${r.status} ${r.statusText}`);
    if (Number(r.headers.get('content-length')) > MAX_FILE) throw tooBig(name);
    const reader = r.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > MAX_FILE) {
        reader.cancel();
        throw tooBig(name);
      }
      parts.push(value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }

  // The path of a site URL as the scene's messages name it: relative to the page's folder.
  function localPath(url) {
    const here = new URL('./', location.href).pathname;
    const p = decodeURIComponent(url.pathname);
    return p.startsWith(here) ? p.slice(here.length) : p.replace(/^\/+/, '');
  }

  function removeTree(path) {
    for (const name of M.FS.readdir(path)) {
      if (name === '.' || name === '..') continue;
      const full = `${path}/${name}`;
      if (M.FS.isDir(M.FS.stat(full).mode)) {
        removeTree(full);
        M.FS.rmdir(full);
      } else {
        M.FS.unlink(full);
      }
    }
  }

  function writeFile(relative, bytes) {
    const parts = relative.split('/').filter((p) => p && p !== '.');
    let dir = WORK;
    for (const part of parts.slice(0, -1)) {
      if (part === '..') throw new Error(`${relative}: leaves the scene's folder`);
      dir += `/${part}`;
      if (!M.FS.analyzePath(dir).exists) M.FS.mkdir(dir);
    }
    M.FS.writeFile(`${WORK}/${parts.join('/')}`, bytes);
  }

  function freshWork() {
    if (!M.FS.analyzePath(WORK).exists) M.FS.mkdir(WORK);
    M.FS.chdir('/');
    removeTree(WORK);
    M.FS.chdir(WORK);
  }

  function folderOf(path) {
    const i = path.lastIndexOf('/');
    return i < 0 ? '' : path.slice(0, i + 1);
  }

  // Opens a scene whose file (and script) are already in the file system: the loader's first
  // pass names the images its sprites draw, `getImage` brings each one (bytes or null), and the
  // scene is opened again with them in place, so that it loads as natively, where its images
  // are files beside it. Returns { ok, messages, images } where images maps a path to its bytes.
  async function openWithImages(scenePath, scriptPath, getImage, getTemplate) {
    const images = new Map();
    // The templates its copies name first, and theirs (templates nest at most 16 deep), each
    // beside the scene as natively; one that cannot be had is the loader's error.
    for (let round = 0; getTemplate && round <= 16; ++round) {
      const missing = api.missingTemplates(scenePath).split('\n').filter(Boolean);
      let fetched = false;
      for (const path of missing) {
        const bytes = await getTemplate(path);
        if (!bytes) continue;
        writeFile(folderOf(scenePath) + path, bytes);
        fetched = true;
      }
      if (!fetched) break;
    }
    if (!api.open(scenePath, scriptPath)) return { ok: false, messages: api.messages(), images };
    api.messages();  // the first pass's warnings: the second one says them again
    const wanted = api.imagePaths().split('\n').filter(Boolean);
    let added = false;
    for (const path of wanted) {
      const bytes = await getImage(path);
      if (!bytes) continue;
      writeFile(folderOf(scenePath) + path, bytes);
      images.set(path, bytes);
      added = true;
    }
    if (added && !api.open(scenePath, scriptPath)) {
      return { ok: false, messages: api.messages(), images };
    }
    return { ok: true, messages: '', images };
  }

  // A scene of the site by URL, with its images and, when given, its input script.
  async function openUrl(scene, input) {
    freshWork();
    const sceneUrl = siteUrl(scene);
    const scenePath = localPath(sceneUrl);
    writeFile(scenePath, await fetchBytes(sceneUrl));
    let scriptPath = '';
    if (input) {
      const inputUrl = siteUrl(input);
      scriptPath = localPath(inputUrl);
      writeFile(scriptPath, await fetchBytes(inputUrl));
    }
    const fetchBeside = async (path) => {
      try {
        return await fetchBytes(siteUrl(path, sceneUrl));
      } catch (e) {
        return null;  // the loader says what is missing, as natively
      }
    };
    const opened = await openWithImages(scenePath, scriptPath, fetchBeside, fetchBeside);
    return { ...opened, name: scenePath, scenePath, scriptPath };
  }

  // Dropped or chosen files: each keeps the path it came with (a dropped folder's structure);
  // the scene is the first .json that is not an input script, its script NAME.input.json when
  // there is one, and a loose image also answers for any path of the same file name.
  async function openFiles(entries) {
    freshWork();
    const scene = entries.find((e) => /\.json$/i.test(e.path) && !/\.input\.json$/i.test(e.path));
    if (!scene) return { ok: false, messages: 'No scene file (.json) among the files given.\n' };
    if (entries.length > MAX_FILES) {
      return { ok: false, messages: `${entries.length} files given; a scene opens with at most ${MAX_FILES}.\n` };
    }
    const byPath = new Map(), byName = new Map();
    for (const e of entries) {
      if (e.file.size > MAX_FILE) {
        if (e === scene) return { ok: false, messages: `${tooBig(e.path).message}\n` };
        continue;  // an image the loader then says is missing
      }
      const bytes = new Uint8Array(await e.file.arrayBuffer());
      writeFile(e.path, bytes);
      byPath.set(e.path, bytes);
      byName.set(e.path.split('/').pop(), bytes);
    }
    const scriptName = scene.path.replace(/\.json$/i, '.input.json');
    const scriptPath = byPath.has(scriptName) ? scriptName : '';
    const base = folderOf(scene.path);
    const opened = await openWithImages(scene.path, scriptPath, async (path) =>
      byPath.get(base + path) || byName.get(path.split('/').pop()) || null);
    return { ...opened, name: scene.path, scenePath: scene.path, scriptPath };
  }

  // [SECTION] Drawing

  // The plan's layout (page_bridge.cpp): a header, then layers, items, path points, segments.
  const HEADER = 11, LAYER = 8, ITEM = 20, POINT = 3, SEGMENT = 12;
  const KIND = { FILL: 0, STROKE: 1, GRADIENT: 2, IMAGE: 3, TEXT: 4, BUTTON: 5, DOT: 6 };
  const FONT = 'sans-serif';

  const clamp01 = (v) => (v > 0 ? (v < 1 ? v : 1) : 0);
  const rgba = (r, g, b, a) =>
    `rgba(${clamp01(r) * 255},${clamp01(g) * 255},${clamp01(b) * 255},${clamp01(a)})`;

  // Sprite images by path: decoded once, with their tinted copies (at most 32 a path).
  class Images {
    constructor() { this.byPath = new Map(); this.failed = []; this.unknown = []; }
    // Decodes only what the module's check lets through, as the native painter does.
    async add(path, bytes) {
      const entry = { bitmap: null, error: api.checkImage(path), tints: new Map() };
      this.byPath.set(path, entry);
      if (entry.error) return;
      try {
        entry.bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      } catch (e) {
        entry.error = `"${path}": the browser cannot decode it`;
      }
    }
    // The image multiplied by the tint (colour and alpha), or null to draw the plain colour.
    get(path, r, g, b, a) {
      let entry = this.byPath.get(path);
      if (!entry) {
        // An image named after the scene opened (by a state action, say): checked after the
        // drawing (no call into the module while the plan is read), then said once.
        entry = { bitmap: null, error: '', tints: new Map() };
        this.byPath.set(path, entry);
        this.unknown.push(path);
        return null;
      }
      if (!entry.bitmap) {
        if (!entry.told && entry.error) {
          entry.told = true;
          this.failed.push(entry.error);
        }
        return null;
      }
      const key = [r, g, b, a].map((v) => Math.round(clamp01(v) * 255)).join(',');
      if (key === '255,255,255,255') return entry.bitmap;
      let tinted = entry.tints.get(key);
      if (!tinted) {
        if (entry.tints.size >= 32) entry.tints.clear();
        const w = entry.bitmap.width, h = entry.bitmap.height;
        tinted = document.createElement('canvas');
        tinted.width = w;
        tinted.height = h;
        const c = tinted.getContext('2d');
        c.drawImage(entry.bitmap, 0, 0);
        c.globalCompositeOperation = 'multiply';
        c.fillStyle = rgba(r, g, b, 1);
        c.fillRect(0, 0, w, h);
        c.globalCompositeOperation = 'destination-in';
        c.globalAlpha = clamp01(a);
        c.drawImage(entry.bitmap, 0, 0);
        entry.tints.set(key, tinted);
      }
      return tinted;
    }
  }

  // Font ascent and descent per pixel of size, measured once.
  let fontMetrics = null;
  function metrics(ctx) {
    if (!fontMetrics) {
      ctx.save();
      ctx.font = `100px ${FONT}`;
      const m = ctx.measureText('Hg');
      fontMetrics = {
        ascent: (m.fontBoundingBoxAscent || 93) / 100,
        descent: (m.fontBoundingBoxDescent || 24) / 100,
      };
      ctx.restore();
    }
    return fontMetrics;
  }

  let group = null;  // the canvas of a translucent gradient line's segments
  function groupCanvas(w, h) {
    if (!group) group = document.createElement('canvas');
    if (group.width !== w || group.height !== h) {
      group.width = w;
      group.height = h;
    }
    const g = group.getContext('2d');
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.clearRect(0, 0, w, h);
    return g;
  }

  const decoder = new TextDecoder();

  // Reads the plan the module holds now and draws it; `textScale` is the size of a CSS pixel
  // in image pixels, for the two lines of text, whose size is given in CSS pixels.
  function drawPlan(ctx, ptr, images, textScale) {
    const size = api.planSize();
    if (size < HEADER) return false;
    const D = M.HEAPF64.subarray(ptr / 8, ptr / 8 + size);
    const tBytes = M.HEAPU8.subarray(api.planTexts(), api.planTexts() + api.planTextsSize());
    const texts = decoder.decode(tBytes).split('\0');

    const W = D[0], H = D[1];
    const bg = rgba(D[2], D[3], D[4], D[5]);
    const nLayers = D[6], nItems = D[7], nPoints = D[8];
    const bandSize = D[10];
    const L0 = HEADER, I0 = L0 + nLayers * LAYER, P0 = I0 + nItems * ITEM;
    const S0 = P0 + nPoints * POINT;
    const textCount = texts.length - 3;  // then the frame label, the overlay text, ''
    const frameLabel = texts[textCount], overlayText = texts[textCount + 1];
    const fm = metrics(ctx);

    const path = (first, count) => {
      ctx.beginPath();
      for (let i = first; i < first + count; ++i) {
        const o = P0 + i * POINT, op = D[o + 2];
        if (op === 0) ctx.moveTo(D[o], D[o + 1]);
        else if (op === 1) ctx.lineTo(D[o], D[o + 1]);
        else ctx.closePath();
      }
    };

    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalCompositeOperation = 'source-over';
    ctx.globalAlpha = 1;
    ctx.clearRect(0, 0, W, H);
    ctx.fillStyle = bg;
    ctx.fillRect(0, 0, W, H);

    for (let l = 0; l < nLayers; ++l) {
      const lo = L0 + l * LAYER;
      ctx.save();
      if (D[lo]) {
        ctx.beginPath();
        ctx.rect(D[lo + 1], D[lo + 2], D[lo + 3] - D[lo + 1], D[lo + 4] - D[lo + 2]);
        ctx.clip();
      }
      if (D[lo + 5]) {
        ctx.clearRect(0, 0, W, H);
        ctx.fillStyle = bg;
        ctx.fillRect(0, 0, W, H);
      }
      const first = D[lo + 6], count = D[lo + 7];
      for (let it = first; it < first + count; ++it) {
        const o = I0 + it * ITEM;
        const kind = D[o], f = D[o + 1], n = D[o + 2];
        const r = D[o + 3], g = D[o + 4], b = D[o + 5], a = D[o + 6];
        const width = D[o + 11], x = D[o + 12], y = D[o + 13], w = D[o + 14], h = D[o + 15];
        const text = texts[D[o + 16]] || '';
        switch (kind) {
          case KIND.FILL:
            path(f, n);
            ctx.fillStyle = rgba(r, g, b, a);
            ctx.fill('nonzero');
            break;
          case KIND.STROKE:
            path(f, n);
            ctx.lineWidth = width;
            ctx.lineCap = D[o + 18] ? 'round' : 'butt';
            ctx.lineJoin = D[o + 18] ? 'round' : 'miter';
            ctx.miterLimit = 10;
            ctx.strokeStyle = rgba(r, g, b, a);
            ctx.stroke();
            break;
          case KIND.GRADIENT:
            drawGradient(ctx, D, S0, f, n, width, D[o + 19], W, H);
            break;
          case KIND.IMAGE: {
            const image = images.get(text, r, g, b, a);
            const tl = P0 + f * POINT, tr = tl + POINT, bl = tl + 3 * POINT;
            if (image) {
              const iw = image.width, ih = image.height;
              const m = [(D[tr] - D[tl]) / iw, (D[tr + 1] - D[tl + 1]) / iw,
                (D[bl] - D[tl]) / ih, (D[bl + 1] - D[tl + 1]) / ih, D[tl], D[tl + 1]];
              if (Math.abs(m[0] * m[3] - m[1] * m[2]) > 1e-12) {
                ctx.save();
                ctx.transform(...m);
                ctx.imageSmoothingEnabled = true;
                ctx.imageSmoothingQuality = 'high';
                ctx.drawImage(image, 0, 0);
                ctx.restore();
              }
            } else {
              path(f, n);
              ctx.fillStyle = rgba(r, g, b, a);
              ctx.fill('nonzero');
            }
            break;
          }
          case KIND.TEXT:
            drawText(ctx, fm, text, D[o + 17], rgba(r, g, b, a), width, x, y);
            break;
          case KIND.BUTTON:
            drawButton(ctx, fm, text, rgba(r, g, b, a), rgba(D[o + 7], D[o + 8], D[o + 9], D[o + 10]),
              x, y, w, h, width);
            break;
          case KIND.DOT:
            ctx.beginPath();
            ctx.arc(x, y, width, 0, 2 * Math.PI);
            ctx.fillStyle = rgba(r, g, b, a);
            ctx.fill();
            break;
        }
      }
      ctx.restore();
    }
    drawBand(ctx, fm, frameLabel, 0, 0, false, bandSize * textScale, W);
    drawBand(ctx, fm, overlayText, 0, H, true, bandSize * textScale, W);
    return true;
  }

  function drawGradient(ctx, D, S0, first, count, width, translucent, W, H) {
    const c = translucent ? groupCanvas(W, H) : ctx;
    c.save();
    c.lineWidth = width;
    c.lineCap = 'round';
    c.lineJoin = 'round';
    for (let i = first; i < first + count; ++i) {
      const o = S0 + i * SEGMENT;
      const ax = D[o], ay = D[o + 1], bx = D[o + 2], by = D[o + 3];
      c.beginPath();
      c.moveTo(ax, ay);
      c.lineTo(bx, by);
      const ca = rgba(D[o + 4], D[o + 5], D[o + 6], D[o + 7]);
      let style = ca;
      const dx = bx - ax, dy = by - ay;
      if (dx * dx + dy * dy >= 1e-12) {
        style = c.createLinearGradient(ax, ay, bx, by);
        style.addColorStop(0, ca);
        style.addColorStop(1, rgba(D[o + 8], D[o + 9], D[o + 10], D[o + 11]));
      }
      if (translucent) {
        // The segment replaces what the ones before it left under it.
        c.globalCompositeOperation = 'destination-out';
        c.strokeStyle = '#000';
        c.stroke();
        c.globalCompositeOperation = 'source-over';
      }
      c.strokeStyle = style;
      c.stroke();
    }
    c.restore();
    if (translucent) ctx.drawImage(group, 0, 0);
  }

  // The block of lines (its widest line) centred on (x, y), each line `lineH` high, aligned
  // left (0), centred (1) or right (2) inside the block.
  function drawText(ctx, fm, text, align, color, lineH, x, y) {
    const size = lineH / (fm.ascent + fm.descent);
    ctx.save();
    ctx.font = `${size}px ${FONT}`;
    ctx.textBaseline = 'alphabetic';
    ctx.textAlign = 'left';
    ctx.fillStyle = color;
    const lines = text.split('\n');
    const widths = lines.map((s) => ctx.measureText(s).width);
    const blockW = Math.max(0, ...widths);
    const top = y - lineH * lines.length * 0.5, left = x - blockW * 0.5;
    const A = fm.ascent * size, Dd = fm.descent * size;
    lines.forEach((line, i) => {
      let lx = left;
      if (align === 1) lx = x - widths[i] * 0.5;
      if (align === 2) lx = left + blockW - widths[i];
      ctx.fillText(line, lx, top + lineH * i + (lineH - (A + Dd)) * 0.5 + A);
    });
    ctx.restore();
  }

  function drawButton(ctx, fm, label, fill, labelColor, x, y, w, h, radius) {
    ctx.save();
    ctx.beginPath();
    ctx.arc(x + w - radius, y + radius, radius, -Math.PI / 2, 0);
    ctx.arc(x + w - radius, y + h - radius, radius, 0, Math.PI / 2);
    ctx.arc(x + radius, y + h - radius, radius, Math.PI / 2, Math.PI);
    ctx.arc(x + radius, y + radius, radius, Math.PI, 1.5 * Math.PI);
    ctx.closePath();
    ctx.fillStyle = fill;
    ctx.fill();
    ctx.clip();
    if (label) {
      let size = h * 0.42;
      ctx.font = `${size}px ${FONT}`;
      let adv = ctx.measureText(label).width;
      const room = w - 2 * radius;
      if (adv > room && adv > 0 && room > 0) {
        size *= room / adv;
        ctx.font = `${size}px ${FONT}`;
        adv = ctx.measureText(label).width;
      }
      const A = fm.ascent * size, Dd = fm.descent * size;
      ctx.fillStyle = labelColor;
      ctx.textBaseline = 'alphabetic';
      ctx.textAlign = 'left';
      ctx.fillText(label, x + (w - adv) * 0.5, y + (h - (A + Dd)) * 0.5 + A);
    }
    ctx.restore();
  }

  function drawBand(ctx, fm, text, x, y, bottom, size, maxW) {
    if (!text) return;
    ctx.save();
    ctx.font = `${size}px ${FONT}`;
    const adv = ctx.measureText(text).width;
    const pad = Math.round(size * 0.35);
    const bandH = Math.ceil((fm.ascent + fm.descent) * size) + 2 * pad;
    const bandW = Math.min(maxW, Math.ceil(adv) + 2 * pad);
    const top = bottom ? y - bandH : y;
    ctx.beginPath();
    ctx.rect(x, top, bandW, bandH);
    ctx.fillStyle = 'rgba(0,0,0,0.6)';
    ctx.fill();
    ctx.clip();
    ctx.fillStyle = 'rgba(237,237,237,1)';
    ctx.textBaseline = 'alphabetic';
    ctx.fillText(text, x + pad, top + pad + fm.ascent * size);
    ctx.restore();
  }

  // Plans the frame for the canvas's size and draws it; the canvas warns about images it could
  // not draw through the module, as the native painter does.
  function paint(canvas, images, flags, label, textScale) {
    const ptr = api.plan(canvas.width, canvas.height, flags, label || '');
    drawPlan(canvas.getContext('2d'), ptr, images, textScale);
    for (const path of images.unknown.splice(0)) {
      const entry = images.byPath.get(path);
      entry.error = api.checkImage(path) || `"${path}": it was not brought with the scene`;
      entry.told = true;
      images.failed.push(entry.error);
    }
    for (const why of images.failed.splice(0)) api.imageFailed(why);
  }

  // [SECTION] Player

  const $ = (id) => document.getElementById(id);
  const state = { mode: 'none', error: '', outcome: '', summary: '', frame: 0, hash: '' };
  window.p2dState = state;  // what the page's tests read

  function showMessages(text, isError) {
    const box = $('messages');
    box.hidden = !text;
    box.textContent = text;
    box.classList.toggle('error', !!isError);
  }

  function appendMessages(text) {
    if (!text) return;
    const box = $('messages');
    const lines = (box.textContent + text).split('\n');
    box.textContent = lines.slice(-60).join('\n');  // the latest ones; the scene keeps all
    box.hidden = false;
  }

  const KEY_NAMES = { Space: 'Space', Enter: 'Enter', NumpadEnter: 'Enter', Escape: 'Escape',
    Tab: 'Tab', Backspace: 'Backspace', ArrowLeft: 'Left', ArrowRight: 'Right', ArrowUp: 'Up',
    ArrowDown: 'Down' };
  function keyName(e) {
    if (KEY_NAMES[e.code]) return KEY_NAMES[e.code];
    let m = /^Key([A-Z])$/.exec(e.code) || /^(?:Digit|Numpad)([0-9])$/.exec(e.code) ||
      /^(F[0-9]{1,2})$/.exec(e.code);
    return m ? m[1] : null;
  }

  class Player {
    constructor(opened, options) {
      this.opened = opened;
      this.options = options;  // { fixed, bench, scene, input }
      this.canvas = $('view');
      this.images = new Images();
      this.flags = 0;
      this.paused = false;
      this.touchId = null;      // the finger that is the pointer
      this.mouseDown = false;
      this.acc = 0;
      this.last = -1;
      this.keysShown = '';
      this.frameLimit = options.fixed && api.scriptFrames() > 0 ? api.scriptFrames() : Infinity;
      this.bench = options.bench ? { work: [], intervals: [] } : null;
      this.stopped = false;
    }

    async start() {
      for (const [path, bytes] of this.opened.images) await this.images.add(path, bytes);
      state.mode = 'player';
      this.sw = api.screenWidth();
      this.sh = api.screenHeight();
      this.layout();
      this.listen();
      appendMessages(api.messages());
      requestAnimationFrame((t) => this.tick(t));
    }

    // The canvas keeps the scene's screen shape, as large as the stage allows, in device pixels.
    layout() {
      const stage = $('stage');
      const r = stage.getBoundingClientRect();
      const aw = Math.max(1, r.width - 8), ah = Math.max(1, r.height - 8);
      const k = Math.min(aw / this.sw, ah / this.sh);
      const cw = Math.max(1, Math.floor(this.sw * k)), ch = Math.max(1, Math.floor(this.sh * k));
      this.canvas.style.width = `${cw}px`;
      this.canvas.style.height = `${ch}px`;
      this.dpr = window.devicePixelRatio || 1;
      this.canvas.width = Math.max(1, Math.round(cw * this.dpr));
      this.canvas.height = Math.max(1, Math.round(ch * this.dpr));
    }

    // Client coordinates to screen pixels from the bottom-left.
    toScreen(clientX, clientY) {
      const r = this.canvas.getBoundingClientRect();
      return [(clientX - r.left) * this.sw / r.width, this.sh - (clientY - r.top) * this.sh / r.height];
    }

    pointer(kind, clientX, clientY) {
      if (this.paused || this.stopped) return;
      const [x, y] = this.toScreen(clientX, clientY);
      api.pointer(kind, x, y);
    }

    listen() {
      const c = this.canvas;
      const on = (target, type, fn, opts) => {
        target.addEventListener(type, fn, opts);
        (this.unlisten ||= []).push(() => target.removeEventListener(type, fn, opts));
      };
      // The first finger down is the pointer; others are ignored until it lifts.
      on(c, 'touchstart', (e) => {
        e.preventDefault();
        for (const t of e.changedTouches) {
          if (this.touchId !== null) break;
          this.touchId = t.identifier;
          this.pointer(0, t.clientX, t.clientY);
          this.pointer(1, t.clientX, t.clientY);
        }
      }, { passive: false });
      on(c, 'touchmove', (e) => {
        e.preventDefault();
        for (const t of e.changedTouches) {
          if (t.identifier === this.touchId) this.pointer(0, t.clientX, t.clientY);
        }
      }, { passive: false });
      const lift = (e) => {
        e.preventDefault();
        for (const t of e.changedTouches) {
          if (t.identifier !== this.touchId) continue;
          this.touchId = null;
          this.pointer(2, t.clientX, t.clientY);
        }
      };
      on(c, 'touchend', lift, { passive: false });
      on(c, 'touchcancel', lift, { passive: false });
      on(c, 'mousedown', (e) => {
        if (e.button !== 0 || this.touchId !== null) return;
        this.mouseDown = true;
        this.pointer(1, e.clientX, e.clientY);
      });
      on(window, 'mousemove', (e) => {
        if (this.touchId === null) this.pointer(0, e.clientX, e.clientY);
      });
      on(window, 'mouseup', (e) => {
        if (e.button !== 0 || !this.mouseDown) return;
        this.mouseDown = false;
        this.pointer(2, e.clientX, e.clientY);
      });
      on(window, 'keydown', (e) => {
        const name = keyName(e);
        if (!name || e.ctrlKey || e.metaKey || e.altKey) return;
        // The browser keeps its function keys, Tab and Escape; the scene sees them too.
        if (!/^(F[0-9]+|Tab|Escape)$/.test(name)) e.preventDefault();
        if (!e.repeat && !this.paused) api.key(1, name);
      });
      on(window, 'keyup', (e) => {
        const name = keyName(e);
        if (name && !this.paused) api.key(0, name);
      });
      on(window, 'resize', () => this.layout());
      on(window, 'orientationchange', () => this.layout());
    }

    // On-screen keys for the keys the scene has asked about, for a screen without a keyboard.
    updateKeys() {
      const read = api.keysRead();
      if (read === this.keysShown) return;
      this.keysShown = read;
      const box = $('keys');
      box.textContent = '';
      for (const name of read.split('\n').filter(Boolean)) {
        const b = document.createElement('button');
        b.type = 'button';
        b.textContent = name;
        b.dataset.key = name;
        const down = (e) => { e.preventDefault(); if (!this.paused) api.key(1, name); };
        const up = (e) => { e.preventDefault(); if (!this.paused) api.key(0, name); };
        b.addEventListener('touchstart', down, { passive: false });
        b.addEventListener('touchend', up, { passive: false });
        b.addEventListener('mousedown', down);
        b.addEventListener('mouseup', up);
        box.appendChild(b);
      }
      box.hidden = !read;
      this.layout();
    }

    tick(now) {
      if (this.stopped) return;
      const t0 = performance.now();
      let ran = 0;
      if (this.options.fixed) {
        // One frame per display frame: a scripted run repeats, and the benchmark times it.
        if (!this.paused && api.frame() < this.frameLimit) ran = this.step() ? 1 : 0;
      } else if (!this.paused) {
        if (this.last >= 0) this.acc += Math.min(0.25, (now - this.last) / 1000);
        while (this.acc >= STEP && ran < MAX_FRAMES_PER_PAINT) {
          this.step();
          this.acc -= STEP;
          ++ran;
        }
        if (ran === MAX_FRAMES_PER_PAINT) this.acc = 0;
      }
      this.last = now;
      paint(this.canvas, this.images, this.flags, this.paused ? 'paused' : '', this.dpr);
      if (this.bench && ran) {
        this.bench.work.push(performance.now() - t0);
        if (this.bench.lastNow !== undefined) this.bench.intervals.push(now - this.bench.lastNow);
        this.bench.lastNow = now;
      }
      state.frame = api.frame();
      if (ran && (state.frame % 6 === 0 || state.frame < 6)) this.report();
      if (state.frame >= this.frameLimit) {
        this.end();
        return;
      }
      requestAnimationFrame((t) => this.tick(t));
    }

    step() {
      const status = api.advance(STEP);
      if (status === 2) appendMessages(api.messages());
      return status !== 0;
    }

    report() {
      state.outcome = api.outcome();
      state.hash = api.traceHash();
      $('status').textContent = `frame ${state.frame}` + (state.outcome ? `: ${state.outcome}` : '');
      $('status').hidden = false;
      appendMessages(api.messages());
      this.updateKeys();
    }

    // A scripted run at the fixed frame time reached its script's frames.
    end() {
      this.report();
      state.summary = api.finish();
      state.hash = api.traceHash();
      state.outcome = api.outcome();
      $('status').textContent = state.summary.split('\n')[0];
      if (this.bench) {
        state.bench = { work: this.bench.work, intervals: this.bench.intervals };
      }
      state.mode = 'ended';
    }

    stop() {
      this.stopped = true;
      for (const f of this.unlisten || []) f();
      api.close();
    }

    saveInput() {
      const text = api.recordedScript();
      const name = this.opened.name.split('/').pop().replace(/\.json$/i, '') + '.input.json';
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([text], { type: 'application/json' }));
      a.download = name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
      if (api.recordingFull()) appendMessages('The recording reached its limit; later input is not in it.\n');
    }
  }

  let player = null;

  function showPlayer() {
    $('intro').hidden = true;
    $('gallery').hidden = true;
    $('stage').hidden = false;
    $('player-tools').hidden = false;
  }

  // Opens a scene for playing; a scene that does not load shows the loader's messages.
  async function play(open, options) {
    if (player) player.stop();
    player = null;
    galleryRun.cancelled = true;
    showPlayer();
    showMessages('', false);
    $('keys').hidden = true;
    $('status').hidden = true;
    let opened;
    try {
      opened = await open();
    } catch (e) {
      opened = { ok: false, messages: `${e.message}\n` };
    }
    if (!opened.ok) {
      state.mode = 'error';
      state.error = opened.messages;
      $('stage').hidden = true;
      showMessages(`This scene did not load:\n${opened.messages}`, true);
      return;
    }
    document.title = `puzzle2d - ${opened.name}`;
    player = new Player(opened, options);
    player.restart = () => play(open, options);
    await player.start();
  }

  function toggle(button, on) {
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
  }

  function wireTools() {
    $('b-gallery').addEventListener('click', () => { location.href = './'; });
    $('b-restart').addEventListener('click', () => player && player.restart());
    $('b-pause').addEventListener('click', (e) => {
      if (!player) return;
      player.paused = !player.paused;
      if (player.paused) {
        api.clearInput();
        player.report();
      }
      toggle(e.currentTarget, player.paused);
    });
    $('b-gizmos').addEventListener('click', (e) => {
      if (!player) return;
      player.flags ^= 1;
      toggle(e.currentTarget, player.flags & 1);
    });
    $('b-colliders').addEventListener('click', (e) => {
      if (!player) return;
      player.flags ^= 6;
      toggle(e.currentTarget, player.flags & 2);
    });
    $('b-record').addEventListener('click', () => player && player.saveInput());
    $('b-open').addEventListener('click', () => $('file').click());
    $('file').addEventListener('change', (e) => {
      const files = [...e.target.files].map((file) => ({ file, path: file.name }));
      if (files.length) play(() => openFiles(files), {});
    });
  }

  // Dropped files and folders, each with its path inside what was dropped.
  async function droppedEntries(dt) {
    const out = [];
    const walk = async (entry, prefix) => {
      if (entry.isFile) {
        const file = await new Promise((ok, fail) => entry.file(ok, fail));
        out.push({ file, path: prefix + entry.name });
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
          if (!batch.length) break;
          for (const e of batch) await walk(e, `${prefix}${entry.name}/`);
        }
      }
    };
    const items = [...(dt.items || [])].map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry());
    if (items.length && items.every(Boolean)) {
      // A single folder dropped: its content, as if its files had been dropped with their paths.
      for (const e of items) {
        if (items.length === 1 && e.isDirectory) {
          const reader = e.createReader();
          for (;;) {
            const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
            if (!batch.length) break;
            for (const b of batch) await walk(b, '');
          }
        } else {
          await walk(e, '');
        }
      }
    } else {
      for (const file of dt.files) out.push({ file, path: file.name });
    }
    out.sort((a, b) => a.path.localeCompare(b.path));
    return out;
  }

  function wireDrop() {
    let depth = 0;
    addEventListener('dragenter', (e) => { e.preventDefault(); ++depth; $('drop').hidden = false; });
    addEventListener('dragleave', () => { if (--depth <= 0) { depth = 0; $('drop').hidden = true; } });
    addEventListener('dragover', (e) => e.preventDefault());
    addEventListener('drop', async (e) => {
      e.preventDefault();
      depth = 0;
      $('drop').hidden = true;
      const entries = await droppedEntries(e.dataTransfer);
      if (entries.length) play(() => openFiles(entries), {});
    });
  }

  // [SECTION] Gallery

  const galleryRun = { cancelled: false };
  const nextPaint = () => new Promise((ok) => requestAnimationFrame(() => ok()));

  async function gallery() {
    state.mode = 'gallery';
    const box = $('gallery');
    let list;
    try {
      list = JSON.parse(new TextDecoder().decode(await fetchBytes(siteUrl('scenes/index.json'))));
    } catch (e) {
      showMessages(`The list of demo scenes did not load: ${e.message}\n`, true);
      return;
    }
    const cards = list.map((s) => {
      const a = document.createElement('a');
      a.className = 'card';
      a.href = `?scene=${encodeURIComponent(s.scene)}`;
      a.dataset.scene = s.name;
      a.innerHTML = '<canvas></canvas><div class="name"></div><div class="what">waiting</div>';
      a.querySelector('.name').textContent = s.name;
      box.appendChild(a);
      return a;
    });
    state.gallery = [];
    // One scene after the other: the page has one thread.
    for (let i = 0; i < list.length && !galleryRun.cancelled; ++i) {
      const s = list[i], card = cards[i];
      const what = card.querySelector('.what');
      what.textContent = 'running…';
      let opened;
      try {
        opened = await openUrl(s.scene, s.input);
      } catch (e) {
        opened = { ok: false, messages: e.message };
      }
      if (!opened.ok) {
        what.textContent = opened.messages.split('\n')[0];
        state.gallery.push({ name: s.name, error: opened.messages });
        continue;
      }
      const images = new Images();
      for (const [path, bytes] of opened.images) await images.add(path, bytes);
      const frames = api.scriptFrames() > 0 ? api.scriptFrames() : 300;
      let budget = performance.now() + 12;
      while (api.frame() < frames && !galleryRun.cancelled) {
        api.advance(STEP);
        if (performance.now() > budget) {
          what.textContent = `running… frame ${api.frame()} of ${frames}`;
          await nextPaint();
          budget = performance.now() + 12;
        }
      }
      if (galleryRun.cancelled) break;
      const canvas = card.querySelector('canvas');
      const dpr = window.devicePixelRatio || 1;
      canvas.width = Math.round(canvas.clientWidth * dpr) || 480;
      canvas.height = Math.round(canvas.width * api.screenHeight() / api.screenWidth());
      canvas.style.aspectRatio = `${api.screenWidth()} / ${api.screenHeight()}`;
      paint(canvas, images, 1, '', dpr);  // with gizmos, as the native gallery draws them
      const summary = api.finish().split('\n')[0];
      what.textContent = summary.replace(/^[0-9]+ frames?;? ?/, `${frames} frames: `);
      state.gallery.push({ name: s.name, summary, hash: api.traceHash() });
      api.messages();
      api.close();
      await nextPaint();
    }
    state.mode = 'gallery-done';
  }

  // [SECTION] Boot

  async function boot() {
    wireTools();
    wireDrop();
    try {
      await loadModule();
    } catch (e) {
      showMessages(`The engine did not load: ${e.message || e}\n`, true);
      state.mode = 'error';
      state.error = String(e.message || e);
      return;
    }
    const q = new URLSearchParams(location.search);
    const scene = q.get('scene');
    if (scene) {
      const options = { fixed: q.get('fixed') === '1' || q.has('bench'), bench: q.has('bench') };
      await play(() => openUrl(scene, q.get('input')), options);
    } else {
      await gallery();
    }
  }

  boot();
})();
