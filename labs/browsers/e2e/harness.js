// Drives the web edition in the system's headless Chromium over the DevTools protocol
// (puppeteer-core), in Firefox ESR over WebDriver BiDi, or in WebKitGTK's MiniBrowser over
// WebDriver (webdriver.js): a static server for build/web on 127.0.0.1, the page, its screen
// read back from the DOM in the golden files' form, and the screens the reader's own model
// expects.
import { execFileSync } from "node:child_process";
import { once } from "node:events";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { inflateSync } from "node:zlib";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

import { launchWebKit } from "./webdriver.js";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../../..");
export const webDir = process.env.NIGHTJAR_WEB_DIR || path.join(root, "build/web");
const expectedTool = process.env.NIGHTJAR_WEB_EXPECTED ||
    path.join(root, "build/debug/tests/nightjar_web_expected");
// NIGHTJAR_BROWSER=firefox runs the same tests in Firefox ESR, NIGHTJAR_BROWSER=webkit in
// WebKitGTK (under an X server: `make web-test` starts Xvfb for it).
export const browserName = process.env.NIGHTJAR_BROWSER || "chrome";
const executable = process.env.NIGHTJAR_BROWSER_PATH ||
    (browserName === "firefox" ? "/usr/bin/firefox-esr" : "/usr/bin/chromium");

// Long enough only to catch a hang: every wait below is for a state.
export const LIMIT_MS = 10000;

// The path a file of the page's is served at: build/web names each after its content
// ("nightjar.js" ships as /nightjar.3f2a9c1e.js), all but index.html and issue.txt.
export function shipped(name, dir = webDir) {
  const dot = name.lastIndexOf(".");
  const pattern = new RegExp(`^${name.slice(0, dot)}\\.[0-9a-f]{8}\\${name.slice(dot)}$`);
  const found = readdirSync(dir).filter((f) => pattern.test(f));
  if (found.length !== 1) throw new Error(`${dir} holds ${found.length} files named like ${name}`);
  return "/" + found[0];
}

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".woff2": "font/woff2", ".woff": "font/woff", ".txt": "text/plain", ".css": "text/css",
};

// A static server for `dir` on 127.0.0.1, on a port the system picks, as any plain web server
// would serve build/web; it keeps every request's path, so that a test can count downloads.
// Nothing is kept in the browser's cache: every load of the page is a cold one. `extra` adds
// pages of the tests' own by path: their HTML, or a function that answers the request.
// `precompressed` sends a file's .br or .gz beside it, as its encoding, to a browser that takes
// that (brotli first), as the shipped nginx configuration does.
export async function startServer(dir = webDir, extra = {}, { precompressed = false } = {}) {
  const requests = [];
  const server = createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname);
    requests.push(name);
    if (typeof extra[name] === "function") {
      extra[name](req, res);
      return;
    }
    if (name in extra) {
      res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      res.end(extra[name]);
      return;
    }
    const file = path.join(dir, name.endsWith("/") ? name + "index.html" : name);
    let body;
    try {
      if (!file.startsWith(dir + path.sep)) throw new Error("outside");
      body = readFileSync(file);
    } catch {
      res.writeHead(404, { "content-type": "text/plain" });
      res.end("not found");
      return;
    }
    const headers = { "content-type": TYPES[path.extname(file)] || "application/octet-stream",
                      "cache-control": "no-store" };
    if (precompressed) {
      headers.vary = "Accept-Encoding";
      const taken = (req.headers["accept-encoding"] || "").split(/\s*,\s*/).map((e) => e.split(";")[0]);
      const encoding = [["br", ".br"], ["gzip", ".gz"]]
          .find(([name, suffix]) => taken.includes(name) && existsSync(file + suffix));
      if (encoding) {
        headers["content-encoding"] = encoding[0];
        body = readFileSync(file + encoding[1]);
      }
    }
    res.writeHead(200, headers);
    res.end(body);
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    requests,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

