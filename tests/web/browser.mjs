// What the browser tests share: the served page, a headless Chromium with a phone's
// screen, the game's trace read from the console, touches through the browser's input.
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const here = path.dirname(fileURLToPath(import.meta.url));

// A phone's screen in CSS pixels, drawn at pixel ratio 3.
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3 };

export function makeChecks() {
  const c = { passed: 0, failed: 0 };
  c.check = (ok, what, detail = '') => {
    if (ok) { c.passed++; console.log(`ok    ${what}`); }
    else { c.failed++; console.log(`FAIL  ${what}${detail ? ': ' + detail : ''}`); }
    return ok;
  };
  return c;
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no Chromium found on PATH (set CHROMIUM)');
}

// tools/serve-web on a free loopback port; resolves with its address.
export function serve(site) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(here, '..', '..', 'tools', 'serve-web'), '--bind', '127.0.0.1',
      '--port', '0', site], { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, UNEARTH_SERVE_QUIET: '1' } });
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = /http:\/\/localhost:(\d+)\//.exec(text);
      if (m) resolve({ server, url: `http://127.0.0.1:${m[1]}/` });
    });
    server.on('exit', (code) => reject(new Error(`serve-web ended (${code}): ${text}`)));
  });
}

export function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--disable-quic',
      '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ...extraArgs],
  });
}

export function phoneContext(browser) {
  return browser.newContext({ viewport: { width: PHONE.width, height: PHONE.height },
    deviceScaleFactor: PHONE.deviceScaleFactor, isMobile: true, hasTouch: true });
}

// The game's trace lines (JSON on the console) and everything else it said.
export class Trace {
  constructor(page, onEvent = null) {
    this.page = page;
    this.events = [];
    this.errors = [];
    page.on('console', (m) => {
      const text = m.text();
      if (text.startsWith('{')) {
        try {
          const e = JSON.parse(text);
          this.events.push(e);
          if (onEvent) onEvent(e);
          return;
        } catch { /* not a trace line */ }
      }
      if (m.type() === 'error' || /unearth:/.test(text)) this.errors.push(text);
    });
    page.on('pageerror', (e) => this.errors.push(String(e)));
  }
  has(pred) { return this.events.some(pred); }
  last(pred) { for (let i = this.events.length - 1; i >= 0; i--) if (pred(this.events[i])) return this.events[i]; return null; }
  // Waits for an event; false (with the reason in `this.why`) when it does not come in time.
  async until(pred, ms) {
    const end = Date.now() + ms;
    while (Date.now() < end) {
      if (this.has(pred)) return true;
      if (this.errors.length) break;
      await this.page.waitForTimeout(50);
    }
    this.why = `not seen in ${ms} ms${this.errors.length ? '; ' + this.errors.join(' | ') : ''}`;
    return false;
  }
}

// One finger through the browser's own input pipeline, as a phone's screen sends it.
export async function touch(cdp, type, x, y) {
  await cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
}

export const nextFrame = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));

// A short tap where a finger would land on a button.
export async function tap(page, cdp, x, y) {
  await touch(cdp, 'touchStart', x, y);
  for (let i = 0; i < 3; i++) await nextFrame(page);
  await touch(cdp, 'touchEnd', x, y);
}
