// Runs the browser build's unearth.js under Node, as `node unearth.js ARGS` would, and
// writes how long it took to the file named by UNEARTH_TIMING_FILE (one line of JSON):
//   startCpuMs / startWallMs  Node's start: from the process's start until main() is about
//                             to run (reading and compiling the WebAssembly, unpacking the content file)
//   runCpuMs / runWallMs      from there to the exit: the game itself
// CPU is the whole process's (every thread, so V8's background compiles count too).
//   UNEARTH_TIMING_FILE=out.json node bench/web/timed-run.cjs build-web/site/unearth.js ARGS...
'use strict';
const fs = require('fs');
const path = require('path');

const js = path.resolve(process.argv[2]);
const timingFile = process.env.UNEARTH_TIMING_FILE;
const cpuMs = () => { const u = process.cpuUsage(); return (u.user + u.system) / 1000; };
const wallMs = () => performance.now();  // from the process's start
let start = null;

// unearth.js starts with `var Module = typeof Module !== 'undefined' ? Module : {}`: run as
// the body of a function with a Module parameter, it takes this object and its hooks.
const Module = {
  onRuntimeInitialized() { start = { cpu: cpuMs(), wall: wallMs() }; },
};
process.on('exit', (code) => {
  if (!timingFile) return;
  const end = { cpu: cpuMs(), wall: wallMs() };
  const s = start || end;
  fs.writeFileSync(timingFile, JSON.stringify({
    exitCode: code, startCpuMs: s.cpu, startWallMs: s.wall, runCpuMs: end.cpu - s.cpu, runWallMs: end.wall - s.wall,
  }) + '\n');
});
// The game reads its arguments from process.argv[2...], as if started as `node unearth.js`.
process.argv.splice(1, 1);
const source = fs.readFileSync(js, 'utf8');
const moduleObject = { exports: {} };
new Function('require', '__dirname', '__filename', 'module', 'exports', 'Module', source)(
  require, path.dirname(js), js, moduleObject, moduleObject.exports, Module);
