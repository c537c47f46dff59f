// Runs inside the app's module before it starts: the documents folder ("/documents",
// the per-user folder of engine/platform/web_system.cpp) lives in IndexedDB through
// emscripten's IDBFS. It is read back before the app starts and copied out after every
// file the app replaces there (engine/platform/web_host.cpp tells us), one copy at a
// time. When IndexedDB is refused (a private window, a blocked site) or full, the page
// says so and the app goes on with the folder in memory.

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var folder = "/documents";
  var storage = {
    folder: folder,
    usable: true,
    copying: false,
    again: false,
    waiting: [],
    problem: null,
    // Settles when every replaced file has been copied out (or the copy failed).
    settled: function () {
      if (!storage.copying && !storage.again) return Promise.resolve(storage.problem);
      return new Promise(function (resolve) { storage.waiting.push(resolve); });
    },
    fileReplaced: function (file) {
      if (!storage.usable || file.indexOf(folder + "/") !== 0) return;
      storage.copyOut();
    },
    copyOut: function () {
      if (storage.copying) {
        storage.again = true;
        return;
      }
      storage.copying = true;
      var finish = function (error) {
        storage.copying = false;
        if (error) storage.fail(error, "save");
        if (storage.again && storage.usable) {
          storage.again = false;
          storage.copyOut();
          return;
        }
        storage.again = false;
        var waiting = storage.waiting;
        storage.waiting = [];
        waiting.forEach(function (resolve) { resolve(storage.problem); });
      };
      try {
        FS.syncfs(false, finish);
      } catch (error) {
        finish(error);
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
