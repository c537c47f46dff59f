// Two things a browser does its own way: a server that takes a request and never
// answers (the request gives up after its idle timeout and the app goes on), and
// sound, which a browser lets start only from a person's own action (the first touch).
"use strict";
const assert = require("node:assert/strict");
const http = require("http");
const { after, before, describe, test } = require("node:test");
const web = require("./browser.js");

const playButton = [284, 160];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let served;

before(async () => {
  served = await web.startServer();
});

after(() => {
  if (served) served.server.close();
});

describe("a server that never answers", () => {
  // The web build's settings name 127.0.0.1:65535 for the promo server and analytics.
  let server;
  let browser;
  const requests = [];

  before(async () => {
    server = http.createServer((request) => {
      const entry = { url: request.url, method: request.method, closed: false };
      requests.push(entry);
      request.socket.on("close", () => { entry.closed = true; });
      // Preflights are answered, so the request itself reaches the server; it never is.
      if (request.method === "OPTIONS") {
        request.socket.end("HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\n" +
                           "Access-Control-Allow-Headers: *\r\nContent-Length: 0\r\n\r\n");
      }
    });
    await new Promise((resolve, reject) => {
      server.once("error", (error) => reject(new Error(`port 65535 must be free for this test: ${error.message}`)));
      server.listen(65535, "127.0.0.1", resolve);
    });
    browser = await web.launch();
  });

  after(async () => {
    if (browser) await browser.close();
    server.closeAllConnections();
    server.close();
  });

  test("the promo request gives up after its idle timeout, and the app goes on", async () => {
    const context = await browser.createBrowserContext();
    const log = [];
    // The promo document is fetched again when the cached one is a day old.
    const page = await web.openApp(context, served.address, log, web.clockOnThe15th);
    const promo = () => requests.find((r) => r.method === "GET" && r.url.startsWith("/xp/index.php?m="));
    await web.waitForState(page, () => promo(), "the promo request at the server");
    const asked = Date.now();
    const timedOut = () => log.find((line) => /\/xp\/index\.php.* failed: timed out: nothing arrived for 30000 ms/.test(line));
    // Meanwhile the app runs as ever.
    await web.waitForState(page, (dump) => dump.scene === "MenuScene", "the menu");
    await pause(700);
    await web.tap(page, playButton);
    await web.waitForState(page, (dump) => dump.scene === "LevelScene", "the strip while the request waits");
    assert.equal(timedOut(), undefined, "not given up early");
    while (!timedOut() && Date.now() - asked < 45000) await pause(250);
    const waited = Date.now() - asked;
    assert.ok(timedOut(), `the request failed with its timeout\n${log.join("\n")}`);
    assert.ok(waited >= 29000 && waited < 40000, `after about 30 s, not ${waited} ms`);
    assert.ok(log.some((line) => /Network error - download failed/.test(line)), "the promo loader took it as a failure");
    const until = Date.now() + 5000;
    while (!promo().closed && Date.now() < until) await pause(100);
    assert.ok(promo().closed, "the browser's fetch was aborted: the connection is closed");
    // The app goes on: back to the menu and into the strip again.
    await web.tap(page, [19, 10]);
    await web.waitForState(page, (dump) => dump.scene === "MenuScene", "the menu after the timeout");
    assert.equal(log.filter((line) => line.startsWith("pageerror")).length, 0, log.join("\n"));
    await context.close();
  });
});

describe("sound in a browser that asks for a person's action first", () => {
  let browser;

  before(async () => {
    browser = await web.launch({ autoplay: "document-user-activation-required" });
  });

  after(async () => {
    if (browser) await browser.close();
  });

  for (const how of ["touch", "mouse"]) {
    test(`the sound starts with the first ${how} tap`, async () => {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(web.viewport);
      // Opened and read without the activation puppeteer's own evaluate lends: only the
      // tap may start the sound.
      const ask = (expression) => web.quietly(page, expression);
      await ask(`location.href = ${JSON.stringify(served.address)}; true`);
      const sound = () => ask("window.Module && Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : null");
      let state = null;
      for (const until = Date.now() + 30000; Date.now() < until; await pause(200)) {
        try {
          state = await sound();
        } catch (navigating) {
          state = null;
        }
        if (state && (await ask("Boolean(Module.colouringBookStarted)"))) break;
      }
      assert.equal(state, "suspended", "the browser holds the sound until the person acts");
      assert.equal(await ask("navigator.userActivation.hasBeenActive"), false);
      await pause(1500);
      // A tap on the menu's background, where it does nothing else.
      await web.tap(page, [150, 300], how);
      for (const until = Date.now() + 3000; Date.now() < until && (await sound()) !== "running"; await pause(100));
      assert.equal(await sound(), "running", `the first ${how} tap starts the sound`);
      await context.close();
    });
  }
});
