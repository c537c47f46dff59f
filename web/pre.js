// Runs inside the app's module before it starts: the documents folder ("/documents",
// the per-user folder of engine/platform/web_system.cpp) lives in IndexedDB, in
// emscripten's IDBFS layout (one record per path: timestamp, mode, contents).
//
// IDBFS reads the folder back before the app starts. Writing is ours: every file the
// app replaces, renames or removes there (engine/platform/web_host.cpp tells us) goes
// into the database at once, in one transaction started in the same moment, so a save made while the page
// is being left (pagehide) is already on its way. IDBFS's own copying-out would first
// read the whole database back, too late for a closing page, and in this emscripten it
// reports a failed write (a full disk) as success.
//
// When IndexedDB is refused (a private window, a blocked site) or full, the page says
// so and the app goes on with the folder in memory.

// The state dump the desktop's `state` script command writes, as an object, for the
// page's tests (what the gate asks, which scene runs, what the app asked the device
// for); null before the app runs. The install's analytics identifier stays out.
Module.colouringBookState = function () {
  if (!Module.colouringBookStarted) return null;
  var text = UTF8ToString(_colouringBookState());
  if (!text) return null;
  var state = JSON.parse(text);
  if (state.globals) delete state.globals.UUID;
  return state;
};

// Shows an alert as the app shows its own (drawn on the canvas by the engine) and
// answers, through a promise, the 1-based number of the button pressed.
var pageAlerts = { next: 1, waiting: {} };
Module.colouringBookAlert = function (title, message, buttons) {
  return new Promise(function (resolve, reject) {
    var token = pageAlerts.next++;
    pageAlerts.waiting[token] = resolve;
    var labels = (buttons || []).map(function (label) { return String(label).replace(/\n/g, " "); }).join("\n");
    if (!Module.colouringBookStarted || !ccall("colouringBookAlert", "number", ["string", "string", "string", "number"],
                                               [String(title), String(message), labels, token])) {
      delete pageAlerts.waiting[token];
      reject(new Error("the app is not running"));
    }
  });
};
Module.colouringBookAlertAnswered = function (token, button) {
  var resolve = pageAlerts.waiting[token];
  delete pageAlerts.waiting[token];
  if (resolve) resolve(button);
};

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
    // Runs `change(store)` in one write transaction of the documents' database.
    write: function (change) {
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
        change(store);
        if (transaction.commit) transaction.commit();
      } catch (error) {
        end(error);
      }
    },
    ours: function (file) {
      return storage.usable && file.indexOf(folder + "/") === 0;
    },
    // The folders between the documents folder and the file, then the file, so the
    // next start can rebuild it.
    putWithFolders: function (store, file) {
      var path = folder;
      var parts = file.substring(folder.length + 1).split("/");
      for (var i = 0; i < parts.length; ++i) {
        path += "/" + parts[i];
        IDBFS.loadLocalEntry(path, function (error, entry) {
          if (error) throw error;
          store.put(entry, path);
        });
      }
    },
    fileReplaced: function (file) {
      if (!storage.ours(file)) return;
      storage.write(function (store) { storage.putWithFolders(store, file); });
    },
    // A rename is the new name written and the old one deleted, in one transaction, so
    // the next start finds the file under exactly one of the two names.
    fileRenamed: function (from, to) {
      if (!storage.usable) return;
      var fromOurs = from.indexOf(folder + "/") === 0;
      var toOurs = to.indexOf(folder + "/") === 0;
      if (!fromOurs && !toOurs) return;
      storage.write(function (store) {
        if (toOurs) storage.putWithFolders(store, to);
        if (fromOurs) store.delete(from);
      });
    },
    fileRemoved: function (file) {
      if (!storage.ours(file)) return;
      storage.write(function (store) { store.delete(file); });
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
