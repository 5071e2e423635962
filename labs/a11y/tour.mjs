// The tour a screen-reader user takes, in real windows of Firefox ESR and Chromium on the lab's
// X server, with Orca running: the page's address typed into the address bar and Enter, the
// opening screens with Enter, 1 for article 1 and Enter through its pages back to the menu,
// then Q. Every key goes in as a real X key event (xdotool), so that Orca has it first, as it
// has a person's; puppeteer-core only reads the page back, to see where each key landed. The
// time of every step is written to the marks file, for judge.mjs to cut Orca's log by.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { parseArgs } from "node:util";

import puppeteer from "../browsers/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js";
import { expected, readScreen, startServer } from "../browsers/e2e/harness.js";

const { values } = parseArgs({ options: { loads: { type: "string", default: "10" },
                                          marks: { type: "string" } } });
const LOADS = Number(values.loads);
// How long the page and Orca have after a load, and after a key, to show and say the screen: a
// screen's words reach speech within a second (Orca's log shows when); these are only the
// pauses a listener would leave before the next key.
const SETTLE_LOAD_MS = 6000;
const SETTLE_KEY_MS = 2000;
const SCREEN_LIMIT_MS = 6000;

// The time of day in seconds, as Orca's log stamps its lines.
function clock() {
  const d = new Date();
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const xdotool = (...args) => execFileSync("xdotool", args);

// The tour's keys, with the screen the model shows after each: Enter on the two opening
// screens, 1, Enter until article 1 is back at the menu, then Q.
function tourSteps() {
  const article = [];
  for (let pages = 0; pages < 20; pages++) article.push("\r\r1" + "\r".repeat(pages));
  const model = expected(["", "\r", "\r\r", ...article]);
  const menu = model.after["\r\r"];
  const steps = [{ key: "Return", typed: "\r", what: "the poem" },
                 { key: "Return", typed: "\r\r", what: "the menu" },
                 { key: "1", typed: "\r\r1", what: "article 1" }];
  for (let typed = "\r\r1\r"; ; typed += "\r") {
    const back = JSON.stringify(model.after[typed]) === JSON.stringify(menu);
    steps.push({ key: "Return", typed, what: back ? "the menu again" : "article 1, next page" });
    if (back) break;
    if (typed.length > 20) throw new Error("article 1 never comes back to the menu");
  }
  const quit = steps.at(-1).typed + "q";
  steps.push({ key: "q", typed: quit, what: "the closing screen" });
  const screens = expected(steps.map((s) => s.typed));
  // What the model hears of a screen, from its read-through of the whole issue.
  const words = (screen) => screens.readThrough.find(
      (s) => JSON.stringify(s.screen) === JSON.stringify(screen)).spoken;
  return {
    first: model.after[""],
    firstWords: words(model.after[""]),
    steps: steps.map((s) => ({ ...s, screen: screens.after[s.typed],
                               words: words(screens.after[s.typed]) })),
  };
}

function launch(name) {
  if (name === "firefox") {
    return puppeteer.launch({ browser: "firefox", headless: false,
                              executablePath: "/usr/bin/firefox-esr",
                              extraPrefsFirefox: { "accessibility.force_disabled": 0 } });
  }
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium", headless: false,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
           "--force-renderer-accessibility", "--window-size=1200,900"],
  });
}

// Whether the page shows `lines` within the limit (false while it is still loading, too).
async function shows(page, lines) {
  const until = Date.now() + SCREEN_LIMIT_MS;
  const want = JSON.stringify(lines);
  for (;;) {
    try {
      if (JSON.stringify(await readScreen(page)) === want) return true;
    } catch { /* between two documents */ }
    if (Date.now() > until) return false;
    await sleep(100);
  }
}

// The page's title and key help, once the new document is in.
async function pageFacts(page) {
  for (let tries = 0; ; tries++) {
    try {
      return await page.evaluate(() => ({
        title: document.title, keyHelp: document.getElementById("keys").textContent }));
    } catch (e) {
      if (tries > 50) throw e;
      await sleep(100);  // between two documents
    }
  }
}

async function tour(name, url, plan) {
  const browser = await launch(name);
  const page = (await browser.pages())[0] || await browser.newPage();
  const loads = [];
  try {
    for (let n = 0; n < LOADS; n++) {
      // As a person opens it: the address bar, the address, Enter.
      // (Typed at a brisk typist's pace, with a pause before Enter: typed faster, the echo
      // of each key floods Orca's queue of events, and it drops events to catch up, the
      // live region's among them.)
      xdotool("key", "ctrl+l");
      await sleep(500);
      xdotool("type", "--delay", "80", `${url}?load=${n + 1}`);
      await sleep(1500);
      const load = { browser: name, load: n + 1, start: clock(), steps: [] };
      xdotool("key", "Return");
      load.firstScreen = await shows(page, plan.first);
      // What Orca should say of the page once: its name, and the key help.
      Object.assign(load, await pageFacts(page));
      await sleep(SETTLE_LOAD_MS);
      for (const step of plan.steps) {
        const at = clock();
        xdotool("key", step.key);
        const shown = await shows(page, step.screen);
        load.steps.push({ key: step.key, what: step.what, at, shown });
        await sleep(SETTLE_KEY_MS);
        if (!shown) break;  // the rest of the tour would be typed into the wrong screen
      }
      load.end = clock();
      loads.push(load);
      const missed = load.steps.filter((s) => !s.shown).map((s) => `${s.key} (${s.what})`);
      console.log(`${name} load ${n + 1}: ${missed.length ? "keys lost: " + missed.join(", ")
                                                          : "every key reached the reader"}`);
    }
  } finally {
    await browser.close();
  }
  return loads;
}

const plan = tourSteps();
const server = await startServer();
const marks = { firstWords: plan.firstWords,
                steps: plan.steps.map(({ key, what, words }) => ({ key, what, words })),
                loads: [] };
try {
  for (const name of ["firefox", "chromium"]) {
    marks.loads.push(...await tour(name, server.url, plan));
    writeFileSync(values.marks, JSON.stringify(marks, null, 1));
  }
} finally {
  await server.close();
}
