// The colouring book in Debian's Chromium, headless: what a child and a parent see on
// the canvas, checked at the same points and against the same colours as the desktop
// app's own screenshots of the same steps.
"use strict";
const assert = require("node:assert/strict");
const path = require("path");
const { after, before, describe, test } = require("node:test");
const web = require("./browser.js");

// Content points (568 x 320 units on the 1136 x 640 window).
const playButton = [284, 160];
const pictureOne = [110, 84];  // the first frame of the strip
const pictureOneCard = [90, 62]; // the plain card inside that frame, before any colouring
const backButton = [19, 10];   // the level scene's back button, above its arrow
const red = [533, 135];        // the palette's red tile
const balloon = [265, 77];     // inside the top balloon of picture 1
const sun = [216, 80];         // inside the sun of picture 1
const home = [24, 24];

// The same steps on the desktop, headless: its screenshots are what the canvas must show.
const desktopSteps = [
  "wait 3000", "screenshot menu.png",
  `tap ${playButton.join(" ")}`, "wait 2500", "screenshot level.png",
  `tap ${pictureOne.join(" ")}`, "wait 2000", "screenshot board.png",
  `tap ${red.join(" ")}`, `tap ${balloon.join(" ")}`, "wait 300", "screenshot filled.png",
  `pinch ${balloon.join(" ")} 40 120 500`, "wait 300", "screenshot pinched.png",
];

let browser;
let served;
let desktop;

before(async () => {
  desktop = web.runDesktop(desktopSteps);
  served = await web.startServer();
  browser = await web.launch();
});

after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
});

const shot = (name) => path.join(desktop, name);

async function expectLike(page, file, points, what) {
  const expected = await web.pngPixels(page, shot(file), points);
  return web.waitForPixels(page, points, expected, what);
}

// From the menu to picture 1's board, as a child gets there.
async function openPictureOne(page, how) {
  await expectLike(page, "menu.png", [playButton], "the menu's play button");
  await settle();
  await web.tap(page, playButton, how);
  await expectLike(page, "level.png", [pictureOneCard], "the strip of pictures");
  await settle(2500);
  await web.tap(page, pictureOne, how);
  await expectLike(page, "board.png", [red], "the board's palette");
  await settle();
}

// A scene takes touches once its entrance has ended, which the canvas may show earlier
// (the strip slides in): as long as the desktop's steps wait at most.
const settle = (ms = 700) => new Promise((resolve) => setTimeout(resolve, ms));

