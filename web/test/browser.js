// What the browser tests share: Debian's Chromium (found on PATH, never downloaded),
// the built page served on 127.0.0.1, the desktop app's own screenshots of the same
// steps to compare the canvas with, and pixel reading from the page's screenshots.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { serve } = require("./serve.js");

const root = path.resolve(__dirname, "..", "..");
const webBuild = path.resolve(root, process.env.WEB_BUILD || "build-web");
const desktopApp = path.resolve(root, process.env.DESKTOP_APP || "build/app/colouring-book");

// The window of every test: the desktop's default screen, so content units map to
// the same pixels (two a unit) on the canvas and in the desktop's screenshots.
const viewport = { width: 1136, height: 640, deviceScaleFactor: 1, hasTouch: true, isLandscape: true };
const unit = 2;

function findChromium() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch (ignored) {
      // not this one
    }
  }
  throw new Error("no Chromium on PATH: scripts/install-deps --web installs Debian's");
}

// `autoplay`: Chromium's autoplay policy; the tests' default lets sound start without
// a gesture, "document-user-activation-required" is what a browser does by default.
async function launch({ autoplay = "no-user-gesture-required" } = {}) {
  // Every name but the test's own servers on 127.0.0.1 resolves to nothing: a tab the
  // app opens on a store or social page fails at once and sends nothing off the machine.
  const args = ["--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
                `--autoplay-policy=${autoplay}`, "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"];
  // Chromium's sandbox cannot start as root; as any other user it stays on.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: findChromium(), headless: true, args });
}

function startServer() {
  return new Promise((resolve) => serve(webBuild, 0, (server, address) => resolve({ server, address })));
}

// Opens the page in `context` (a browser context: its own storage) and waits until
// the app runs. `log` collects the console's lines; `prepare` runs in the page first.
async function openApp(context, address, log = [], prepare = null) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  if (prepare) await page.evaluateOnNewDocument(prepare);
  page.on("console", (message) => log.push(message.text()));
  page.on("pageerror", (error) => log.push("pageerror: " + error.message));
  await page.goto(address);
  await page.waitForFunction(() => window.Module && window.Module.colouringBookStarted, { timeout: 30000 });
  return page;
}

// A PNG (base64) decoded in `page`: a handle to a 2D canvas context holding it.
function decodedImage(page, png) {
  return page.evaluateHandle(async (data) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    return context;
  }, png);
}

// The colours at content points of a PNG (base64), as [r, g, b]; decoded in `page`.
async function decodeAt(page, png, points) {
  const image = await decodedImage(page, png);
  return image.evaluate((context, at, scale) =>
    at.map(([x, y]) => Array.from(context.getImageData(Math.round(x * scale), Math.round(y * scale), 1, 1).data.slice(0, 3))),
    points, unit);
}

// Run in a page before the app starts: its clock says the 15th of this month, so the
// cached promo document is a day old and fetched again (a fresh start counts its last
// fetch as the 1st).
function clockOnThe15th() {
  const now = new Date();
  const shift = new Date(now.getFullYear(), now.getMonth(), 15, 12).getTime() - now.getTime();
  const realNow = Date.now;
  Date.now = () => realNow() + shift;
}

// The colours at content points of what the page shows now.
async function pixels(page, points) {
  return decodeAt(page, await page.screenshot({ encoding: "base64" }), points);
}

function close(a, b, tolerance = 24) {
  return a.every((value, i) => Math.abs(value - b[i]) <= tolerance);
}

