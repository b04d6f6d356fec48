// The first stage played to its clear by touch alone, in headless Chromium with a phone's
// screen (390 x 844 CSS pixels, pixel ratio 3, touch): a tap on TAP TO DIG, then one
// held thumb that drags the aim from spot to spot over the block and holds it there while
// the spot still gives soil, until the stage is cleared; a tap on NEXT starts the next
// stage; the browser's save holds it and the crystals, and after a reload the game goes
// on from that save.
//
// The finger only reads what a player sees: where the aim is (it moves 1.2 pixels per
// pixel of drag, from where it stood when the press began) and whether a hold still digs
// soil there (the game's trace on the console, the dig the player watches). Frame times
// are the browser's own, so the path is chosen as the digging goes, not replayed.
//
//   [UNEARTH_WEB_SEED=S] node tests/web/clear-by-touch.mjs SITE_DIR [OUT_DIR]
// Needs playwright-core (NODE_PATH) and a Chromium on PATH or in $CHROMIUM.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PHONE, makeChecks, serve, launch, phoneContext, Trace, touch, nextFrame, tap } from './browser.mjs';

const site = path.resolve(process.argv[2] || 'build-web/site');
const outDir = path.resolve(process.argv[3] || path.join(site, '..', 'clear-test'));
mkdirSync(outDir, { recursive: true });
const W = PHONE.width, H = PHONE.height;
const tally = makeChecks();
const check = tally.check;
const started = Date.now();
const seconds = (from) => ((Date.now() - from) / 1000).toFixed(1);

// The layout a player sees on this screen, in CSS pixels from the top left. The scene
// places the aim at (360, 560) of its 720 x 1280 design, from the bottom left, scaled to
// the screen; NEXT is 220 design units above the bottom edge, the overlay scaled to fit
// the width; TAP TO DIG covers the screen, its label low.
const AIM_START = { x: W * (360 / 720), y: H * (1 - 560 / 1280) };
const AIM_PER_DRAG = 1.2;
const NEXT_BUTTON = { x: W / 2, y: H - 220 * (W / 720) };
const TAP_TO_DIG = { x: W / 2, y: H * 0.78 };
// Where the thumb rests to drag: below the block, clear of the buttons at the sides.
const THUMB = { x: W / 2, y: H * 0.75 };

const isState = (to) => (e) => e.event === 'state' && e.to === to;

// One held thumb steering the aim. It knows where the aim is from its own drags, as a
// player's eye does.
class Thumb {
  constructor(page, cdp, trace) {
    Object.assign(this, { page, cdp, trace });
    this.aim = { ...AIM_START };
    this.down = false;
  }
  async press() {
    this.anchor = { ...THUMB };
    this.anchorAim = { ...this.aim };
    this.at = { ...THUMB };
    await touch(this.cdp, 'touchStart', this.at.x, this.at.y);
    // The game takes the press's anchors on its first held frame.
    await nextFrame(this.page);
    await nextFrame(this.page);
    this.down = true;
  }
  async lift() {
    if (!this.down) return;
    await touch(this.cdp, 'touchEnd', this.at.x, this.at.y);
    await nextFrame(this.page);
    this.down = false;
  }
  // Drags the aim to `to` over a few frames, as a thumb slides.
  async moveAimTo(to, frames = 2) {
    const from = { ...this.aim };
    for (let i = 1; i <= frames; i++) {
      const a = { x: from.x + ((to.x - from.x) * i) / frames, y: from.y + ((to.y - from.y) * i) / frames };
      this.at = { x: this.anchor.x + (a.x - this.anchorAim.x) / AIM_PER_DRAG,
        y: this.anchor.y + (a.y - this.anchorAim.y) / AIM_PER_DRAG };
      await touch(this.cdp, 'touchMove', this.at.x, this.at.y);
      await nextFrame(this.page);
    }
    this.aim = { ...to };
  }
}

// Spots for the aim over the block, a cube or two apart, nearest `centre` first.
function spots(centre) {
  const step = 30;
  const list = [];
  for (let i = -5; i <= 5; i++) {
    for (let j = -5; j <= 5; j++) {
      if (Math.hypot(i, j) > 5.2) continue;
      const p = { x: AIM_START.x + i * step, y: AIM_START.y + j * step };
      list.push({ ...p, d: Math.hypot(p.x - centre.x, p.y - centre.y) });
    }
  }
  return list.sort((a, b) => a.d - b.d);
}

