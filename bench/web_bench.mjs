// The web edition's benchmark in the system's headless Chromium, on this machine: page weight
// until the reader runs (compressed as a static server would send it), navigation start to
// the first complete screen, the page's CPU while the reader waits at the menu, and the time
// from a key to the next complete screen over a whole read-through; then in each engine the
// first screen of the reader and of a static page of the same screen, loaded in turn, and their
// ratio. Prints a table.
//
//   node bench/web_bench.mjs [IDLE_SECONDS]     (make web-bench)
import { spawn } from "node:child_process";
import { once } from "node:events";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

import {
  expected, launch, openReader, scheduling, startServer, type, waitForScreen, webDir,
} from "../labs/browsers/e2e/harness.js";

const idleSeconds = Number(process.argv[2] || 5);
const LOADS = 10;
// Loads of each page per engine, taking turns. Firefox's and WebKit's clocks tick in whole
// milliseconds, and a first screen takes a few: the ratio is of trimmed means over many loads,
// where the ticks average out, not of medians, which stay whole ticks (3 ms against 4 is 1.33).
const ENGINE_LOADS = 40;

const median = (xs) => percentile(xs, 0.5);
function percentile(xs, p) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(p * s.length))];
}
// The mean of the middle 80%: the slowest and fastest tenth left out.
function trimmedMean(xs) {
  const s = [...xs].sort((a, b) => a - b);
  const cut = Math.floor(s.length / 10);
  const middle = s.slice(cut, s.length - cut);
  return middle.reduce((a, b) => a + b, 0) / middle.length;
}

const model = expected([""]);
const server = await startServer();
const browser = await launch();

// Page weight: every response before the reader took the first screen over, each file
// compressed as gzip -9
// and brotli (what a static server with precompressed files sends; the tests' own server
// sends them as they are).
async function pageWeight() {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  const files = [];
  page.on("response", (r) => files.push(new URL(r.url()).pathname));
  await page.goto(server.url);
  await waitForScreen(page, model.after[""], "the first screen");
  await page.waitForFunction(() => performance.getEntriesByName("nightjar:screen").length > 0);
  await page.evaluate(() => document.fonts.ready.then(() => true));
  await page.close();
  return files.map((f) => {
    const body = readFileSync(path.join(webDir, f === "/" ? "index.html" : f.slice(1)));
    return {
      file: f,
      raw: body.length,
      // A file that compression would make larger (the WOFF2 font) goes as it is.
      gzip: Math.min(body.length, gzipSync(body, { level: 9 }).length),
      brotli: Math.min(body.length, brotliCompressSync(body, {
        params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
      }).length),
    };
  });
}