// Waits until the page shows `expected` colours at `points` (rendering in the browser
// takes real time), then answers what it shows; fails with both after `timeoutMs`.
async function waitForPixels(page, points, expected, what, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  let seen = [];
  for (;;) {
    seen = await pixels(page, points);
    if (seen.every((colour, i) => close(colour, expected[i]))) return seen;
    if (Date.now() > until) {
      throw new Error(`${what}: the canvas shows ${JSON.stringify(seen)} at ${JSON.stringify(points)}, ` +
                      `the desktop ${JSON.stringify(expected)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// A tap of a finger (a touch event) or of the mouse at a content point.
async function tap(page, [x, y], how = "touch") {
  if (how === "mouse") {
    await page.mouse.click(x * unit, y * unit, { delay: 50 });
  } else {
    await page.touchscreen.tap(x * unit, y * unit);
  }
}

// Two fingers about `centre` moving from `from` to `to` content units apart (as the
// desktop script's "pinch" does), in `ms` milliseconds, then lifted.
async function pinch(page, centre, from, to, ms) {
  const client = await page.createCDPSession();
  const points = (distance) => [
    { x: (centre[0] - distance / 2) * unit, y: centre[1] * unit, id: 1 },
    { x: (centre[0] + distance / 2) * unit, y: centre[1] * unit, id: 2 },
  ];
  await client.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points(from) });
  const steps = Math.max(1, Math.round(ms / 16));
  for (let i = 1; i <= steps; ++i) {
    await client.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: points(from + ((to - from) * i) / steps) });
    await new Promise((resolve) => setTimeout(resolve, 16));
  }
  await client.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await client.detach();
}

// Runs the desktop app headless on `script` lines at the same screen size; the folder
// holding its screenshots.
function runDesktop(lines) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "colouring-book-web-test-"));
  fs.writeFileSync(path.join(folder, "steps.script"), lines.join("\n") + "\nquit\n");
  execFileSync(desktopApp, ["--headless", "--script", "steps.script", "--screen", `${viewport.width}x${viewport.height}`,
                            "--documents", "documents", "--cache", "cache", "--temp", "temp", "--now", "1767225600"],
               { cwd: folder, stdio: "ignore", timeout: 120000 });
  return folder;
}

// The colours at content points of a PNG file (the desktop's screenshot).
function pngPixels(page, file, points) {
  return decodeAt(page, fs.readFileSync(file).toString("base64"), points);
}

// Reads `expression` in `page` as the person's own scripts would, without the user
// activation that puppeteer's evaluate lends: what only a tap may allow (a new tab, the
// sound) is then allowed only by the test's taps.
const quietSessions = new WeakMap();
async function quietly(page, expression) {
  let session = quietSessions.get(page);
  if (!session) {
    session = await page.createCDPSession();
    quietSessions.set(page, session);
  }
  const answer = await session.send("Runtime.evaluate", { expression, returnByValue: true, userGesture: false });
  if (answer.exceptionDetails) throw new Error(answer.exceptionDetails.text);
  return answer.result.value;
}

// The app's state dump (what the desktop's `state` script command writes), read from
// the page; null before the app runs.
async function state(page) {
  return JSON.parse(await quietly(page, "JSON.stringify(window.Module && Module.colouringBookState ? Module.colouringBookState() : null)"));
}

// Waits until the activation that opening the page lent has run out (a browser keeps
// one about five seconds), so that the next tap is what allows a new tab.
async function waitForNoActivation(page) {
  for (const until = Date.now() + 10000; Date.now() < until;) {
    if (!(await quietly(page, "navigator.userActivation.isActive"))) return;
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error("the page keeps its user activation");
}

// The display objects named `name` in a state dump (or under one of its objects), in
// drawing order: the topmost last.
function objectsNamed(dump, name) {
  const found = [];
  const walk = (node) => {
    if (Array.isArray(node)) return node.forEach(walk);
    if (node.name === name) found.push(node);
    (node.children || []).forEach(walk);
  };
  // A whole dump, or one object of it.
  if (dump) walk(dump.display !== undefined ? dump.display : dump);
  return found;
}

function centreOf(object) {
  const [x0, y0, x1, y1] = object.bounds;
  return [(x0 + x1) / 2, (y0 + y1) / 2];
}

// Waits until the state dump answers `check` with something other than null or false,
// and answers that; fails saying `what` after `timeoutMs`.
async function waitForState(page, check, what, timeoutMs = 15000) {
  const until = Date.now() + timeoutMs;
  let dump = null;
  for (;;) {
    dump = await state(page);
    const answer = dump && check(dump);
    if (answer) return answer;
    if (Date.now() > until) throw new Error(`${what}: not seen in the state dump (scene ${dump && dump.scene})`);
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
}

// Taps the middle of the topmost object named `name` (or the one at `index` in drawing
// order), once the dump shows it.
async function tapObject(page, name, { how = "touch", index = -1 } = {}) {
  const object = await waitForState(page, (dump) => objectsNamed(dump, name).at(index), `the object ${name}`);
  await tap(page, centreOf(object), how);
}

// The open parents' gate's sum, from the text of its label ("3 + 2 = ?").
async function gateSum(page) {
  return waitForState(page, (dump) => {
    const gate = objectsNamed(dump, "WIN_PARENT_LOCK").pop();
    if (!gate) return null;
    let sum = null;
    const walk = (node) => {
      const parts = typeof node.text === "string" && node.text.match(/^(\d) \+ (\d) = \?$/);
      if (parts) sum = Number(parts[1]) + Number(parts[2]);
      (node.children || []).forEach(walk);
    };
    walk(gate);
    return sum;
  }, "the parents' gate with its sum");
}

// Answers the open gate: with its sum, or with `wrong` numbers off it.
async function answerGate(page, { wrong = 0 } = {}) {
  const sum = await gateSum(page);
  const answer = wrong ? (sum + wrong > 9 ? sum - wrong : sum + wrong) : sum;
  await tapObject(page, `BUT_${answer}`);
  await waitForState(page, (dump) => objectsNamed(dump, "WIN_PARENT_LOCK").length === 0, "the gate closed");
  return answer;
}

// With WEB_TEST_SHOTS set, keeps a screenshot of the page there under `name`, for a
// person to look at.
async function keepShot(page, name) {
  if (!process.env.WEB_TEST_SHOTS) return;
  fs.mkdirSync(process.env.WEB_TEST_SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(process.env.WEB_TEST_SHOTS, name + ".png") });
}

module.exports = { launch, startServer, openApp, decodedImage, clockOnThe15th, pixels, waitForPixels, tap, pinch, runDesktop, pngPixels, close, viewport,
                   webBuild, quietly, state, waitForNoActivation, objectsNamed, centreOf, waitForState, tapObject, gateSum, answerGate, keepShot };
