// The device services in the browser, as a child and a parent meet them: the alert
// drawn on the canvas, save to photos as a download behind the parents' gate, links
// and store pages in a new tab behind it, and a broken data.json kept aside in
// IndexedDB. The test reads the gate's sum and where things are from the app's state
// dump, as the desktop's scenarios do.
"use strict";
const assert = require("node:assert/strict");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { after, before, describe, test } = require("node:test");
const web = require("./browser.js");

const playButton = [284, 160];
const pictureOne = [110, 84];
const red = [533, 135];
const balloon = [265, 77];

let browser;
let served;

before(async () => {
  served = await web.startServer();
  browser = await web.launch();
});

after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
});

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function sceneIs(page, name, what) {
  await web.waitForState(page, (dump) => dump.scene === name && !dump.overlay, what);
  // A scene takes touches once its entrance has ended.
  await pause(700);
}

async function openPictureOne(page) {
  await sceneIs(page, "MenuScene", "the menu");
  await web.tap(page, playButton);
  await sceneIs(page, "LevelScene", "the strip of pictures");
  await pause(1800);
  await web.tap(page, pictureOne);
  await sceneIs(page, "GameScene", "picture 1's board");
}

// New tabs the page opens from now on, by their address.
function watchTabs(context) {
  const opened = [];
  context.on("targetcreated", (target) => {
    if (target.type() === "page") opened.push(target.url());
  });
  return opened;
}