// Holds the aim on each spot while the hold still digs soil there, then slides on; the
// block turns and the digging opens it, so every round goes over the spots again. The
// search starts where the aim starts (the scene buries the object near the middle of the
// block) and, each time a star of the bar lights, moves its centre to where the last few
// spots dug soil: the soil that counts is around there.
async function digUntilCleared(thumb, trace, ms, onEvent) {
  const end = Date.now() + ms;
  const cleared = () => trace.has((e) => e.event === 'clear');
  const stats = { ticks: 0, cubes: 0, visits: 0, moves: [] };
  let centre = { ...AIM_START };
  let star = false;
  const recent = [];
  let seen = trace.events.length;
  const take = (from) => {
    const found = [];
    for (; seen < trace.events.length; seen++) {
      const e = trace.events[seen];
      onEvent(e);
      if (e.event === 'sound' && e.name === 'star') star = true;
      if (e.event !== 'dig') continue;
      stats.ticks++;
      stats.cubes += e.cubes;
      if (e.frame >= from) found.push(e);
    }
    return found;
  };
  const lastFrame = () => (trace.events.length ? trace.events[trace.events.length - 1].frame : 0);
  await thumb.press();
  while (Date.now() < end && !cleared()) {
    for (const spot of spots(centre)) {
      if (Date.now() >= end || cleared()) break;
      await thumb.moveAimTo(spot);
      // Digs from two frames on are surely at the spot (the console runs a frame behind).
      const from = lastFrame() + 2;
      take(Infinity);
      stats.visits++;
      let here = 0, cubes = 0;
      for (;;) {
        await nextFrame(thumb.page);
        const digs = take(from);
        here += digs.length;
        for (const e of digs) cubes += e.cubes;
        // Nothing more under the aim here (dug through, or off the block): slide on.
        if (digs.some((e) => e.cubes === 0) || here >= 10 || cleared() || Date.now() >= end) break;
      }
      if (cubes > 0) { recent.push(spot); if (recent.length > 4) recent.shift(); }
      if (star && recent.length) {
        star = false;
        centre = { x: recent.reduce((a, p) => a + p.x, 0) / recent.length,
          y: recent.reduce((a, p) => a + p.y, 0) / recent.length };
        stats.moves.push(`${Math.round(centre.x - AIM_START.x)},${Math.round(centre.y - AIM_START.y)}`);
        break;
      }
    }
  }
  take(Infinity);
  await thumb.lift();
  return stats;
}

// The save file as the browser keeps it in IndexedDB (the game's folder is mounted at
// /libsdl), read with SQLite: { key: value } of its prefs table.
async function savedPrefs(page) {
  const files = await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/libsdl');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { resolve([]); return; }
      const all = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      const out = [];
      all.onsuccess = () => {
        const c = all.result;
        if (!c) { resolve(out); return; }
        if (c.value.contents) out.push({ name: String(c.key), bytes: Array.from(c.value.contents) });
        c.continue();
      };
      all.onerror = () => reject(all.error);
    };
  }));
  const save = files.find((f) => /\.sqlite3$/.test(f.name));
  if (!save) return null;
  const file = path.join(outDir, 'saved.sqlite3');
  writeFileSync(file, Buffer.from(save.bytes));
  const rows = execFileSync('python3', ['-c',
    'import json, sqlite3, sys; db = sqlite3.connect(sys.argv[1]); ' +
    'print(json.dumps(dict(db.execute("SELECT key, value FROM prefs"))))', file]).toString();
  return JSON.parse(rows);
}

