// Time from opening the page to the first frame drawn, in headless Chromium with a phone's
// screen (390 x 844, pixel ratio 3, touch), over fresh browser contexts (no cache), and the
// download's size as served (gzip). Prints each run and the median.
//   NODE_PATH=~/.cache/unearth-web/node/node_modules node bench/web/first-frame.mjs [SITE_DIR] [RUNS]
import { spawn, execFileSync } from 'node:child_process';
import { readdirSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { chromium } = require('playwright-core');
const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] || 'build-web/site');
const runs = Number(process.argv[3] || 5);

let total = 0;
for (const f of readdirSync(site).sort()) {
  if (f.endsWith('.gz')) continue;
  const gz = path.join(site, f + '.gz');
  let size = statSync(path.join(site, f)).size;
  let note = '';
  try { size = statSync(gz).size; note = ' (gzip)'; } catch { /* served as it is */ }
  total += size;
  console.log(`${f.padEnd(14)} ${(size / 1024).toFixed(0).padStart(6)} KiB${note}`);
}
console.log(`download       ${(total / 1048576).toFixed(2).padStart(6)} MiB in all`);

const server = spawn('python3', [path.join(here, '..', '..', 'tools', 'serve-web'), '--bind', '127.0.0.1', '--port', '0',
  site], { stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, UNEARTH_SERVE_QUIET: '1' } });
const url = await new Promise((resolve) => {
  let text = '';
  server.stdout.on('data', (d) => {
    text += d;
    const m = /http:\/\/localhost:(\d+)\//.exec(text);
    if (m) resolve(`http://127.0.0.1:${m[1]}/`);
  });
});
const exe = process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const browser = await chromium.launch({ executablePath: exe, headless: true,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--disable-quic',
    '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'] });
const times = [];
try {
  for (let i = 0; i < runs; i++) {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
      isMobile: true, hasTouch: true });
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.unearthFirstFrameMs !== undefined, null, { timeout: 120000 });
    const ms = await page.evaluate(() => window.unearthFirstFrameMs);
    times.push(ms);
    console.log(`run ${i + 1}: first frame ${ms.toFixed(0)} ms after navigation started`);
    await context.close();
  }
} finally {
  await browser.close();
  server.kill();
}
times.sort((a, b) => a - b);
console.log(`first frame: median ${times[Math.floor(times.length / 2)].toFixed(0)} ms, min ${times[0].toFixed(0)}, ` +
  `max ${times[times.length - 1].toFixed(0)} (${runs} runs)`);
