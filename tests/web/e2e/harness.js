// Drives the web edition in the system's headless Chromium over the DevTools protocol
// (puppeteer-core): a static server for build/web on 127.0.0.1, the page, its screen read back
// from the DOM in the golden files' form, and the screens the reader's own model expects.
import { spawn, execFileSync } from "node:child_process";
import { once } from "node:events";
import { readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../../..");
export const webDir = process.env.NIGHTJAR_WEB_DIR || path.join(root, "build/web");
const expectedTool = process.env.NIGHTJAR_WEB_EXPECTED ||
    path.join(root, "build/debug/tests/nightjar_web_expected");
// NIGHTJAR_BROWSER=firefox runs the same tests in Firefox ESR over WebDriver BiDi.
export const browserName = process.env.NIGHTJAR_BROWSER || "chrome";
const executable = process.env.NIGHTJAR_BROWSER_PATH ||
    (browserName === "firefox" ? "/usr/bin/firefox-esr" : "/usr/bin/chromium");

// Long enough only to catch a hang: every wait below is for a state.
export const LIMIT_MS = 10000;

// python3's http.server, as `make web-serve` runs it, on a port the system picks.
export async function startServer(dir = webDir) {
  const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                   "--directory", dir],
                       { stdio: ["ignore", "pipe", "pipe"] });
  let seen = "";
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the server did not start: " + seen)),
                             LIMIT_MS);
    server.stdout.on("data", (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    server.on("exit", () => reject(new Error("the server ended: " + seen)));
  });
  return {
    url: `http://127.0.0.1:${port}/`,
    async close() {
      server.kill();
      await once(server, "exit");
    },
  };
}

export function launch() {
  if (browserName === "firefox") {
    return puppeteer.launch({ browser: "firefox", executablePath: executable, headless: true });
  }
  return puppeteer.launch({
    executablePath: executable,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions"],
  });
}

// The screens the model shows after each key sequence, and a whole read-through.
export function expected(keySequences = []) {
  const out = execFileSync(expectedTool, keySequences.map((k) => JSON.stringify(k)),
                           { maxBuffer: 64 << 20 });
  return JSON.parse(out.toString("utf8"));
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

// Waits until the grid shows exactly `lines`, watching the DOM for changes.
export async function waitForScreen(page, lines, what = "") {
  try {
    await page.waitForFunction(
        (want, read) => {
          const got = new Function("return " + read)()();
          return got.length === want.length && got.every((l, i) => l === want[i]);
        },
        { polling: "mutation", timeout: LIMIT_MS }, lines, screenLines.toString());
  } catch (e) {
    const actual = await readScreen(page);
    throw new Error(`the page does not show ${what}:\n${difference(actual, lines)}`);
  }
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
  await page.evaluateOnNewDocument(countScheduling);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url);
  return { page, errors };
}

export function scheduling(page) {
  return page.evaluate(() => ({ ...window.__nightjarScheduling }));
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
