// The first screen as the page is served: in index.html before any script runs, taken over by the
// reader without a redraw, a shift or a new part of the page, and announced once; keys pressed
// on it (and the served key row's) before the reader's script has come answer the first waits
// in order.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { after, before, test } from "node:test";

import {
  LIMIT_MS, browserName, can, expected, launch, openReader, readScreen, shipped, startServer, waitForScreen,
  webDir,
} from "./harness.js";

let server;
let browser;
let model;
// Holds the reader's script back while the test presses keys on the served first screen: the
// next request for it waits until release() is called.
let held = null;
const script = shipped("nightjar.js");
const scriptBody = readFileSync(webDir + script);

before(async () => {
  server = await startServer(undefined, {
    [script]: (req, res) => {
      const send = () => {
        res.writeHead(200, { "content-type": "text/javascript", "cache-control": "no-store" });
        res.end(scriptBody);
      };
      if (held) held.then(send);
      else send();
    },
  });
  browser = await launch();
  model = expected(["", " ", "  ", "  1"]);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test("the served page shows the description screen cell for cell before any script runs",
     async () => {
  const off = await launch(browserName, { scripts: false });
  try {
    const page = await off.newPage();
    await page.goto(server.url);
    assert.deepEqual(await readScreen(page), model.after[""]);
    // With scripts off nothing in the page says the screens are read out, names the keys or
    // offers the PC font, which only the reader's script draws.
    const said = await page.evaluate(() => [...document.querySelectorAll("#keys, .keys, #look")]
        .filter((e) => getComputedStyle(e).display !== "none").map((e) => e.textContent));
    assert.deepEqual(said, []);
  } finally {
    await off.close();
  }
});

// Runs in the page before its own scripts: every mutation of the document in order, each noted
// as a change of the grid made after the parser had passed it (the grid's rows are parsed
// before the live region, so any change of the grid's after the live region came is a redraw),
// or an announcement (the live region given words).
function watchTheGrid() {
  window.__redraws = [];
  window.__announced = [];
  let parsedPast = false;
  new MutationObserver((records) => {
    for (const m of records) {
      const node = m.target.nodeType === 1 ? m.target : m.target.parentElement;
      const inGrid = node && node.closest && node.closest("#screen");
      const inRegion = node && node.closest && node.closest("#spoken");
      if (inGrid && parsedPast) window.__redraws.push(`${m.type} in ${node.className || node.id}`);
      if (inRegion && m.type === "childList" && m.addedNodes.length) {
        window.__announced.push(document.getElementById("spoken").textContent);
      }
      for (const added of m.addedNodes) if (added.id === "spoken") parsedPast = true;
    }
  }).observe(document, { childList: true, subtree: true, characterData: true, attributes: true });
}

test("the reader takes the served screen over without redrawing it, and announces it once, " +
     "with the key help", {
  skip: !can.runBeforeLoad && "needs a script of the test's own before the page's",
}, async () => {
  const { page, errors } = await openReader(browser, server.url, { beforeLoad: watchTheGrid });
  // The reader has started once the first screen is said.
  await page.waitForFunction(() => document.getElementById("spoken").textContent !== "",
                             { polling: "mutation" });
  const first = model.readThrough[0];
  assert.deepEqual(await readScreen(page), first.screen);
  assert.deepEqual(await page.evaluate(() => window.__redraws), [], "the first screen was redrawn");
  // ...with the key help after it, which a screen reader taking the grid over at load does
  // not read from the grid's description.
  const help = await page.$eval("#keys", (e) => e.textContent);
  const withHelp = first.spoken + "\n" + help;
  assert.deepEqual(await page.evaluate(() => window.__announced), [withHelp]);
  // Once said, the words leave the region: a screen reader reading the page would say them
  // again.
  await page.waitForFunction(() => document.getElementById("spoken").textContent === "",
                             { polling: "mutation", timeout: LIMIT_MS });
  // The next screen is drawn and said as before, without the key help.
  await page.keyboard.press(" ");
  await waitForScreen(page, model.after[" "], "the poem");
  assert.deepEqual(await page.evaluate(() => window.__announced), [withHelp,
                                                                   model.readThrough[1].spoken]);
  await page.close();
  assert.deepEqual(errors, [], "the page reported errors");
});

// Loads the page with the reader's script held back until `whileHeld(page)` is done: the page
// shows the served screen meanwhile, and its first script has run.
async function loadHeld(whileHeld, viewport = { width: 1024, height: 768 }) {
  let release;
  held = new Promise((resolve) => { release = resolve; });
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const asked = server.requests.length;
  const loaded = page.goto(server.url);
  try {
    for (let tries = 0; !server.requests.slice(asked).includes(script); tries++) {
      assert.ok(tries < 400, "the page never asked for the reader's script");
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    assert.deepEqual(await readScreen(page), model.after[""]);
    // Keys are kept from the moment the page's first script, right after the grid, has run.
    await page.waitForFunction(() => typeof Module === "object");
    await whileHeld(page);
  } finally {
    held = null;
    release();
  }
  await loaded;
  return page;
}

// Runs in the page: where the grid, the key row's keys and each part of the line below it lie,
// and what they say.
function boxes() {
  const parts = [document.getElementById("screen"),
                 ...document.getElementById("pad").querySelectorAll("*"),
                 ...document.getElementById("below").querySelectorAll("*")];
  return parts.map((e) => {
    const box = e.getBoundingClientRect();
    return `${e.id || e.className || e.tagName} ${box.left},${box.top} ${box.width}x` +
        `${box.height} ${e.offsetParent ? e.textContent : "(not shown)"}`;
  });
}

const heldBack = { skip: browserName === "webkit" &&
                         "WebDriver waits for the page's load before each key" };

// A window narrow enough for the key row.
const NARROW = { width: 480, height: 800 };

test("keys pressed on the served screen before the reader's script comes answer its first waits",
     heldBack, async () => {
  const page = await loadHeld(async (p) => {
    for (const key of [" ", " ", "1"]) await p.keyboard.press(key);
  });
  await waitForScreen(page, model.after["  1"], "article 1, reached by the early keys");
  await page.close();
  // The served key row's Enter counts as the key does, in its place among them.
  const narrow = await loadHeld(async (p) => {
    await p.keyboard.press(" ");
    await p.click("#pad button");
    await p.keyboard.press("1");
  }, NARROW);
  await waitForScreen(narrow, model.after["  1"], "article 1, reached by a key and the row's");
  await narrow.close();
});

for (const viewport of [{ width: 1024, height: 768 }, NARROW]) {
  test(`nothing on the page moves or appears when the reader takes the served screen over, ` +
       `${viewport.width}x${viewport.height}`, heldBack, async () => {
    let before;
    const page = await loadHeld(async (p) => {
      // (fonts.ready waits for the whole document, held back here, in Firefox: load the font
      // itself)
      await p.evaluate(() => document.fonts.load('1em "Nightjar Mono"').then(() => true));
      before = await p.evaluate(boxes);
    }, viewport);
    await page.waitForFunction(() => document.getElementById("spoken").textContent !== "",
                               { polling: "mutation" });
    assert.deepEqual(await page.evaluate(boxes), before);
    await page.close();
  });
}
