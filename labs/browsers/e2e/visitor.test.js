// The visitor's line below the grid, and the issue as plain text: linked from the line, and in
// the grid's place when the page's scripts are off.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  browserName, can, expected, followLink, launch, layout, misfit, openReader, root,
  startServer, waitForScreen,
} from "./harness.js";

let server;
let browser;
let model;
// What the plain text must be: the reader's own --text.
const issueText = execFileSync(path.join(root, "build/release/nightjar"), ["--text"]).toString();

before(async () => {
  server = await startServer();
  browser = await launch();
  model = expected([""]);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const lineText = (page) => page.evaluate(() => document.getElementById("below").innerText);

test("the line under the grid says what this is, the keys, and links the plain text", async () => {
  const r = await openReader(browser, server.url, { viewport: { width: 1280, height: 800 } });
  await waitForScreen(r.page, model.after[""], "the description screen");
  const line = await lineText(r.page);
  assert.match(line, /NiGHTJaR issue #1, a 1996 DOS e-mag, read in the browser/);
  assert.match(line, /keys: Enter, Y\/n, 1-6, Q/);
  assert.doesNotMatch(line, /tap the bar/);
  // In the palette: light grey words, white links.
  const colours = await r.page.evaluate(() => [...document.querySelectorAll("#below > *")]
      .filter((e) => e.offsetParent).map((e) => getComputedStyle(e).color));
  assert.ok(colours.every((c) => ["rgb(170, 170, 170)", "rgb(255, 255, 255)"].includes(c)),
            colours.join(" "));
  // The plain text, as its link leads to it: the reader's --text, every glyph decoded right.
  assert.deepEqual(r.errors, []);
  await followLink(r.page, 'a[href="issue.txt"]');
  const shown = await r.page.evaluate(() => document.body.textContent);
  assert.equal(shown.replace(/^\uFEFF/, ""), issueText);
  // (The browser asks the server for an icon for the text: that is no error of the page's.)
  await r.page.close();
});

test("on a touch screen the line says to tap the bar instead of the keys", {
  skip: !can.devtools && "touch emulation is Chromium's",
}, async () => {
  const r = await openReader(browser, server.url, {
    viewport: { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
  });
  await waitForScreen(r.page, model.after[""], "the description screen");
  const line = await lineText(r.page);
  assert.match(line, /tap the bar/);
  assert.doesNotMatch(line, /keys:/);
  await r.page.close();
});

test("without scripts the page shows the whole issue as plain text in the grid's place",
     async () => {
  const off = await launch(browserName, { scripts: false });
  try {
    const page = await off.newPage();
    await page.setViewport({ width: 1024, height: 768 });
    await page.goto(server.url);
    // Asked from here: with the page's scripts off, a wait inside the page may never run.
    for (let tries = 0; ; tries++) {
      const loaded = await page.evaluate(() => {
        const frame = document.getElementById("text");
        return !!frame && !!frame.contentDocument &&
               frame.contentDocument.body.textContent.includes("NiGHTJaR");
      });
      if (loaded) break;
      assert.ok(tries < 200, "the plain text never showed");
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const facts = await page.evaluate(() => {
      const frame = document.getElementById("text");
      const box = frame.getBoundingClientRect();
      return {
        text: frame.contentDocument.body.textContent,
        grid: getComputedStyle(document.getElementById("screen")).display,
        inside: box.left >= 0 && box.top >= 0 && box.right <= innerWidth &&
                box.bottom <= innerHeight && box.width > 400 && box.height > 400,
        line: document.getElementById("below").innerText,
      };
    });
    assert.equal(facts.text.replace(/^\uFEFF/, ""), issueText);
    assert.equal(facts.grid, "none");
    assert.ok(facts.inside, "the text is not laid out in the window");
    assert.match(facts.line, /allow scripts/);
    assert.doesNotMatch(facts.line, /keys:/);
    assert.equal(misfit({ ...await layoutOf(page), left: 0, right: 0, textRight: 0 }), "");
  } finally {
    await off.close();
  }
});

// The page's scroll size and line without the grid, which is not shown.
function layoutOf(page) {
  return layout(page).catch(() => page.evaluate(() => ({
    width: innerWidth, height: innerHeight, top: 0, bottom: 0,
    scrollWidth: document.documentElement.scrollWidth,
    scrollHeight: document.documentElement.scrollHeight,
    below: document.getElementById("below").getBoundingClientRect().bottom,
    lineCut: false,
  })));
}

const PHONE_UPRIGHT = { width: 390, height: 844, isMobile: true, hasTouch: true,
                        deviceScaleFactor: 3 };
const PHONE_SIDEWAYS = { ...PHONE_UPRIGHT, width: 844, height: 390, isLandscape: true };

// Runs in the page: the grid's frame (which scrolls it sideways on a phone held upright), the
// grid's text size, and the share of the page's shown text (by characters) at 12 px or more.
function legibility() {
  const stage = document.getElementById("stage");
  const box = stage.getBoundingClientRect();
  let all = 0;
  let large = 0;
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const shown = node.parentElement.getClientRects().length > 0 &&
                  !node.parentElement.closest(".quiet");
    const length = node.textContent.trim().length;
    if (!shown || !length) continue;
    all += length;
    if (parseFloat(getComputedStyle(node.parentElement).fontSize) >= 12) large += length;
  }
  return {
    left: box.left, right: box.right, scrolls: stage.scrollWidth > stage.clientWidth,
    gridWidth: document.getElementById("screen").getBoundingClientRect().width,
    text: parseFloat(getComputedStyle(document.getElementById("screen")).fontSize),
    large: large / all,
  };
}

test("a phone held upright shows the grid's text at 12 px or more, the grid scrolling sideways " +
     "in its own frame, and is told the issue reads best sideways; held sideways the grid " +
     "takes the whole height, the line beside it", {
  skip: !can.devtools && "touch emulation is Chromium's",
}, async () => {
  const up = await openReader(browser, server.url, { viewport: PHONE_UPRIGHT });
  await waitForScreen(up.page, model.after[""], "the description screen");
  assert.match(await lineText(up.page), /reads best held sideways/);
  // The grid is wider than the screen: its frame is the window's width, and scrolls.
  const seen = await up.page.evaluate(legibility);
  assert.ok(seen.text >= 12, `the grid's text is ${seen.text} px`);
  assert.ok(seen.large >= 0.6, `${Math.round(seen.large * 100)}% of the text is 12 px or more`);
  assert.ok(seen.scrolls && seen.gridWidth > PHONE_UPRIGHT.width, JSON.stringify(seen));
  const upright = await layout(up.page);
  assert.equal(misfit({ ...upright, left: seen.left, right: seen.right,
                        textRight: upright.textRight - upright.right + seen.right }), "");
  // Scrolled to its end, the frame shows the grid's last column.
  const end = await up.page.evaluate(() => {
    const stage = document.getElementById("stage");
    stage.scrollLeft = stage.scrollWidth;
    return document.getElementById("screen").getBoundingClientRect().right -
        stage.getBoundingClientRect().right;
  });
  assert.ok(Math.abs(end) < 1, `the grid ends ${end} px from the frame's edge`);
  // Turned sideways.
  await up.page.setViewport(PHONE_SIDEWAYS);
  assert.doesNotMatch(await lineText(up.page), /sideways/);
  const l = await layout(up.page);
  assert.equal(misfit(l), "");
  assert.equal((await up.page.evaluate(legibility)).scrolls, false, "the grid scrolls sideways");
  assert.ok(l.bottom - l.top >= 0.95 * l.height, `the grid is ${l.bottom - l.top} px high`);
  const line = await up.page.evaluate(() => document.getElementById("below")
      .getBoundingClientRect().left);
  assert.ok(line >= l.right, "the line is not beside the grid");
  await up.page.close();
});

test("zoomed in, a tap still lands on the cell under the finger", {
  skip: !can.devtools && "zooming a page is the DevTools protocol's",
}, async () => {
  const menu = expected(["  "]).after["  "];
  const article = expected(["  3"]).after["  3"];
  const r = await openReader(browser, server.url, { viewport: PHONE_SIDEWAYS });
  await waitForScreen(r.page, model.after[""], "the description screen");
  await r.page.keyboard.press("Enter");
  await r.page.keyboard.press("Enter");
  await waitForScreen(r.page, menu, "the menu");
  const row = menu.findIndex((l) => l.includes("[ 3 - ")) + 1;
  // The page may be zoomed: nothing in its viewport forbids it.
  const viewport = await r.page.$eval('meta[name="viewport"]', (m) => m.content);
  assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)|maximum-scale\s*=\s*1(\.0*)?\b/);
  // Zoomed in as a pinch does (headless Chromium pans no pinch of its own), by 1.25 from the
  // top left, which keeps the article rows on the screen.
  const cdp = await r.page.createCDPSession();
  await cdp.send("Emulation.setPageScaleFactor", { pageScaleFactor: 1.25 });
  assert.equal(await r.page.evaluate(() => visualViewport.scale), 1.25);
  // A tap on the article's row, where the zoomed screen shows it, opens it.
  // The row's place in the page, which the protocol's touch points are given in (it maps them
  // through the zoom as the screen does a finger's).
  const finger = await r.page.evaluate((row) => {
    const box = document.getElementById("screen").getBoundingClientRect();
    return { x: box.left + 0.3 * box.width, y: box.top + (row - 0.5) * box.height / 25 };
  }, row);
  const seen = await r.page.evaluate(() => ({ width: visualViewport.width,
                                              height: visualViewport.height }));
  assert.ok(finger.x < seen.width && finger.y < seen.height,
            `the row is off the zoomed screen: ${JSON.stringify([finger, seen])}`);
  await r.page.touchscreen.tap(finger.x, finger.y);
  await waitForScreen(r.page, article, "article 3 after a tap on the zoomed menu");
  await r.page.close();
  assert.deepEqual(r.errors, []);
});
