// The served page in headless Chromium with a phone's screen (390 x 844 CSS pixels, pixel
// ratio 3, touch): the first frame is drawn, a touch on TAP TO DIG starts the stage, drags
// dig it (the game's trace, on the console, shows ingame, dig and crystal events), and
// after a reload the crystal count goes on from the saved one; the canvas follows a turn to
// landscape; a start-up failure is shown on the page. Sound: the audio context runs after
// the first touch (Chromium holds it until a gesture, as a phone's browser does), the
// game's samples reach Web Audio, and a hidden page is silent until it is shown again.
//
//   node tests/web/page-test.mjs SITE_DIR [OUT_DIR]
// Needs playwright-core (NODE_PATH) and a Chromium on PATH or in $CHROMIUM.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { PHONE, Trace, launch, makeChecks, nextFrame, phoneContext, serve, tap, touch } from './browser.mjs';

const site = path.resolve(process.argv[2] || 'build-web/site');
const outDir = path.resolve(process.argv[3] || path.join(site, '..', 'page-test'));
mkdirSync(outDir, { recursive: true });
const W = PHONE.width, H = PHONE.height;

const checks = makeChecks();
const check = checks.check;
// Waits for a trace event; a check that fails, with the reason, when it does not come in time.
async function until(trace, pred, what, ms) {
  return (await trace.until(pred, ms)) || check(false, what, trace.why);
}

// The start panel is one button; its label sits low on the screen.
const tapToDig = (page, cdp) => tap(page, cdp, W / 2, H * 0.78);

// One held finger sweeping the aim over the block row by row, as a player digs.
async function dig(page, cdp, trace, stopWhen, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end && !trace.has(stopWhen)) {
    let x = W * 0.45, y = H * 0.68;
    await touch(cdp, 'touchStart', x, y);
    await nextFrame(page);
    for (let row = 0; row < 8 && !trace.has(stopWhen); row++) {
      const dir = row % 2 ? -1 : 1;
      for (let i = 0; i < 14; i++) {
        x += dir * 4;
        await touch(cdp, 'touchMove', x, y);
        await nextFrame(page);
      }
      y -= 6;
    }
    await touch(cdp, 'touchEnd', x, y);
    await nextFrame(page);
  }
}

async function openGame(context, url, trace) {
  const page = trace.page;
  const opened = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.unearthFirstFrameMs !== undefined, null, { timeout: 120000 });
  return { firstFrameMs: await page.evaluate(() => window.unearthFirstFrameMs), wallMs: Date.now() - opened };
}

// The page's audio: SDL's Web Audio context and the loudest sample the game's audio node
// sent out during `ms` of audio time and at least four looks (an analyser taps that
// node's output), or null without one. Audio time, because a busy page runs its timers
// late. The mix is exactly zero when muted; sound is well above 0.001.
async function sound(page, ms) {
  return page.evaluate(async (ms) => {
    const sdl = window.Module && window.Module.SDL2;
    const context = sdl && sdl.audioContext;
    const node = sdl && sdl.audio && sdl.audio.scriptProcessorNode;
    if (!context || !node) return { state: context ? context.state : 'none', peak: null };
    if (!window.testAnalyser) {
      window.testAnalyser = context.createAnalyser();
      window.testAnalyser.fftSize = 2048;
      node.connect(window.testAnalyser);
      // Until a whole window has gone through it, the analyser holds zeros.
      window.testAnalyserFrom = context.currentTime + 2 * window.testAnalyser.fftSize / context.sampleRate;
    }
    const samples = new Float32Array(window.testAnalyser.fftSize);
    const from = Math.max(context.currentTime, window.testAnalyserFrom);
    const giveUp = performance.now() + 10 * ms + 5000;
    let peak = 0, reads = 0;
    while ((reads < 4 || context.currentTime < from + ms / 1000) && performance.now() < giveUp) {
      await new Promise((r) => setTimeout(r, 15));
      if (context.currentTime < from) continue;
      window.testAnalyser.getFloatTimeDomainData(samples);
      for (const v of samples) peak = Math.max(peak, Math.abs(v));
      reads++;
    }
    return { state: context.state, peak: reads ? peak : null, reads };
  }, ms);
}
// Tells the page it is hidden (or shown again) the way the browser does when the player
// switches away: the document's visibility and its visibilitychange event.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    if (hidden) {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    } else {
      delete document.visibilityState;
      delete document.hidden;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

