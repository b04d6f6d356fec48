// Runs the browser build's unearth.js under Node with a folder of the host copied into its
// in-memory file system at the same path first, so `--content DIR` means the same folder
// to both builds (and their messages name the same paths).
//   node tests/web/run-with-folder.cjs WEB_JS HOST_DIR ARGS...
'use strict';
const fs = require('fs');
const path = require('path');

const js = path.resolve(process.argv[2]);
const folder = path.resolve(process.argv[3]);

function copyInto(Module, dir) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      Module.FS_createPath('/', full.slice(1), true, true);
      copyInto(Module, full);
    } else if (entry.isFile()) {
      Module.FS_createDataFile(dir, entry.name, fs.readFileSync(full), true, true, false);
    }
  }
}

// unearth.js starts with `var Module = typeof Module !== 'undefined' ? Module : {}`: run as
// the body of a function with a Module parameter, it takes this object and its hooks.
const Module = {
  preRun: [() => {
    Module.FS_createPath('/', folder.slice(1), true, true);
    copyInto(Module, folder);
  }],
};
// The game reads its arguments from process.argv[2...], as if started as `node unearth.js`.
process.argv.splice(1, 2);
const source = fs.readFileSync(js, 'utf8');
const moduleObject = { exports: {} };
new Function('require', '__dirname', '__filename', 'module', 'exports', 'Module', source)(
  require, path.dirname(js), js, moduleObject, moduleObject.exports, Module);