describe("the colouring book in a browser", () => {
  test("the desktop's steps colour the balloon red, so the points below hold", async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const [before, afterFill] = [await web.pngPixels(page, shot("board.png"), [balloon, red]),
                                 await web.pngPixels(page, shot("filled.png"), [balloon])];
    assert.ok(before[0].every((v) => v > 230), `picture 1's balloon starts as paper, not ${before[0]} (pick a new point)`);
    assert.deepEqual(afterFill[0], before[1], "a tap on the balloon fills it with the palette's red");
    await context.close();
  });

  test("the page loads, shows the menu and colours a region that stays through a reload and a closed tab", async () => {
    const context = await browser.createBrowserContext();
    const log = [];
    let page = await web.openApp(context, served.address, log);
    await openPictureOne(page, "mouse");
    await web.tap(page, red);
    await web.tap(page, balloon);
    const filled = await expectLike(page, "filled.png", [balloon], "the balloon after a tap with red");
    assert.ok(filled[0][0] > 200 && filled[0][1] < 60, `the balloon shows red, not ${filled[0]}`);

    // A reload leaves the page (pagehide): the app saves the open picture as it goes.
    await page.reload();
    await page.waitForFunction(() => window.Module && window.Module.colouringBookStarted, { timeout: 30000 });
    await openPictureOne(page, "touch");
    await expectLike(page, "filled.png", [balloon], "the balloon after a reload");

    // Colour the sun, then close the tab from the board: a new tab shows both.
    const palette = await web.pngPixels(page, shot("board.png"), [red, sun]);
    assert.ok(palette[1].every((v) => v > 230), `picture 1's sun starts as paper, not ${palette[1]} (pick a new point)`);
    await web.tap(page, red);
    await web.tap(page, sun);
    await web.waitForPixels(page, [sun], [palette[0]], "the sun after a tap with red");
    await page.close({ runBeforeUnload: true });
    page = await web.openApp(context, served.address, log);
    await openPictureOne(page, "touch");
    await expectLike(page, "filled.png", [balloon], "the balloon in a new tab");
    await web.waitForPixels(page, [sun], [palette[0]], "the sun in a new tab");
    assert.equal(log.filter((line) => line.startsWith("pageerror")).length, 0, log.join("\n"));
    await context.close();
  });

  test("a pinch with two touch points zooms the picture", async () => {
    const context = await browser.createBrowserContext();
    const page = await web.openApp(context, served.address);
    await openPictureOne(page, "touch");
    await web.tap(page, red);
    await web.tap(page, balloon);
    await expectLike(page, "filled.png", [balloon], "the balloon after a tap with red");
    // Points around the balloon that are not red at 1x and solidly red once zoomed, on
    // the desktop: a point on the edge of a line may land a pixel either way.
    const ring = [];
    for (let angle = 0; angle < 360; angle += 15) {
      const a = (angle * Math.PI) / 180;
      ring.push([balloon[0] + 30 * Math.cos(a), balloon[1] + 30 * Math.sin(a)]);
    }
    const atOne = await web.pngPixels(page, shot("filled.png"), ring);
    const zoomed = await web.pngPixels(page, shot("pinched.png"), ring);
    const grown = ring.filter((p, i) => !web.close(atOne[i], zoomed[i]) && zoomed[i][0] > 240 && zoomed[i][1] < 30);
    assert.ok(grown.length > 0, "the desktop's pinch makes the balloon larger");
    await web.pinch(page, balloon, 40, 120, 500);
    await expectLike(page, "pinched.png", grown, "the balloon after a pinch");
    await context.close();
  });

  test("the page works with the network off after a first load", async () => {
    // A server of its own: its origin has its own service worker, and it is stopped.
    const own = await web.startServer();
    const context = await browser.createBrowserContext();
    const first = await web.openApp(context, own.address);
    await first.evaluate(() => navigator.serviceWorker.ready);
    await expectLike(first, "menu.png", [playButton], "the menu, first visit");
    const startedMs = await first.evaluate(() => Module.colouringBookStartedMs);
    console.log(`# first visit: ${own.server.bytesSent} bytes sent (compressed), the app ran ${Math.round(startedMs)} ms after navigation`);
    assert.ok(own.server.bytesSent <= 10 * 1000 * 1000, `a first visit downloads at most 10 MB, not ${own.server.bytesSent} bytes`);
    await first.close();
    own.server.close();
    own.server.closeAllConnections();
    const page = await context.newPage();
    await page.setViewport(web.viewport);
    await page.setOfflineMode(true);
    const started = Date.now();
    await page.goto(own.address);
    await page.waitForFunction(() => window.Module && window.Module.colouringBookStarted, { timeout: 30000 });
    await expectLike(page, "menu.png", [playButton], "the menu, offline");
    const offlineMs = await page.evaluate(() => Module.colouringBookStartedMs);
    console.log(`# offline start from the kept copy: the app ran ${Math.round(offlineMs)} ms after navigation, ` +
                `its menu was seen on the canvas ${Date.now() - started} ms after it`);
    await context.close();
  });

  test("in portrait the page asks to turn the device, and the app starts once it is turned", async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ ...web.viewport, width: 640, height: 1136, isLandscape: false });
    await page.goto(served.address);
    await page.waitForFunction(() => !document.getElementById("turn").hidden, { timeout: 30000 });
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal(await page.evaluate(() => Boolean(Module.colouringBookStarted)), false, "the app waits for landscape");
    await page.setViewport(web.viewport);
    await page.waitForFunction(() => Module.colouringBookStarted && document.getElementById("turn").hidden, { timeout: 30000 });
    await expectLike(page, "menu.png", [playButton], "the menu once turned");
    await context.close();
  });

  test("a storage error is shown, not thrown, and the app runs on", async () => {
    for (const [what, breakIt, expected] of [
      ["refused (a private window)", () => {
        IDBFactory.prototype.open = function () { throw new DOMException("storage is not allowed", "SecurityError"); };
      }, /does not let the colouring book keep your pictures/],
      ["full", () => {
        IDBObjectStore.prototype.put = function () { throw new DOMException("the quota is used up", "QuotaExceededError"); };
      }, /storage is full/],
    ]) {
      const context = await browser.createBrowserContext();
      const log = [];
      const page = await context.newPage();
      await page.setViewport(web.viewport);
      page.on("pageerror", (error) => log.push("pageerror: " + error.message));
      await page.evaluateOnNewDocument(breakIt);
      await page.goto(served.address);
      await page.waitForFunction(() => window.Module && window.Module.colouringBookStarted, { timeout: 30000 });
      // Leaving a picture saves data.json and the picture's thumbnail.
      await openPictureOne(page, "touch");
      await web.tap(page, red);
      await web.tap(page, balloon);
      await web.tap(page, home);
      await page.waitForFunction(() => !document.getElementById("message").hidden, { timeout: 15000 });
      const text = await page.$eval("#message", (element) => element.textContent);
      assert.match(text, expected, `storage ${what}: the page says so`);
      await page.click("#message-close");
      await expectLike(page, "level.png", [backButton], `storage ${what}: the strip after home`);
      assert.equal(log.length, 0, `storage ${what}: nothing thrown\n${log.join("\n")}`);
      await context.close();
    }
  });
});