// Navigation start to the first screen, cold (the server lets nothing be cached): in the DOM
// (as served: once the parser has passed the grid), with its font loaded, and painted (the
// render time of the page's largest text, which Chromium reports once the font is in); and to
// the reader taking it over (its first present).
async function firstScreen(i) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    new MutationObserver((records, observer) => {
      if (!document.getElementById("spoken")) return;
      window.__nightjarParsed = performance.now();
      observer.disconnect();
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(server.url + "?load=" + i);
  await waitForScreen(page, model.after[""], "the first screen");
  await page.waitForFunction(() => performance.getEntriesByName("nightjar:screen").length > 0);
  const t = await page.evaluate(async () => {
    await document.fonts.ready;
    const font = performance.getEntriesByType("resource").find((e) => e.name.includes("mono"));
    const dom = window.__nightjarParsed;
    const ready = performance.getEntriesByName("nightjar:screen")[0].startTime;
    // Give the paint observer the frame after the screen: this is the bench's frame, not the
    // page's; the page itself never asks for one.
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const paints = await new Promise((resolve) => {
      new PerformanceObserver((list) => resolve(list.getEntries()
          .map((e) => e.renderTime || e.startTime)))
          .observe({ type: "largest-contentful-paint", buffered: true });
    });
    return { dom, ready, font: font ? font.responseEnd : 0, paint: Math.max(0, ...paints) };
  });
  await page.close();
  return { ...t, complete: Math.max(t.dom, t.font, t.paint) };
}

// The first screen in each engine, with no driver attached (puppeteer's WebDriver BiDi session
// watches Firefox's every request and slows it by some 40 ms): the browser opens a page of the
// bench's own that loads into a frame, cold and taking turns, the reader and a static page of
// the same screen (index.html as served, without its scripts), ENGINE_LOADS times each, and posts back
// each load's time from the frame's navigation to its first screen in the DOM (the grid holds it
// and the parser has passed it, seen by polling the frame: within a few milliseconds, the same
// for both) with the font loaded, when the reader was ready (its first present), and the files
// each load fetched.
const STATIC_PAGE = "/static.html";
const staticPage = readFileSync(path.join(webDir, "index.html"), "utf8")
    .replace(/<script\b[^>]*><\/script>\n?/g, "");
const PROBE = `<!doctype html><link rel="icon" href="data:,"><body style="margin:0">
<iframe id="f" style="border:0;width:1024px;height:768px"></iframe><script>
const frame = document.getElementById("f");
const out = [];
// Polled through a message channel: timers nested more than five deep wait at least 4 ms, as
// long as a first screen takes, where a message comes back at once.
const poll = new MessageChannel();
let watch = () => {};
poll.port1.onmessage = () => watch();
function load(i) {
  if (i === ${2 * ENGINE_LOADS}) {
    fetch("/report", { method: "POST", body: JSON.stringify(out) });
    return;
  }
  const page = i % 2 ? "static" : "nightjar";
  let seen = 0;
  watch = () => {
    const d = frame.contentDocument;
    const grid = d && d.URL.includes("load=" + i) && d.getElementById("spoken") &&
                 d.getElementById("screen");
    if (!grid || !grid.textContent.includes("whack")) return poll.port2.postMessage(0);
    seen = frame.contentWindow.performance.now();
  };
  watch();
  frame.onload = () => {
    const w = frame.contentWindow;
    const done = () => {
      const mark = w.performance.getEntriesByName("nightjar:screen")[0];
      if (page === "nightjar" && !mark) return setTimeout(done, 2);
      w.document.fonts.ready.then(() => {
        const files = w.performance.getEntriesByType("resource");
        const font = files.find((e) => e.name.includes("mono"));
        out.push({ page, dom: seen, font: font ? font.responseEnd : 0,
                   ready: mark ? mark.startTime : 0 });
        setTimeout(() => load(i + 1), 100);
      });
    };
    done();
  };
  frame.src = (page === "static" ? "${STATIC_PAGE}" : "./") + "?load=" + i;
}
load(0);
</script>`;

const BROWSERS = {
  chrome: ["/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
           "--user-data-dir=PROFILE"],
  firefox: ["/usr/bin/firefox-esr", "-headless", "-no-remote", "-profile", "PROFILE"],
  webkit: ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"],
};

async function probeIn(name) {
  let report;
  const posted = new Promise((resolve) => { report = resolve; });
  const probe = await startServer(undefined, {
    "/probe.html": PROBE,
    [STATIC_PAGE]: staticPage,
    "/report": (req, res) => {
      let body = "";
      req.on("data", (d) => { body += d; });
      req.on("end", () => {
        res.end("ok");
        report(JSON.parse(body));
      });
    },
  });
  const profile = mkdtempSync(path.join(tmpdir(), "nightjar-bench-"));
  const [command, ...args] = BROWSERS[name].map((a) => a.replace("PROFILE", profile));
  // In a process group of its own, so that its helpers end with it.
  const browserProcess = spawn(command, [...args, probe.url + "probe.html"],
                               { stdio: "ignore", detached: true });
  const limit = setTimeout(() => report(null), 60000);
  const loads = await posted;
  clearTimeout(limit);
  const exited = once(browserProcess, "exit");
  process.kill(-browserProcess.pid, "SIGTERM");
  await exited;
  try {
    rmSync(profile, { recursive: true, force: true, maxRetries: 50, retryDelay: 100 });
  } catch (e) {
    console.error(`web-bench: left ${profile}: ${e.message}`);
  }
  // The reader's downloads: every request but the probe's own and, for each load of the static
  // page, that page and one of each file it names.
  const files = probe.requests.filter((f) => !["/probe.html", "/report"].includes(f));
  const staticFiles = [STATIC_PAGE,
                       ...[...staticPage.matchAll(/href="([^"]+)"/g)].map((m) => "/" + m[1])
                           .filter((f) => files.includes(f))];
  for (let i = 0; i < ENGINE_LOADS; i++) {
    for (const f of staticFiles) {
      const at = files.indexOf(f);
      if (at >= 0) files.splice(at, 1);
    }
  }
  await probe.close();
  if (!loads) throw new Error(`${name}: the probe page never reported`);
  const shown = (page) => loads.filter((l) => l.page === page).map((l) => Math.max(l.dom, l.font));
  return { name, loads: shown("nightjar"), staticLoads: shown("static"),
           ready: loads.filter((l) => l.page === "nightjar").map((l) => l.ready), files };
}

// The page's main thread while the reader waits at the menu.
async function idle() {
  const { page } = await openReader(browser, server.url);
  await waitForScreen(page, model.after[""], "the first screen");
  await type(page, "  ");
  const menu = expected(["  "]).after["  "];
  await waitForScreen(page, menu, "the menu");
  const cdp = await page.createCDPSession();
  await cdp.send("Performance.enable");
  const metrics = async () => Object.fromEntries(
      (await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
  const before = await metrics();
  const calls = await scheduling(page);
  await sleep(idleSeconds * 1000);  // the interval being measured
  const after = await metrics();
  const callsAfter = await scheduling(page);
  await page.close();
  const scheduled = Object.keys(calls).reduce((n, k) => n + callsAfter[k] - calls[k], 0);
  return {
    taskMs: (after.TaskDuration - before.TaskDuration) * 1000,
    scriptMs: (after.ScriptDuration - before.ScriptDuration) * 1000,
    scheduled,
  };
}

// Key to the next complete screen: from the key event's time stamp until the reader's screen is
// in the DOM and laid out (the bench wraps the page's present to force the layout and time it),
// and until the next frame begins (the bench's own frame callback; frames come at 60 Hz).
// With `pc` in the PC look, whose canvas the page draws as it presents.
async function keyToScreen({ pc = false } = {}) {
  const { page } = await openReader(browser, server.url);
  const steps = model.readThrough;
  await waitForScreen(page, steps[0].screen, "the first screen");
  await page.evaluate((look) => localStorage.setItem("nightjar-look", look), pc ? "pc" : "smooth");
  await page.reload();
  await waitForScreen(page, steps[0].screen, "the first screen");
  if (pc) await page.waitForFunction(() => document.documentElement.classList.contains("pc"));
  await page.evaluate(() => {
    window.__keys = [];
    const grid = document.getElementById("screen");
    const shown = Module.nightjarPage;
    const present = shown.present;
    shown.present = function (markup) {
      present.call(shown, markup);
      grid.getBoundingClientRect();
      const key = window.__keys[window.__keys.length - 1];
      if (key && key.laidOut === undefined) key.laidOut = performance.now() - key.start;
    };
    document.addEventListener("keydown", (e) => {
      const key = { start: e.timeStamp };
      window.__keys.push(key);
      requestAnimationFrame(() => { key.frame = performance.now() - key.start; });
    }, { capture: true });
  });
  for (const step of steps.slice(1)) {
    await type(page, step.key);
    await waitForScreen(page, step.screen, "the next screen");
  }
  // The last key's frame callback may still be to come: let one more frame begin first.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
  const keys = await page.evaluate(() => window.__keys);
  await page.close();
  return { dom: keys.map((k) => k.laidOut), frame: keys.map((k) => k.frame) };
}

const weight = await pageWeight();
const loads = [];
for (let i = 0; i < LOADS; i++) loads.push(await firstScreen(i));
const waiting = await idle();
const keys = await keyToScreen();
const pcKeys = await keyToScreen({ pc: true });
const version = await browser.version();
await browser.close();

// The first screen in every engine installed (WebKit needs an X server: make web-bench starts
// Xvfb for it).
const engines = [];
for (const name of ["chrome", "firefox", "webkit"]) {
  if (!existsSync(BROWSERS[name][0]) || (name === "webkit" && !process.env.DISPLAY)) continue;
  engines.push(await probeIn(name));
}
await server.close();

const kb = (n) => (n / 1024).toFixed(1) + " KiB";
const ms = (n) => n.toFixed(1) + " ms";
console.log(`nightjar web edition in headless ${version}, served from 127.0.0.1\n`);
console.log("page weight until the reader takes the first screen over");
console.log("file".padEnd(32) + "raw".padStart(12) + "gzip -9".padStart(12) + "brotli".padStart(12));
for (const f of weight) {
  console.log(f.file.padEnd(32) + kb(f.raw).padStart(12) + kb(f.gzip).padStart(12) +
              kb(f.brotli).padStart(12));
}
const total = (k) => weight.reduce((n, f) => n + f[k], 0);
console.log("total".padEnd(32) + kb(total("raw")).padStart(12) + kb(total("gzip")).padStart(12) +
            kb(total("brotli")).padStart(12));
console.log("");
const row = (figure, value, goal) =>
  console.log(figure.padEnd(64) + value.padStart(18) + "  " + goal);
row("figure", "measured", "goal");
row("page weight until the reader runs, gzip", kb(total("gzip")), "<= 150 KiB");
row("page weight until the reader runs, brotli", kb(total("brotli")), "<= 150 KiB");
row(`navigation to first screen in the DOM, median of ${LOADS}`,
    ms(median(loads.map((l) => l.dom))), "");
row(`navigation to first complete screen, median of ${LOADS}`,
    ms(median(loads.map((l) => l.complete))), "<= 100 ms");
row(`navigation to first complete screen, worst of ${LOADS}`,
    ms(Math.max(...loads.map((l) => l.complete))), "");
row(`navigation to the reader taking the screen over, median of ${LOADS}`,
    ms(median(loads.map((l) => l.ready))), "");
row(`main-thread tasks while waiting at the menu (${idleSeconds} s)`, ms(waiting.taskMs),
    "browser's own only");
row(`script while waiting at the menu (${idleSeconds} s)`, ms(waiting.scriptMs), "0");
row("timers and frames asked for while waiting", String(waiting.scheduled), "0");
row(`key to next screen in the DOM, laid out: median / worst (${keys.dom.length} keys)`,
    `${ms(median(keys.dom))} / ${ms(Math.max(...keys.dom))}`, "< 16 ms");
row("key to the start of the frame that shows it: median / worst",
    `${ms(median(keys.frame))} / ${ms(Math.max(...keys.frame))}`, "");
row("the same in the PC look, laid out and its dots drawn: median / worst",
    `${ms(median(pcKeys.dom))} / ${ms(Math.max(...pcKeys.dom))}`, "< 16 ms");

// Each engine with no driver attached: the first screen, cold, and the downloads per load; the
// static page of the same screen loaded in turn with it, and the ratio of the medians.
const sizes = Object.fromEntries(weight.map((f) => [f.file, f.gzip]));
console.log(`\nnavigation to the first screen (in the DOM, font loaded), cold, in a frame, ` +
            `no driver attached (${ENGINE_LOADS} loads each, taking turns with a static page of ` +
            `it; the ratio is of the means of the middle 80% of the loads after the first)`);
console.log("engine".padEnd(10) + "first load".padStart(12) + "median".padStart(10) +
            "worst after".padStart(13) + "static".padStart(10) + "ratio".padStart(8) +
            "ready".padStart(10) + "files".padStart(8) + "gzip -9 / load".padStart(16) +
            "  goal");
for (const e of engines) {
  const later = e.loads.slice(1);
  const staticMedian = median(e.staticLoads.slice(1));
  const ratio = trimmedMean(later) / trimmedMean(e.staticLoads.slice(1));
  const bytes = e.files.reduce((n, f) => n + (sizes[f] || 0), 0) / ENGINE_LOADS;
  console.log(e.name.padEnd(10) + ms(e.loads[0]).padStart(12) + ms(median(later)).padStart(10) +
              ms(Math.max(...later)).padStart(13) + ms(staticMedian).padStart(10) +
              ratio.toFixed(2).padStart(8) +
              ms(median(e.ready.slice(1))).padStart(10) +
              `${e.files.length / ENGINE_LOADS}`.padStart(8) +
              kb(bytes).padStart(16) + "  ratio <= 1.2, median <= 100 ms, each file once");
}
