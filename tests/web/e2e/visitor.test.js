// The visitor's line below the grid, and the issue as plain text: linked from the line, and in
// the grid's place when the page's scripts are off.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  browserName, can, expected, followLink, launch, layout, misfit, openReader, root, startServer,
  waitForScreen,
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
  await followLink(r.page, 'a[href="issue.txt"]');
  const shown = await r.page.evaluate(() => document.body.textContent);
  assert.equal(shown.replace(/^\uFEFF/, ""), issueText);
  await r.page.close();
  // Firefox asks for an icon for the text too.
  assert.deepEqual(r.errors.filter((e) => !e.endsWith("/favicon.ico")), []);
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
