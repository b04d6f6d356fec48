// Built into unearth.js ahead of the game. The save folder (SDL's preference path under
// /libsdl) lives in IndexedDB: it is read back before main() runs, so the save store
// opens the player's save, and copied back soon after each save write and whenever the
// page is hidden or closed. One copy at a time; a write during a copy asks for another.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof window === 'undefined' || typeof indexedDB === 'undefined') return;  // Node: no IndexedDB
  var dir = '/libsdl';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('unearth-save');
  FS.syncfs(true, function (err) {
    if (err) console.warn('unearth: the saved game could not be read from IndexedDB:', err);
    removeRunDependency('unearth-save');
  });

  var running = false, again = false, timer = 0;
  function store() {
    if (timer) { clearTimeout(timer); timer = 0; }
    if (running) { again = true; return; }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.error('unearth: the game could not be saved to IndexedDB:', err);
      if (again) { again = false; store(); }
    });
  }
  // A burst of writes (a stage's end writes several keys) is one copy.
  Module['unearthSaveWritten'] = function () { if (!timer) timer = setTimeout(store, 200); };
  document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'hidden') store(); });
  window.addEventListener('pagehide', store);
});