// What the engine lets the tests do besides loading the page, pressing keys and clicking.
export const can = {
  // scripts run before the page's own (puppeteer's evaluateOnNewDocument)
  runBeforeLoad: browserName !== "webkit",
  // the page's console messages and errors
  hearConsole: browserName !== "webkit",
  // the DevTools protocol: the accessibility tree and the main thread's task time
  devtools: browserName === "chrome",
};

// `density` is the pixel density the whole browser starts with; only WebKit needs it (the
// others set it per page, with the viewport).
// `scripts: false` starts it with the page's scripts off.
export function launch(name = browserName, { density = 1, scripts = true } = {}) {
  if (name === "webkit") return launchWebKit({ density, scripts });
  if (name === "firefox") {
    return puppeteer.launch({ browser: "firefox", headless: true,
                              extraPrefsFirefox: scripts ? {} : { "javascript.enabled": false },
                              executablePath: name === browserName ? executable
                                                                   : "/usr/bin/firefox-esr" });
  }
  return puppeteer.launch({
    executablePath: name === browserName ? executable : "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
           ...(scripts ? [] : ["--blink-settings=scriptEnabled=false"])],
  });
}

// The screens the model shows after each key sequence, and a whole read-through.
export function expected(keySequences = []) {
  const out = execFileSync(expectedTool, keySequences.map((k) => JSON.stringify(k)),
                           { maxBuffer: 64 << 20 });
  return JSON.parse(out.toString("utf8"));
}

