// Runs inside the app's module before it starts: the documents folder ("/documents",
// the per-user folder of engine/platform/web_system.cpp) lives in IndexedDB, in
// emscripten's IDBFS layout (one record per path: timestamp, mode, contents).
//
// IDBFS reads the folder back before the app starts. Writing is ours: every file the
// app replaces there (engine/platform/web_host.cpp tells us) goes into the database at
// once, in one transaction started in the same moment, so a save made while the page
// is being left (pagehide) is already on its way. IDBFS's own copying-out would first
// read the whole database back, too late for a closing page, and in this emscripten it
// reports a failed write (a full disk) as success.
//
// When IndexedDB is refused (a private window, a blocked site) or full, the page says
// so and the app goes on with the folder in memory.

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var folder = "/documents";
  var storage = {
    folder: folder,
    usable: true,
    writing: 0,
    waiting: [],
    problem: null,
    // Settles when every write begun so far has ended; with the last problem, if any.
    settled: function () {
      if (storage.writing === 0) return Promise.resolve(storage.problem);
      return new Promise(function (resolve) { storage.waiting.push(resolve); });
    },
    fileReplaced: function (file) {
      if (!storage.usable || file.indexOf(folder + "/") !== 0) return;
      var db = IDBFS.dbs[folder];
      if (!db) {
        storage.fail(new Error("the database is not open"), "save");
        return;
      }
      var ended = false;
      var end = function (error) {
        if (ended) return;
        ended = true;
        storage.writing -= 1;
        if (error) storage.fail(error, "save");
        if (storage.writing === 0) {
          var waiting = storage.waiting;
          storage.waiting = [];
          waiting.forEach(function (resolve) { resolve(storage.problem); });
        }
      };
      storage.writing += 1;
      try {
        var transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        transaction.oncomplete = function () { end(null); };
        transaction.onabort = function () { end(transaction.error || new Error("the write was aborted")); };
        // The folders between the documents folder and the file, then the file, so the
        // next start can rebuild it.
        var path = folder;
        var parts = file.substring(folder.length + 1).split("/");
        for (var i = 0; i < parts.length; ++i) {
          path += "/" + parts[i];
          IDBFS.loadLocalEntry(path, function (error, entry) {
            if (error) throw error;
            store.put(entry, path);
          });
        }
        if (transaction.commit) transaction.commit();
      } catch (error) {
        end(error);
      }
    },
    fail: function (error, when) {
      var name = (error && error.name) || "";
      var full = name === "QuotaExceededError" || /quota/i.test(String(error && error.message));
      // A refused database stays refused for this page; a full one may have room later.
      if (!full) storage.usable = false;
      storage.problem = { kind: full ? "full" : "refused", when: when, detail: String((error && error.message) || error) };
      console.warn("[storage] cannot " + (when === "load" ? "open" : "save to") + " IndexedDB: " + storage.problem.detail);
      if (Module.colouringBookStorageProblem) Module.colouringBookStorageProblem(storage.problem);
    }
  };
  Module.colouringBookStorage = storage;

  FS.mkdir(folder);
  try {
    FS.mount(IDBFS, {}, folder);
  } catch (error) {
    storage.fail(error, "load");
    return;
  }
  addRunDependency("colouring-book-documents");
  var answered = false;
  var loaded = function (error) {
    if (answered) return;
    answered = true;
    if (!error && !IDBFS.dbs[folder]) error = new Error("IndexedDB did not open");
    if (error) storage.fail(error, "load");
    removeRunDependency("colouring-book-documents");
  };
  // A database that never answers (a blocked upgrade, a stuck browser) must not keep
  // the app from starting; it then runs with the folder in memory.
  setTimeout(function () {
    if (!answered) loaded(new Error("IndexedDB did not answer within 10 seconds"));
  }, 10000);
  try {
    FS.syncfs(true, loaded);
  } catch (error) {
    loaded(error);
  }
});