const { server, url } = await serve(site);
const browser = await launch();
try {
  const context = await phoneContext(browser);
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const trace = new Trace(page);
  // Seed 1, as the page test; UNEARTH_WEB_SEED tries the steering on other buried spots.
  const gameUrl = url + '?flags=' + encodeURIComponent(`--trace - --seed ${process.env.UNEARTH_WEB_SEED || 1}`);
  const shot = (name) => page.screenshot({ path: path.join(outDir, name) });

  await page.goto(gameUrl);
  check(await trace.until(isState('SpawnPerformanceComplete'), 120000), 'the start screen is shown', trace.why);
  await tap(page, cdp, TAP_TO_DIG.x, TAP_TO_DIG.y);
  check(await trace.until(isState('ingame'), 60000), 'a touch on TAP TO DIG starts the stage', trace.why);

  // A new save holds no stage: the game's start takes none back (the check after the reload
  // relies on that).
  check(!trace.has((e) => e.event === 'prefs' && e.key === 'RecentSmallStage'),
    'a first visit starts from a new save');

  const digStart = Date.now();
  let stars = 0;
  const stats = await digUntilCleared(new Thumb(page, cdp, trace), trace, 240000, (e) => {
    // Pictures for the eye when the bar's middle and last stars light (taken between
    // touches, never awaited by them).
    if (e.event !== 'sound' || e.name !== 'star') return;
    if (++stars === 2) shot('digging.png').catch(() => {});
    if (stars === 3) shot('nearly-cleared.png').catch(() => {});
  });
  const digSeconds = seconds(digStart);
  console.log(`dug ${stats.cubes} cubes in ${stats.ticks} dig ticks, ${stats.visits} spots, ${digSeconds} s` +
    ` (the search moved at the stars to ${stats.moves.join('; ') || 'nowhere'} px from the aim's start)`);
  const clear = trace.has((e) => e.event === 'clear');
  check(clear, 'holding and dragging the aim by touch clears the stage',
    `not cleared after ${digSeconds} s, ${stats.ticks} dig ticks`);

  if (clear) {
    check(await trace.until(isState('ClearPerformancing'), 30000), 'the clear show begins', trace.why);
    await shot('clear-show.png');
    check(await trace.until(isState('ClearPerformanceComplete'), 60000), 'the clear show ends', trace.why);
    await shot('cleared.png');
    const crystals = trace.last((e) => e.event === 'crystal');
    const before = trace.events.length;
    await tap(page, cdp, NEXT_BUTTON.x, NEXT_BUTTON.y);
    const next = (e) => e.event === 'spawn' && e.stage && e.stage[0] === 0 && e.stage[1] === 1;
    check(await trace.until((e) => trace.events.indexOf(e) >= before && next(e), 60000) &&
      await trace.until((e) => trace.events.indexOf(e) >= before && isState('ingame')(e), 60000),
    'a tap on NEXT starts the next stage, (0, 1)', trace.why);
    await shot('next-stage.png');

    // The save reaches IndexedDB soon after it is written.
    let saved = null;
    const want = { RecentBigStage: 0, RecentSmallStage: 1, Diamond_Local: crystals ? crystals.count : 0 };
    const until = Date.now() + 10000;
    while (Date.now() < until) {
      saved = await savedPrefs(page);
      if (saved && Object.entries(want).every(([k, v]) => (saved[k] ?? 0) === v)) break;
      await page.waitForTimeout(250);
    }
    check(saved && Object.entries(want).every(([k, v]) => (saved[k] ?? 0) === v),
      'the browser keeps the next stage and the crystals in its save',
      `wanted ${JSON.stringify(want)}, IndexedDB holds ${JSON.stringify(saved)}`);

    // The next visit goes on from that save.
    const events = trace.events.length;
    await page.reload();
    trace.events.splice(0, events);
    check(await trace.until(isState('SpawnPerformanceComplete'), 120000), 'the start screen after a reload', trace.why);
    // Every start begins the saved big stage at its first small stage: the game says so in
    // its trace, which it does only when the save held a later one.
    check(trace.has((e) => e.event === 'prefs' && e.key === 'RecentSmallStage' && e.value === 0),
      'after a reload the game reads the cleared stage from the save');
    await shot('reloaded.png');
    await tap(page, cdp, TAP_TO_DIG.x, TAP_TO_DIG.y);
    check(await trace.until(isState('ingame'), 60000), 'TAP TO DIG starts the stage after the reload', trace.why);
    const thumb = new Thumb(page, cdp, trace);
    const hasCrystal = (e) => e.event === 'crystal';
    await thumb.press();
    for (const spot of spots(AIM_START)) {
      if (trace.has(hasCrystal)) break;
      await thumb.moveAimTo(spot);
      for (let i = 0; i < 4 && !trace.has(hasCrystal); i++) await nextFrame(page);
    }
    await thumb.lift();
    const first = trace.events.find(hasCrystal);
    check(first && first.count === want.Diamond_Local + 1, 'after a reload the crystal count goes on from the saved one',
      `saved ${want.Diamond_Local}, the next crystal counted ${first ? first.count : 'none'}`);
  }
  check(trace.errors.length === 0, 'no error on the page', trace.errors.join(' | '));
  writeFileSync(path.join(outDir, 'trace.jsonl'), trace.events.map((e) => JSON.stringify(e)).join('\n') + '\n');
} finally {
  await browser.close();
  server.kill();
}
console.log(`web clear by touch: ${tally.passed} passed, ${tally.failed} failed, ${seconds(started)} s` +
  ` (pictures in ${outDir})`);
process.exit(tally.failed ? 1 : 0);
