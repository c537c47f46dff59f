// The colouring book's service worker: on the first visit it keeps a copy of every
// file of the app, and from then on serves the app from that copy, so it starts
// without a network and can be added to a home screen. A new build (a new version,
// stamped in by the build) replaces the copy as a whole. Requests to other servers
// (promo, analytics) always go to the network.
"use strict";

var VERSION = "@WEB_VERSION@";
var CACHE = "colouring-book-" + VERSION;
var FILES = ["./", "index.html", "page.js", "page.css", "manifest.webmanifest", "icon-192.png", "icon-512.png",
             "resources.js", "resources.data", "colouring-book.js", "colouring-book.wasm"];

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // Revalidated, not fetched again: the page has just downloaded these files, and an
    // unchanged file costs a 304, so a first visit downloads the app once.
    return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: "no-cache" }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (key) {
      return key.indexOf("colouring-book-") === 0 && key !== CACHE;
    }).map(function (key) { return caches.delete(key); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(request, { ignoreSearch: true }).then(function (kept) {
      return kept || fetch(request);
    });
  }));
});