describe("the browser's device services", () => {
  test("an alert is drawn on the canvas over the scene, swallows taps outside and answers the button pressed", async () => {
    const context = await browser.createBrowserContext();
    const log = [];
    const page = await web.openApp(context, served.address, log);
    await sceneIs(page, "MenuScene", "the menu");
    const menuPixels = await web.pixels(page, [[10, 10], playButton]);

    await page.evaluate(() => {
      window.answer = null;
      Module.colouringBookAlert("Do you like the colouring book?", "Tell other parents what you think",
                                ["Yes", "No"]).then((button) => { window.answer = button; });
    });
    const alert = await web.waitForState(page, (dump) => web.objectsNamed(dump, "ALERT_1").pop(), "the alert");
    const layers = (await web.state(page)).display.map((layer) => layer.name);
    assert.equal(layers[layers.length - 1], "alerts", `the alert lies above every other layer: ${layers}`);
    const yes = web.objectsNamed(alert, "BUT_1").pop();
    const no = web.objectsNamed(alert, "BUT_2").pop();
    assert.ok(yes && no && yes.bounds[0] < no.bounds[0], "Yes, then No, left to right");
    await pause(400);
    await web.keepShot(page, "alert-over-menu");
    // Drawn by the engine: the screen outside is shaded, and the play button is covered.
    const shown = await web.pixels(page, [[10, 10], web.centreOf(alert)]);
    const sum = (colour) => colour.reduce((a, b) => a + b, 0);
    assert.ok(sum(shown[0]) < 0.85 * sum(menuPixels[0]), `the scene behind is shaded: ${shown[0]} vs ${menuPixels[0]}`);
    assert.ok(!web.close(shown[1], menuPixels[1]), "the alert's window is drawn where the play button was");

    // Taps outside the window, on the social button and the settings' side, change nothing.
    await web.tap(page, [20, 300]);
    await web.tap(page, [555, 15]);
    await pause(1200);
    let dump = await web.state(page);
    assert.equal(dump.scene, "MenuScene", "taps outside the alert reach no scene");
    assert.equal(web.objectsNamed(dump, "ALERT_1").length, 1, "the alert stays until answered");
    assert.equal(await page.evaluate(() => window.answer), null);

    await web.tap(page, web.centreOf(no));
    await page.waitForFunction(() => window.answer !== null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.answer), 2, "the answer is the 1-based button, as on the desktop");
    dump = await web.state(page);
    assert.equal(web.objectsNamed(dump, "ALERT_1").length, 0, "the alert is gone once answered");
    assert.ok(log.some((line) => /alert answered with button 2/.test(line)), log.join("\n"));
    await web.waitForPixels(page, [[10, 10]], [menuPixels[0]], "the menu without shade");

    // The back key (Escape) answers with the last button, as closing a message box does,
    // and goes no further: the menu does not start to leave.
    await page.evaluate(() => {
      window.answer = null;
      Module.colouringBookAlert("Oops", "Something went wrong", ["Report", "Close"]).then((button) => { window.answer = button; });
    });
    await web.waitForState(page, (dump) => web.objectsNamed(dump, "ALERT_2").length === 1, "the second alert");
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.answer !== null, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.answer), 2, "Escape answers the last button");
    await pause(600);
    dump = await web.state(page);
    assert.equal(web.objectsNamed(dump, "ALERT_2").length, 0);
    assert.equal(dump.scene, "MenuScene");
    assert.equal(web.objectsNamed(dump, "toast").length, 0, "the menu did not hear a back press");
    assert.equal(await page.$eval("#message", (element) => element.hidden), true, "the app has not ended");

    // The app goes on: the next tap plays.
    await web.tap(page, playButton);
    await sceneIs(page, "LevelScene", "the strip after the alert");
    assert.equal(log.filter((line) => line.startsWith("pageerror")).length, 0, log.join("\n"));
    await context.close();
  });

  test("save to photos is a download of the picture's PNG, only past the parents' gate", async () => {
    const context = await browser.createBrowserContext();
    const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "colouring-book-downloads-"));
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, browserContextId: context.id });
    const page = await web.openApp(context, served.address);
    await openPictureOne(page);
    await web.tap(page, red);
    await web.tap(page, balloon);
    await pause(300);

    await web.waitForNoActivation(page);
    const pngs = () => fs.readdirSync(downloads).filter((name) => name.endsWith(".png"));
    // A wrong answer closes the gate and saves nothing.
    await web.tapObject(page, "savePhotoButton");
    await web.gateSum(page);
    await pause(700);
    await web.keepShot(page, "gate-before-save");
    await web.answerGate(page, { wrong: 1 });
    await pause(2000);
    assert.deepEqual(pngs(), [], "nothing is downloaded after a wrong answer");

    await web.tapObject(page, "savePhotoButton");
    await web.answerGate(page);
    const until = Date.now() + 15000;
    while (pngs().length === 0 && Date.now() < until) await pause(200);
    assert.equal(pngs().length, 1, `one download: ${fs.readdirSync(downloads)}`);
    const png = fs.readFileSync(path.join(downloads, pngs()[0]));
    if (process.env.WEB_TEST_SHOTS) fs.writeFileSync(path.join(process.env.WEB_TEST_SHOTS, "downloaded-" + pngs()[0]), png);
    assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "a PNG file");
    // The picture as coloured: its red balloon is in it, and it is mostly paper.
    const image = await web.decodedImage(page, png.toString("base64"));
    const counts = await image.evaluate((context) => {
      const { width, height } = context.canvas;
      const pixels = context.getImageData(0, 0, width, height).data;
      let redPixels = 0;
      let white = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        if (pixels[i] > 200 && pixels[i + 1] < 60 && pixels[i + 2] < 60) redPixels += 1;
        if (pixels[i] > 230 && pixels[i + 1] > 230 && pixels[i + 2] > 230) white += 1;
      }
      return { width, height, red: redPixels, white, all: pixels.length / 4 };
    });
    assert.ok(counts.width >= 200 && counts.height >= 200, `a picture, not a thumbnail: ${JSON.stringify(counts)}`);
    assert.ok(counts.red > counts.all * 0.002, `the red balloon is in the saved picture: ${JSON.stringify(counts)}`);
    assert.ok(counts.white > counts.all * 0.3, `the rest is mostly paper: ${JSON.stringify(counts)}`);
    await web.keepShot(page, "after-save");
    await cdp.detach();
    await context.close();
  });

  test("a web link and a store link open in a new tab, only past the parents' gate", async () => {
    const context = await browser.createBrowserContext();
    const tabs = watchTabs(context);
    const page = await web.openApp(context, served.address);
    await sceneIs(page, "MenuScene", "the menu");
    await web.waitForNoActivation(page);

    // The social button is the menu's; a store link is an app's icon on the more-games
    // screen, which the menu's promotion opens.
    const toMenu = async () => {
      const dump = await web.state(page);
      if (dump.scene === "MoreGamesScene") await web.tapObject(page, "closeButton");
      await sceneIs(page, "MenuScene", "the menu");
    };
    const toMoreGames = async () => {
      const dump = await web.state(page);
      if (dump.scene !== "MoreGamesScene") {
        await web.tapObject(page, "promoIcon");
        await sceneIs(page, "MoreGamesScene", "the more-games screen");
      }
    };
    for (const [what, go, button, address] of [
      ["the maker's social page", toMenu, "socialButton", /^https:\/\/www\.example\.com\/dino-colouring$/],
      ["a promoted app's store link, as Google Play's web page", toMoreGames, "appIcon",
       /^https:\/\/play\.google\.com\/store\/apps\/details\?id=[\w.]+/],
    ]) {
      await go();
      tabs.length = 0;
      await web.tapObject(page, button, { index: 0 });
      await web.answerGate(page, { wrong: 2 });
      await pause(1500);
      assert.deepEqual(tabs, [], `${what}: no tab after a wrong answer`);
      await web.tapObject(page, button, { index: 0 });
      await web.answerGate(page);
      const until = Date.now() + 10000;
      while (tabs.length === 0 && Date.now() < until) await pause(100);
      assert.equal(tabs.length, 1, `${what}: one new tab`);
      assert.match(tabs[0], address, what);
      // The page stays the app's: the new tab is another page.
      await page.bringToFront();
      await web.keepShot(page, "after-link-" + button);
      await go();
    }
    await toMenu();
    await context.close();
  });

  test("a browser that throws instead of opening a tab leaves the app running", async () => {
    const context = await browser.createBrowserContext();
    const log = [];
    const page = await web.openApp(context, served.address, log, () => {
      window.open = () => { throw new DOMException("opening windows is blocked here", "SecurityError"); };
    });
    await sceneIs(page, "MenuScene", "the menu");
    await web.tapObject(page, "socialButton");
    await web.answerGate(page);
    await pause(500);
    assert.ok(log.some((line) => /window\.open failed/.test(line)), log.join("\n"));
    await web.tap(page, playButton);
    await sceneIs(page, "LevelScene", "the strip after the failed tab");
    assert.equal(log.filter((line) => line.startsWith("pageerror")).length, 0, log.join("\n"));
    await context.close();
  });

  test("a broken data.json is moved aside and kept in IndexedDB, and the app starts fresh", async () => {
    const context = await browser.createBrowserContext();
    const log = [];
    let page = await web.openApp(context, served.address, log);
    await sceneIs(page, "MenuScene", "the menu");
    const broken = (n) => `{"levels": [broken by a test, ${n}`;
    // The documents' database as IDBFS keeps it: one record per path (time, mode, contents).
    const database = (write) => page.evaluate((planted) => new Promise((resolve, reject) => {
      const request = indexedDB.open("/documents");
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const db = request.result;
        const transaction = db.transaction(["FILE_DATA"], planted ? "readwrite" : "readonly");
        const store = transaction.objectStore("FILE_DATA");
        const files = {};
        if (planted) {
          store.put({ timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(planted.text) }, planted.path);
        } else {
          store.openCursor().onsuccess = (event) => {
            const cursor = event.target.result;
            if (!cursor) return;
            const contents = cursor.value.contents;
            files[cursor.key] = contents ? new TextDecoder().decode(contents) : null;
            cursor.continue();
          };
        }
        transaction.oncomplete = () => {
          db.close();
          resolve(files);
        };
        transaction.onerror = () => reject(transaction.error);
      };
    }), write || null);
    const movedAside = (files) => Object.keys(files).filter((key) => /^\/documents\/data\.json\.broken-\d+(-\d+)?$/.test(key));
    // Planted while no app runs (a running one saves data.json as its page is left), on
    // a page of the same origin; then the app starts on it.
    const startOnBroken = async (text) => {
      await page.close({ runBeforeUnload: true });
      page = await context.newPage();
      await page.goto(served.address + "manifest.webmanifest");
      await database({ path: "/documents/data.json", text });
      await page.close();
      page = await web.openApp(context, served.address, log);
      await sceneIs(page, "MenuScene", "the menu after a broken data.json");
      await page.evaluate(() => Module.colouringBookStorage.settled());
      return database();
    };

    const stored = await startOnBroken(broken(1));
    assert.equal(movedAside(stored).length, 1,
                 `the broken copy is in IndexedDB under its moved-aside name: ${Object.keys(stored)}\n${log.join("\n")}`);
    assert.equal(stored[movedAside(stored)[0]], broken(1), "kept as it was");
    assert.notEqual(stored["/documents/data.json"], broken(1), "the broken file is not left under its own name");
    assert.ok(log.some((line) => line.includes("data.json") && line.includes("kept as")), log.join("\n"));

    // The next start reads what was saved since (or defaults), and keeps the copy.
    await page.reload();
    await page.waitForFunction(() => window.Module && window.Module.colouringBookStarted, { timeout: 30000 });
    await sceneIs(page, "MenuScene", "the menu on the next start");
    const later = await database();
    assert.deepEqual(movedAside(later), movedAside(stored), "the copy stays through the next start, moved aside once");
    assert.equal(later[movedAside(stored)[0]], broken(1));

    // Broken at every start: only the newest three copies stay, in the database too.
    let files = later;
    for (const n of [2, 3, 4]) files = await startOnBroken(broken(n));
    const kept = movedAside(files).map((key) => files[key]).sort();
    assert.deepEqual(kept, [broken(2), broken(3), broken(4)], `the newest three copies: ${movedAside(files)}`);
    await context.close();
  });
});