describe("the network through the browser's fetch", () => {
  // The web build's settings name 127.0.0.1:65535 for the promo server and analytics:
  // a server of the test's own answers there.
  const http = require("http");
  const oversized = 33 * 1024 * 1024;  // past the largest answer the app takes (32 MB)
  let answer = null;
  const received = [];
  let server;

  before(async () => {
    server = http.createServer((request, response) => {
      const chunks = [];
      request.on("data", (chunk) => chunks.push(chunk));
      request.on("end", () => {
        received.push({ method: request.method, url: request.url, body: Buffer.concat(chunks).toString() });
        const cors = { "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Headers": "*" };
        if (request.method === "OPTIONS") return response.writeHead(204, cors).end();
        if (!request.url.startsWith("/xp/")) return response.writeHead(200, cors).end();
        answer(response, cors);
      });
    });
    await new Promise((resolve, reject) => {
      server.once("error", (error) => reject(new Error(`port 65535 must be free for this test: ${error.message}`)));
      server.listen(65535, "127.0.0.1", resolve);
    });
  });

  after(() => {
    server.closeAllConnections();
    server.close();
  });

  // The app keeps only an answer with a promo document's shape.
  const document = JSON.stringify({ note: "a promo document from the test", globalconfig: {}, appconfig: {} });
  for (const [what, respond, kept] of [
    ["a complete answer replaces the cached promo document",
     (response, cors) => response.writeHead(200, { ...cors, "Content-Type": "application/json" }).end(document), document],
    ["a 404 leaves no promo document", (response, cors) => response.writeHead(404, cors).end("gone"), null],
    ["an answer without CORS headers is refused by the browser",
     (response) => response.writeHead(200, { "Content-Type": "application/json" }).end(document), null],
    ["an answer past the size limit is cut off and leaves nothing", (response, cors) => {
      response.writeHead(200, { ...cors, "Content-Type": "application/octet-stream" });
      const block = Buffer.alloc(1024 * 1024, 32);
      let sent = 0;
      const more = () => {
        while (sent < oversized) {
          sent += block.length;
          if (!response.write(block)) return response.once("drain", more);
        }
        response.end();
      };
      response.on("error", () => {});
      more();
    }, null],
  ]) {
    test(what, async () => {
      answer = respond;
      received.length = 0;
      const context = await browser.createBrowserContext();
      const log = [];
      // The promo document is fetched again when the cached one is a day old.
      const page = await web.openApp(context, served.address, log, web.clockOnThe15th);
      const until = Date.now() + 20000;
      const cached = () => page.evaluate(() => {
        try {
          return Module.FS.readFile("/cache/promoConfig.json", { encoding: "utf8" });
        } catch (missing) {
          return null;
        }
      });
      const failed = () => log.some((line) => /Network error - download failed/.test(line));
      while (Date.now() < until && (kept ? (await cached()) !== kept : !failed())) {
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      assert.ok(received.some((r) => r.url.startsWith("/xp/index.php?m=")),
                "the app asked for its promo document: " + JSON.stringify(received.map((r) => r.method + " " + r.url)) + "\n" + log.join("\n"));
      assert.equal(await cached(), kept, log.join("\n"));
      assert.ok(kept || failed(), "the app took the answer as a failure\n" + log.join("\n"));
      // Analytics go through the same fetch: a hit with the app's tracking id arrived.
      assert.ok(received.some((r) => r.method === "POST" && r.url === "/collect" && /tid=UA%2D00000000%2D1/.test(r.body)),
                "an analytics hit arrived: " + JSON.stringify(received.map((r) => r.method + " " + r.url + " " + r.body.slice(0, 300))));
      await expectLike(page, "menu.png", [playButton], "the menu runs on");
      await context.close();
    });
  }
});
