// The page around the game: loading progress, errors in the page, the canvas's manners.
// The game's own half (the save in IndexedDB) is in pre.js, built into unearth.js.
(function () {
  'use strict';
  var cover = document.getElementById('cover');
  var fill = document.getElementById('fill');
  var status = document.getElementById('status');
  var canvas = document.getElementById('canvas');
  var failed = false;

  function show(text, fraction) {
    if (failed) return;
    status.textContent = text;
    if (fraction !== undefined) fill.style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
  }

  function fail(text) {
    if (failed) return;
    failed = true;
    cover.classList.remove('gone');
    cover.classList.add('failed');
    status.textContent = 'Unearth stopped: ' + text + '\n\nReload the page to try again.';
  }

  // No context menu on a long press, no page scroll or zoom on a drag.
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  ['touchstart', 'touchmove', 'touchend', 'gesturestart'].forEach(function (type) {
    canvas.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });

  // Flags for the game from the address: ?flags=--trace%20-%20--seed%201
  var flags = new URLSearchParams(location.search).get('flags');

  window.Module = {
    canvas: canvas,
    arguments: flags ? flags.split(' ').filter(function (w) { return w.length > 0; }) : [],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // Emscripten reports the packed content's download as "Downloading data... (got/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (m) show('Downloading… ' + Math.round(m[1] / 1048576 * 10) / 10 + ' of ' +
                  Math.round(m[2] / 1048576 * 10) / 10 + ' MB', 0.9 * m[1] / m[2]);
      else if (text) show('Starting…', 0.92);
    },
    monitorRunDependencies: function (left) { if (left === 0) show('Starting…', 0.95); },
    unearthShowError: fail,
    unearthFrameShown: function () {
      window.unearthFirstFrameMs = performance.now();
      fill.style.width = '100%';
      cover.classList.add('gone');
    },
    onAbort: function (what) { fail(String(what || 'the program was aborted')); },
  };
  window.addEventListener('error', function (e) { fail(e.message || 'a script error'); });
  window.addEventListener('unhandledrejection', function (e) { fail(String(e.reason && e.reason.message || e.reason)); });
  if (!document.createElement('canvas').getContext('webgl2'))
    fail('this browser has no WebGL 2, which the game draws with.');
  show('Downloading…', 0.02);
})();
