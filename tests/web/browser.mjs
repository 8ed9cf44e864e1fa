// What the page's tests and its benchmark share: a static server of the page's folder on
// 127.0.0.1 (a port of the system's choosing) and Debian's chromium, headless, driven by
// playwright-core. Chromium is the one on PATH, or P2D_CHROMIUM.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png',
};

// Serves `root` read-only, and each folder of `mounts` ({ 'fixtures': DIR }) under its name;
// nothing outside them (a resolved path must stay inside its folder).
export async function serve(root, mounts = {}) {
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url, 'http://127.0.0.1');
      const rel = decodeURIComponent(url.pathname).replace(/^\/+/, '');
      const top = rel.split('/')[0];
      const mounted = Object.hasOwn(mounts, top);
      const base = path.resolve(mounted ? mounts[top] : root);
      const inner = mounted ? rel.slice(top.length) : rel;
      let file = path.resolve(base, '.' + path.sep + inner);
      if (file !== base && !file.startsWith(base + path.sep)) throw new Error('outside');
      if ((await stat(file)).isDirectory()) file = path.join(file, 'index.html');
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404, { 'content-type': 'text/plain' });
      res.end('not found');
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

export function chromiumPath() {
  if (process.env.P2D_CHROMIUM) return process.env.P2D_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh installs Debian\'s)');
}

// Headless chromium with no connection of its own to anywhere (this machine's network is
// closed, and a test needs none); without its sandbox only as root, where it refuses to start.
export async function launch() {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args,
    chromiumSandbox: process.getuid?.() !== 0 });
}
