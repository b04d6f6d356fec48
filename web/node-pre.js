// Put ahead of everything in unearth.js. Under Node (a headless run) its files are found
// beside unearth.js whatever the working folder, and the WebAssembly is handed over as
// bytes: Emscripten 3.1 would fetch() it by its file path, which Node's fetch refuses.
if (typeof process === 'object' && process.versions && process.versions.node) {
  var Module = typeof Module !== 'undefined' ? Module : {};
  Module['locateFile'] = function (name) { return require('path').join(__dirname, name); };
  if (!Module['wasmBinary']) Module['wasmBinary'] = require('fs').readFileSync(Module['locateFile']('unearth.wasm'));
}
