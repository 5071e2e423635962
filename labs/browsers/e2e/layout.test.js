// The page's layout in every engine: the grid inside the window at every width, its text inside
// the grid, nothing to scroll, each file downloaded once, and the focus drawn only for a keyboard
// user.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import {
  FRAME_PAGE, browserName, expected, frameLayouts, framePage, launch, layout, misfit, openReader,
  shipped, startServer, waitForScreen,
} from "./harness.js";

let server;
let browser;
let model;

before(async () => {
  server = await startServer(undefined, { [FRAME_PAGE]: framePage });
  browser = await launch();
  model = expected(["", "  q"]);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function reader(viewport = { width: 1024, height: 768 }) {
  const r = await openReader(browser, server.url, { viewport });
  await waitForScreen(r.page, model.after[""], "the description screen");
  await r.page.evaluate(() => document.fonts.ready.then(() => true));
  return r;
}

for (const density of [1, 2]) {
  test(`the grid and its text fit the window at every width from 320 px, as large as fits, ` +
       `at ${density}x`, async () => {
    // WebDriver classic sets no pixel density: WebKit at 2x is a browser started so.
    const own = browserName === "webkit" && density !== 1 ? await launch("webkit", { density })
                                                           : null;
    const { page, errors } = await openReader(
        own || browser, server.url + FRAME_PAGE.slice(1),
        { viewport: { width: 800, height: 600, deviceScaleFactor: density } });
    // Every 8 px from 320 to 1392, tall enough that the width sets the size, and windows of
    // common shapes, where the height does.
    const sizes = [];
    for (let width = 320; width <= 1392; width += 8) sizes.push([width, 900]);
    sizes.push([1280, 800], [1024, 768], [1366, 768], [844, 390], [390, 844], [667, 375],
               [960, 540], [800, 600], [320, 480]);
    const wrong = [];
    for (const l of await frameLayouts(page, sizes)) {
      const problem = misfit(l);
      if (problem) wrong.push(problem);
      // A cell one pixel wider would not fit (or the cells are at their largest, 16 px).
      const cell = (l.right - l.left) / 80;
      const tall = (l.bottom - l.top) / cell;
      if (!((cell + 1) * 80 > l.width - 16 || (cell + 1) * tall > l.height - 44 || cell >= 16)) {
        wrong.push(`${l.width}x${l.height}: cells of ${cell} px leave room for larger ones`);
      }
    }
    assert.deepEqual(wrong, []);
    assert.equal(await page.evaluate(() => devicePixelRatio), density);
    await page.close();
    await own?.close();
    assert.deepEqual(errors, []);
  });
}

test("the page has nothing to scroll, in windows of a desktop's and a phone's shape",
     async () => {
  for (const viewport of [{ width: 1280, height: 800 }, { width: 1024, height: 768 },
                          { width: 844, height: 390 }]) {
    const r = await reader(viewport);
    const l = await layout(r.page);
    assert.equal(misfit(l), "");
    const scrolled = await r.page.evaluate(() => {
      window.scrollTo(100, 100);
      return [scrollX, scrollY];
    });
    assert.deepEqual(scrolled, [0, 0], `the page scrolls at ${l.width}x${l.height}`);
    await r.page.close();
    assert.deepEqual(r.errors, []);
  }
});

test("each file is downloaded once", async () => {
  const start = server.requests.length;
  const r = await reader();
  const counts = {};
  for (const name of server.requests.slice(start)) counts[name] = (counts[name] || 0) + 1;
  // WebKit may keep the font from an earlier load of the page in its memory, however it was sent.
  const font = shipped("nightjar-mono.woff2");
  if (!counts[font]) counts[font] = 1;
  const wanted = { "/": 1, [font]: 1 };
  for (const f of ["nightjar.css", "nightjar-start.js", "nightjar.js", "nightjar.wasm"]) {
    wanted[shipped(f)] = 1;
  }
  assert.deepEqual(counts, wanted);
  await r.page.close();
});

test("the focus is drawn only when Tab brings it back to the grid", async () => {
  const r = await reader();
  const outline = () => r.page.evaluate(() => {
    const grid = document.getElementById("screen");
    return [document.activeElement === grid, getComputedStyle(grid).outlineStyle];
  });
  assert.deepEqual(await outline(), [true, "none"], "an outline from the start");
  await r.page.keyboard.press("Enter");
  await r.page.keyboard.press("Enter");
  await r.page.keyboard.press("q");
  await waitForScreen(r.page, model.after["  q"], "the closing screen");
  // The first link below the grid, then back to the grid by Shift+Tab.
  await r.page.evaluate(() => document.querySelector("#below a").focus());
  await r.page.keyboard.down("Shift");
  await r.page.keyboard.press("Tab");
  await r.page.keyboard.up("Shift");
  assert.deepEqual(await outline(), [true, "solid"], "no outline after Shift+Tab to the grid");
  await r.page.close();
});
