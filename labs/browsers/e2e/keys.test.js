// The key row under the grid: on a phone, and in a window too narrow to read the grid, the keys
// of the wait that is up, large enough for a finger, each answering its wait as the keyboard's
// key does; none on a desktop; served in the page as the reader then shows it.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  can, expected, launch, openReader, startServer, waitForScreen, webDir,
} from "./harness.js";

let server;
let browser;
let model;

before(async () => {
  server = await startServer();
  browser = await launch();
  model = expected([" ", "  ", "  1"]);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// What a person sees on the keys at each kind of wait (the model names the wait of each screen).
const ROW = {
  enter: ["Enter"],
  continue: ["Y", "N"],
  menu: ["1", "2", "3", "4", "5", "6", "Q"],
};

// The key that answers a wait as the read-through's key does: a space or Enter goes on.
function keyFor(typed, wait) {
  if (typed === " " || typed === "\r") return wait === "continue" ? "Y" : "Enter";
  return typed.toUpperCase();
}

// Runs in the page: the keys showing, each with its box, and where the focus is.
function row() {
  const pad = document.getElementById("pad");
  return {
    wait: pad.getAttribute("data-wait"),
    keys: [...pad.querySelectorAll("button")].filter((b) => b.offsetParent).map((b) => {
      const box = b.getBoundingClientRect();
      return { label: b.textContent, name: b.getAttribute("aria-label") || b.textContent,
               tag: b.tagName, left: box.left, top: box.top, right: box.right,
               bottom: box.bottom, width: box.width, height: box.height };
    }),
    focused: document.activeElement && (document.activeElement.id ||
                                         document.activeElement.tagName),
    width: innerWidth,
    height: innerHeight,
  };
}

// What is wrong with the row against the wait's keys: the labels, a key under 44 by 44 CSS
// pixels or out of the window, or the focus taken from the grid.
function rowProblems(r, wait) {
  const out = [];
  const labels = r.keys.map((k) => k.label);
  const want = wait ? ROW[wait] : [];
  if (labels.join(" ") !== want.join(" ")) out.push(`keys ${labels} for ${wait}`);
  if ((r.wait || null) !== wait) out.push(`the row says it is for ${r.wait}`);
  for (const k of r.keys) {
    if (k.width < 44 || k.height < 44) out.push(`${k.label} is ${k.width}x${k.height}`);
    if (k.left < 0 || k.top < 0 || k.right > r.width || k.bottom > r.height) {
      out.push(`${k.label} outside the ${r.width}x${r.height} window`);
    }
    if (k.tag !== "BUTTON" || k.name !== k.label) out.push(`${k.label}: a ${k.tag} named ${k.name}`);
  }
  if (r.focused !== "screen") out.push(`the focus went to ${r.focused}`);
  return out;
}

async function pressKey(page, label, touch) {
  const centre = await page.evaluate((l) => {
    const key = [...document.querySelectorAll("#pad button")].find((b) => b.textContent === l);
    if (!key) return null;
    const box = key.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  }, label);
  assert.ok(centre, `no key ${label}`);
  if (touch) await page.touchscreen.tap(centre.x, centre.y);
  else await page.mouse.click(centre.x, centre.y);
}

const PHONE_UPRIGHT = { width: 390, height: 844, isMobile: true, hasTouch: true,
                        deviceScaleFactor: 3 };
const touchOnly = !can.devtools && "touch emulation is Chromium's";
const READERS = [
  ["a phone held upright, by taps", PHONE_UPRIGHT, true, touchOnly],
  ["a phone held sideways, by taps",
   { ...PHONE_UPRIGHT, width: 844, height: 390, isLandscape: true }, true, touchOnly],
  ["a narrow window, by clicks", { width: 480, height: 800 }, false, false],
];

for (const [where, viewport, touch, skip] of READERS) {
  test(`${where}: the key row alone reads the whole issue, always the keys of the wait up`,
       { skip }, async () => {
    const { page, errors } = await openReader(browser, server.url, { viewport });
    const steps = model.readThrough;
    await waitForScreen(page, steps[0].screen, "the description screen");
    const wrong = [];
    for (const [i, step] of steps.entries()) {
      if (i > 0) {
        await pressKey(page, keyFor(step.key, steps[i - 1].wait), touch);
        await waitForScreen(page, step.screen, `step ${i} (after ${JSON.stringify(step.key)})`);
      }
      for (const p of rowProblems(await page.evaluate(row), step.wait)) wrong.push(`step ${i}: ${p}`);
    }
    assert.deepEqual(wrong, []);
    assert.equal(await page.evaluate(() => document.getElementById("again").hidden), false);
    await page.close();
    assert.deepEqual(errors, []);
  });
}

test("a desktop window shows no key row; the row served is the one the reader shows first",
     async () => {
  const { page, errors } = await openReader(browser, server.url,
                                            { viewport: { width: 1280, height: 800 } });
  await waitForScreen(page, model.readThrough[0].screen, "the description screen");
  const desktop = await page.evaluate(row);
  assert.deepEqual(desktop.keys, [], "keys on a desktop");
  // Narrowed, the row shows: as the page was served with it, once the reader has drawn its
  // first screen.
  await page.setViewport({ width: 480, height: 800 });
  await page.waitForFunction(() => document.getElementById("spoken").textContent !== "",
                             { polling: "mutation" });
  const html = readFileSync(path.join(webDir, "index.html"), "utf8");
  const served = /<div id="pad"[^>]*>(.*?)<\/div>/.exec(html);
  assert.ok(served, "index.html has no key row");
  assert.equal(await page.$eval("#pad", (p) => p.innerHTML), served[1]);
  assert.deepEqual(rowProblems(await page.evaluate(row), "enter"), []);
  await page.close();
  assert.deepEqual(errors, []);
});

test("a key that has the focus, pressed by Enter or Space, answers its wait once", async () => {
  const { page, errors } = await openReader(browser, server.url,
                                            { viewport: { width: 480, height: 800 } });
  await waitForScreen(page, model.readThrough[0].screen, "the description screen");
  // As a screen reader moves the focus to the Enter key and presses it: the poem, not the menu.
  await page.evaluate(() => document.querySelector("#pad button").focus());
  await page.keyboard.press("Enter");
  await waitForScreen(page, model.after[" "], "the poem");
  // The focus stays in the row, on its first key, whatever the wait's keys.
  await page.keyboard.press("Enter");
  await waitForScreen(page, model.after["  "], "the menu");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "1");
  await page.keyboard.press(" ");
  await waitForScreen(page, model.after["  1"], "article 1");
  // Nothing more was sent: a key sent twice would have gone on to its second page.
  await page.evaluate(() => new Promise((done) => setTimeout(done, 300)));
  await waitForScreen(page, model.after["  1"], "article 1 still");
  await page.close();
  assert.deepEqual(errors, []);
});

test("a screen reader finds the keys as buttons named by their keys, in a group", {
  skip: !can.devtools && "the accessibility tree is read over the DevTools protocol",
}, async () => {
  const { page } = await openReader(browser, server.url, { viewport: PHONE_UPRIGHT });
  await waitForScreen(page, model.readThrough[0].screen, "the description screen");
  await pressKey(page, "Enter", true);
  await pressKey(page, "Enter", true);
  await waitForScreen(page, model.after["  "], "the menu");
  const tree = await page.accessibility.snapshot({ interestingOnly: false });
  const found = [];
  const walk = (node, inGroup) => {
    if (node.role === "button" && inGroup) found.push(node.name);
    const group = inGroup || (node.role === "group" && node.name === "Keys");
    (node.children || []).forEach((c) => walk(c, group));
  };
  walk(tree, false);
  assert.deepEqual(found, ROW.menu);
  await page.close();
});
