// Built into unearth.js ahead of the game. The save folder (SDL's preference path under
// /libsdl) lives in IndexedDB: it is read back before main() runs, so the save store
// opens the player's save, and copied back after each frame that wrote the save and
// whenever the page is hidden or closed.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  if (typeof window === 'undefined' || typeof indexedDB === 'undefined') return;  // Node: no IndexedDB
  var dir = '/libsdl';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('unearth-save');
  FS.syncfs(true, function (err) {
    if (err) console.warn('unearth: the saved game could not be read from IndexedDB:', err);
    else stored = localPaths();  // what was read back is what IndexedDB holds
    removeRunDependency('unearth-save');
  });

  // The copy back is one IndexedDB transaction whose writes are all asked for at once, in
  // the caller's task: a page that is being closed gets no later task, so a copy that first
  // read IndexedDB and wrote in its answer (FS.syncfs) could be cut off before it wrote,
  // losing the last crystal. The folder is tiny (one save file), so it is written whole.
  var stored = null;  // the paths IndexedDB holds, as of the last copy
  function localPaths() {
    var paths = [];  // under the folder, as IDBFS names them (the folder itself is not one)
    (function walk(folder) {
      FS.readdir(folder).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = folder + '/' + name;
        paths.push(path);
        if (FS.isDir(FS.stat(path).mode)) walk(path);
      });
    })(dir);
    return paths;
  }
  function store() {
    if (timer) { clearTimeout(timer); timer = 0; }
    var db = IDBFS.dbs[dir];
    if (!db || stored === null) return;  // not read back yet: nothing of this visit to keep
    try {
      var local = localPaths();
      var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
      var files = tx.objectStore(IDBFS.DB_STORE_NAME);
      local.forEach(function (path) {
        IDBFS.loadLocalEntry(path, function (err, entry) {
          if (err) throw err;
          files.put(entry, path);
        });
      });
      stored.forEach(function (path) { if (local.indexOf(path) < 0) files.delete(path); });
      tx.onerror = function (e) { console.error('unearth: the game could not be saved to IndexedDB:', tx.error); e.preventDefault(); };
      stored = local;
    } catch (err) {
      console.error('unearth: the game could not be saved to IndexedDB:', err);
    }
  }
  var timer = 0;
  // A burst of writes (a stage's end writes several keys) is one copy, made once the frame
  // that wrote them is over.
  Module['unearthSaveWritten'] = function () { if (!timer) timer = setTimeout(store, 0); };
  document.addEventListener('visibilitychange', function () { if (document.visibilityState === 'hidden') store(); });
  window.addEventListener('pagehide', store);
});