// Seconds of speech: the length of the WAV file espeak-ng writes for the words, at its default
// rate (needs espeak-ng).
export function secondsToSay(words) {
  const dir = mkdtempSync(path.join(tmpdir(), "nightjar-speech-"));
  try {
    const wav = path.join(dir, "said.wav");
    execFileSync("espeak-ng", ["-w", wav, "--stdin"], { input: words });
    const data = readFileSync(wav);
    const rate = data.readUInt32LE(28);  // bytes a second, from the format chunk
    let at = 12;
    while (data.toString("ascii", at, at + 4) !== "data") at += 8 + data.readUInt32LE(at + 4);
    // espeak-ng streams its output, so the data chunk runs to the end of the file.
    return (data.length - at - 8) / rate;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The 25 rows of a golden file, without its cursor line.
export function golden(name) {
  const text = readFileSync(path.join(root, "tests/golden", name), "utf8");
  return text.split("\n").slice(0, 25);
}

// Runs in the page: the grid as the golden files write a screen, each row "NN |text| colours"
// with one colour digit per cell ("." for a blank) taken from its span's f<n> class.
function screenLines() {
  const digits = "0123456789abcdef";
  const rows = document.getElementById("screen").children;
  const lines = [];
  for (let r = 0; r < rows.length; r++) {
    let text = "";
    let colours = "";
    for (const span of rows[r].children) {
      if (span.classList.contains("said")) continue;  // what a screen reader meets instead
      const m = /(?:^| )f(\d+)/.exec(span.className);
      for (const ch of span.textContent) {
        text += ch;
        colours += ch === " " ? "." : (m ? digits[Number(m[1])] : "?");
      }
    }
    lines.push(String(r + 1).padStart(2, "0") + " |" + text + "| " + colours);
  }
  return lines;
}

export function readScreen(page) {
  return page.evaluate(screenLines);
}

export function difference(actual, wanted) {
  const out = [];
  for (let i = 0; i < Math.max(actual.length, wanted.length); i++) {
    if (actual[i] !== wanted[i]) {
      out.push(`  expected: ${wanted[i]}\n  actual:   ${actual[i]}`);
    }
  }
  return out.join("\n");
}

// Runs in the page: whether the grid shows exactly `want`. screenLines is written into it here,
// not evaluated in the page, which a Content-Security-Policy would forbid.
const showsLines = new Function("want", `const got = (${screenLines})();
  return got.length === want.length && got.every((l, i) => l === want[i]);`);

// Waits until the grid shows exactly `lines`, watching the DOM for changes.
export async function waitForScreen(page, lines, what = "") {
  try {
    await page.waitForFunction(showsLines, { polling: "mutation", timeout: LIMIT_MS }, lines);
  } catch (e) {
    const actual = await readScreen(page);
    throw new Error(`the page does not show ${what}:\n${difference(actual, lines)}`);
  }
}

// Waits until the page has said its first screen in the live region (a second after it has
// loaded), so that a test's own record of what is said starts after it.
export async function waitForFirstSaid(page) {
  await page.waitForFunction(() => performance.getEntriesByName("nightjar:said").length > 0,
                             { polling: "mutation", timeout: LIMIT_MS });
}

// Counts, from the very start of the page, every timer, animation frame and idle callback the
// page asks for, so a test can check that none is asked for while the reader waits.
function countScheduling() {
  const calls = { setTimeout: 0, setInterval: 0, requestAnimationFrame: 0,
                  requestIdleCallback: 0 };
  window.__nightjarScheduling = calls;
  for (const name of Object.keys(calls)) {
    const original = window[name];
    if (typeof original !== "function") continue;
    window[name] = function (...args) {
      calls[name]++;
      return original.apply(this, args);
    };
  }
}

// A new page on the reader, with every console error and page error it raises collected.
export async function openReader(browser, url, { viewport, beforeLoad } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error") errors.push("console: " + m.text());
  });
  page.on("pageerror", (e) => errors.push("page error: " + e.message));
  page.on("requestfailed", (r) => errors.push("request failed: " + r.url()));
  page.on("response", (r) => {
    if (r.status() >= 400) errors.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  if (viewport) await page.setViewport(viewport);
  if (can.runBeforeLoad) {
    await page.evaluateOnNewDocument(countScheduling);
    if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  }
  await page.goto(url);
  return { page, errors };
}

export function scheduling(page) {
  return page.evaluate(() => ({ ...window.__nightjarScheduling }));
}

// The timers and frames the page asks for over the next `ms`. Where no script of the test's can
// run before the page's, WebDriver's own scripts set timeouts in the page, so the counters are
// put in and read back within one script that waits out the interval itself.
export async function scheduledWhile(page, ms) {
  if (can.runBeforeLoad) {
    const before = await scheduling(page);
    await new Promise((resolve) => setTimeout(resolve, ms));
    const after = await scheduling(page);
    return Object.fromEntries(Object.keys(after).map((k) => [k, after[k] - before[k]]));
  }
  return page.evaluate(`(async () => {
    const wait = window.setTimeout.bind(window);
    const saved = {};
    for (const name of ["setTimeout", "setInterval", "requestAnimationFrame",
                        "requestIdleCallback"]) saved[name] = window[name];
    (${countScheduling})();
    await new Promise((resolve) => wait(resolve, ${ms}));
    Object.assign(window, saved);
    return window.__nightjarScheduling;
  })()`);
}

// Follows a link and waits for the page it leads to.
export async function followLink(page, selector) {
  if (browserName === "webkit") {
    // WebDriver's click may come back before the new page is in: wait for a document without
    // the old one's mark.
    await page.evaluate(() => { window.__nightjarLeaving = true; });
    await page.click(selector);
    for (let tries = 0; ; tries++) {
      const arrived = await page.evaluate(() => !window.__nightjarLeaving &&
                                                document.readyState === "complete")
          .catch(() => false);
      if (arrived) break;
      if (tries > 200) throw new Error(`following ${selector} led nowhere`);
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  } else {
    await Promise.all([page.waitForNavigation(), page.click(selector)]);
  }
}

// Presses one key per character of `keys`, as a person types them ("\r" is Enter).
export async function type(page, keys) {
  for (const ch of keys) await page.keyboard.press(ch === "\r" ? "Enter" : ch);
}

// Ctrl, Shift or Alt held around one key.
export async function pressWith(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

// The centre of a cell (row and column from 1) in page coordinates.
export async function cellCentre(page, row, column) {
  return page.evaluate((r, c) => {
    const box = document.getElementById("screen").getBoundingClientRect();
    return { x: box.left + (c - 0.5) * box.width / 80, y: box.top + (r - 0.5) * box.height / 25 };
  }, row, column);
}

export async function tapCell(page, row, column, { touch = false } = {}) {
  const { x, y } = await cellCentre(page, row, column);
  if (touch) {
    await page.touchscreen.tap(x, y);
  } else {
    await page.mouse.click(x, y);
  }
}

// Runs in the page: where the grid and its text lie, against the window (or a frame's).
function layoutNow(win = window) {
  const { document, innerWidth, innerHeight } = win;
  const grid = document.getElementById("screen");
  const box = grid.getBoundingClientRect();
  // The text of each row as laid out: wider than the grid, it is cut at the grid's edge.
  let textRight = box.left;
  for (const row of grid.children) {
    const range = document.createRange();
    range.selectNodeContents(row);
    textRight = Math.max(textRight, range.getBoundingClientRect().right);
  }
  const root = document.documentElement;
  return {
    width: innerWidth, height: innerHeight,
    left: box.left, top: box.top, right: box.right, bottom: box.bottom,
    textRight,
    scrollWidth: root.scrollWidth, scrollHeight: root.scrollHeight,
    below: document.getElementById("below").getBoundingClientRect().bottom,
    // the visitor's line holds all its words
    lineCut: document.getElementById("below").scrollHeight >
             document.getElementById("below").clientHeight + 1,
  };
}

export function layout(page) {
  return page.evaluate(layoutNow);
}

// A page holding the reader in a frame, for window sizes no browser window can take (WebKit's
// MiniBrowser is at least 447 px wide): the frame is the reader's window.
export const FRAME_PAGE = "/frame.html";
export const framePage = '<!doctype html><link rel="icon" href="data:,"><body style="margin:0"><iframe id="reader" src="./" ' +
    'style="border:0;display:block;width:1024px;height:768px"></iframe>';

// The layout in that frame at each [width, height], once the reader shows its first screen.
export function frameLayouts(page, sizes) {
  return page.evaluate(async (sizes, measure) => {
    const frame = document.getElementById("reader");
    const layoutIn = new Function("return " + measure)();
    for (let i = 0; i < 200; i++) {
      const doc = frame.contentDocument;
      const grid = doc && doc.getElementById("screen");
      if (grid && grid.textContent.includes("whack")) break;
      await new Promise((r) => setTimeout(r, 25));
    }
    await frame.contentDocument.fonts.ready;
    return sizes.map(([width, height]) => {
      frame.style.width = width + "px";
      frame.style.height = height + "px";
      return layoutIn(frame.contentWindow);
    });
  }, sizes, layoutNow.toString());
}

// What is wrong with a layout, or "" when the grid and its text are inside the window and the
// page has nothing to scroll.
export function misfit(l) {
  const out = [];
  if (l.left < 0 || l.top < 0 || l.right > l.width || l.bottom > l.height) out.push("grid outside");
  if (l.textRight > l.right + 0.5) out.push(`text ${l.textRight - l.right} px past the grid`);
  if (l.scrollWidth > l.width || l.scrollHeight > l.height) out.push("page scrolls");
  if (l.below > l.height) out.push("line below the grid outside");
  if (l.lineCut) out.push("the line below the grid cut");
  return out.length ? `${l.width}x${l.height}: ${out.join(", ")} ${JSON.stringify(l)}` : "";
}

// A PNG as the browsers' screenshots come (8 bits a channel, RGB or RGBA, not interlaced):
// { width, height, rgb(x, y) } with rgb giving [r, g, b].
export function decodePng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString("ascii", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace) throw new Error("an unusual PNG");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? pixels[y * stride + i - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const corner = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      let p = line[i];
      if (filter === 1) p += left;
      else if (filter === 2) p += up;
      else if (filter === 3) p += (left + up) >> 1;
      else if (filter === 4) {
        const e = left + up - corner;
        const [a, b, c] = [Math.abs(e - left), Math.abs(e - up), Math.abs(e - corner)];
        p += a <= b && a <= c ? left : b <= c ? up : corner;
      }
      pixels[y * stride + i] = p & 0xFF;
    }
  }
  return {
    width, height,
    rgb: (x, y) => [...pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)],
  };
}

// The viewport as the screen shows it, decoded.
export async function screenshot(page) {
  return decodePng(Buffer.from(await page.screenshot({ encoding: "binary" })));
}
