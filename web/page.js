// The page around the colouring book: it starts the app once the window is in
// landscape (the app's content area is fixed at start, from the screen's size, by the
// same rule as on the desktop), keeps the canvas filling the window at that shape,
// shows a "turn your device" hint in portrait, and shows the app's storage problems.
"use strict";

(function () {
  var canvas = document.getElementById("canvas");
  var turn = document.getElementById("turn");
  var message = document.getElementById("message");
  var messageText = document.getElementById("message-text");
  // The screen the app runs on, in CSS pixels (the renderer adds the device's density).
  var screen = null;
  // Above this many device pixels on the long side the canvas is scaled up instead:
  // drawing more costs time and shows no more detail.
  var largestDevicePixels = 2560;

  function landscape() {
    return window.innerWidth >= window.innerHeight;
  }

  function fit() {
    var portrait = !landscape();
    turn.hidden = !portrait;
    if (!screen) return;
    var scale = Math.min(window.innerWidth / screen.width, window.innerHeight / screen.height);
    canvas.style.width = Math.floor(screen.width * scale) + "px";
    canvas.style.height = Math.floor(screen.height * scale) + "px";
  }

  function showMessage(text) {
    messageText.textContent = text;
    message.hidden = false;
  }
  document.getElementById("message-close").addEventListener("click", function () {
    message.hidden = true;
  });

  function start() {
    if (screen || !landscape() || !runtimeReady) return;
    var width = window.innerWidth;
    var height = window.innerHeight;
    var density = window.devicePixelRatio || 1;
    var shrink = Math.min(1, largestDevicePixels / (Math.max(width, height) * density));
    screen = { width: Math.max(1, Math.round(width * shrink)), height: Math.max(1, Math.round(height * shrink)) };
    fit();
    Module.callMain(["--device", "--screen", screen.width + "x" + screen.height]);
    Module.colouringBookStarted = true;
    Module.colouringBookStartedMs = performance.now();
    keepOfflineCopy();
  }

  // The service worker keeps the app for offline starts. It is registered once the app
  // runs, so that its copy revalidates what the page has downloaded by then instead of
  // downloading it a second time.
  function keepOfflineCopy() {
    // Asks the browser not to clear the pictures when it runs short of room.
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
    if (!("serviceWorker" in navigator) || location.protocol === "file:") return;
    navigator.serviceWorker.register("sw.js").catch(function (error) {
      console.warn("[page] no offline copy: " + error);
    });
  }

  // Sound starts with the first touch. A browser lets a page's audio start only from an
  // event that counts as the person's own action: a touch's end counts, its start does
  // not, and the start is all that emscripten's own resumer listens to, once, on a
  // phone (SDL takes the touch, so no mouse events follow). The audio is resumed here
  // on every such event while it is held, as a phone may hold it again (a call).
  function resumeSound() {
    var audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state === "suspended") {
      audio.resume().catch(function () {
        // Not this event's to start: the next one tries again.
      });
    }
  }
  ["touchend", "pointerup", "mousedown", "keydown"].forEach(function (name) {
    document.addEventListener(name, resumeSound, { capture: true, passive: true });
  });

  var runtimeReady = false;
  window.addEventListener("resize", function () {
    fit();
    start();
  });
  window.addEventListener("orientationchange", function () {
    fit();
    start();
  });

  window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () {
      runtimeReady = true;
      start();
    },
    colouringBookStorageProblem: function (problem) {
      var lost = " You can go on colouring, but what you colour now is gone when this page closes.";
      if (problem.kind === "full") {
        showMessage("The browser's storage is full, so the newest pictures could not be kept." + lost);
      } else {
        showMessage("This browser does not let the colouring book keep your pictures" +
                    " (a private window, or storage switched off for this site)." + lost);
      }
    },
    colouringBookEnded: function () {
      showMessage("The colouring book has closed. Reload the page to open it again.");
    }
  };
  fit();
})();