const { server, url } = await serve(site);
// Chromium holds audio until a gesture, as a phone's browser does.
const browser = await launch(['--autoplay-policy=user-gesture-required']);
try {
  const context = await phoneContext(browser);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const trace = new Trace(page);
  const gameUrl = url + '?flags=' + encodeURIComponent('--trace - --seed 1');

  const first = await openGame(context, gameUrl, trace);
  console.log(`first frame ${first.firstFrameMs.toFixed(0)} ms after navigation started`);
  check(trace.errors.length === 0, 'the page starts without an error', trace.errors.join(' | '));
  const canvas = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight, scrollH: document.body.scrollHeight,
      cover: getComputedStyle(document.getElementById('cover')).pointerEvents };
  });
  check(canvas.cssW === W && canvas.cssH === H, 'the canvas fills the viewport', JSON.stringify(canvas));
  check(canvas.w * canvas.h <= 720 * 1280 * 1.05 && canvas.w > W, 'the pixel ratio is capped near the design size',
    JSON.stringify(canvas));
  // The block rises into place before the start panel takes a touch.
  check(await until(trace, (e) => e.event === 'state' && e.to === 'SpawnPerformanceComplete', 'the start screen',
    60000), 'the start screen is shown');
  await page.screenshot({ path: path.join(outDir, 'start.png') });

  const silent = await sound(page, 0);
  await tapToDig(page, cdp);
  check(await until(trace, (e) => e.event === 'state' && e.to === 'ingame', 'ingame', 60000),
    'a touch on TAP TO DIG starts the stage');
  // The stage's music is playing by now (it fades in over a second and a half).
  const playing = await sound(page, 2500);
  check(silent.state === 'none' && playing.state === 'running', 'the audio starts with the first touch',
    `before it ${silent.state}, after it ${playing.state}`);
  check(playing.peak > 0.001, 'the game sends sound to the page', JSON.stringify(playing));
  await setHidden(page, true);
  await page.waitForTimeout(300);
  const hidden = await sound(page, 1000);
  check(hidden.peak !== null && hidden.peak < 1e-4, 'a hidden page is silent', JSON.stringify(hidden));
  await setHidden(page, false);
  await page.waitForTimeout(300);
  const back = await sound(page, 1000);
  check(back.peak > 0.001, 'the sound comes back when the page is shown', JSON.stringify(back));
  await dig(page, cdp, trace, (e) => e.event === 'crystal', 90000);
  check(trace.has((e) => e.event === 'dig'), 'a drag digs (dig events in the trace)');
  const crystal = trace.last((e) => e.event === 'crystal');
  check(crystal !== null, 'digging finds a crystal');
  await page.screenshot({ path: path.join(outDir, 'dug.png') });
  const scrolled = await page.evaluate(() => [window.scrollX, window.scrollY, visualViewport.scale]);
  check(scrolled[0] === 0 && scrolled[1] === 0 && scrolled[2] === 1, 'drags neither scroll nor zoom the page',
    JSON.stringify(scrolled));

  if (crystal) {
    const before = trace.last((e) => e.event === 'crystal').count;
    // The player closes the page right after the crystal; the next visit goes on from it.
    const events = trace.events.length;
    await page.reload();
    await page.waitForFunction(() => window.unearthFirstFrameMs !== undefined, null, { timeout: 120000 });
    trace.events.splice(0, events);
    await until(trace, (e) => e.event === 'state' && e.to === 'SpawnPerformanceComplete', 'the start screen again',
      60000);
    await tapToDig(page, cdp);
    await until(trace, (e) => e.event === 'state' && e.to === 'ingame', 'ingame again', 60000);
    await dig(page, cdp, trace, (e) => e.event === 'crystal', 90000);
    const next = trace.events.find((e) => e.event === 'crystal');
    check(next !== null && next.count === before + 1, 'a reload keeps the crystal count',
      `before the reload ${before}, the next crystal after it counted ${next ? next.count : 'none'}`);
  }
  // A phone's browser suspends a page's audio now and then (a call, another app's sound);
  // the player's next touch brings it back. (Late in the run, away from the save check: a
  // touch here may dig up a crystal.)
  await page.evaluate(() => window.Module.SDL2.audioContext.suspend());
  await touch(cdp, 'touchStart', W * 0.45, H * 0.68);
  await nextFrame(page);
  await touch(cdp, 'touchEnd', W * 0.45, H * 0.68);
  await page.waitForTimeout(300);
  const resumed = await sound(page, 1000);
  check(resumed.state === 'running' && resumed.peak > 0.001, 'a touch resumes suspended audio', JSON.stringify(resumed));
  // A phone turned on its side: the canvas follows the new shape at the next frame.
  await page.setViewportSize({ width: H, height: W });
  await nextFrame(page);
  await nextFrame(page);
  const turned = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight };
  });
  check(turned.cssW === H && turned.cssH === W && turned.w > turned.h && turned.w * turned.h <= 720 * 1280 * 1.05,
    'the canvas follows a turn to landscape', JSON.stringify(turned));
  await page.screenshot({ path: path.join(outDir, 'landscape.png') });

  // A start-up failure is told on the page, not left as a blank canvas.
  const broken = await context.newPage();
  await broken.goto(url + '?flags=' + encodeURIComponent('--prefs-memory --content /no-such-folder'));
  let shown = '';
  try {
    await broken.waitForFunction(() => document.getElementById('cover').classList.contains('failed'), null,
      { timeout: 60000 });
    shown = await broken.evaluate(() => document.getElementById('status').textContent);
  } catch { /* not shown */ }
  check(/content folder not found/.test(shown) && /no-such-folder/.test(shown), 'a start-up error is shown on the page',
    shown || 'no message on the page');
  await broken.close();
  writeFileSync(path.join(outDir, 'trace.jsonl'), trace.events.map((e) => JSON.stringify(e)).join('\n') + '\n');
} finally {
  await browser.close();
  server.kill();
}
console.log(`web page: ${checks.passed} passed, ${checks.failed} failed`);
process.exit(checks.failed ? 1 : 0);
