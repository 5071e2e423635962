// The PC look: the screen in the VGA's own 9x16-dot cells, from the Linux console's font, at a
// whole number of pixels a dot; fetched only when chosen, remembered, and light.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { gunzipSync, gzipSync } from "node:zlib";

import {
  expected, launch, layout, misfit, openReader, screenshot, shipped, startServer, type,
  waitForScreen, webDir,
} from "./harness.js";

let server;
let browser;
let model;

before(async () => {
  server = await startServer();
  browser = await launch();
  model = expected(["", "  ", "  3"]);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The console font the PC look is made from, read here on its own: each glyph's 16 rows of 8
// dots by the characters its Unicode table gives it (PSF 1, as console-setup ships it).
function consoleFont() {
  const data = gunzipSync(readFileSync("/usr/share/consolefonts/Uni2-VGA16.psf.gz"));
  assert.deepEqual([data[0], data[1], data[3]], [0x36, 0x04, 16], "a PSF 1 font of 8x16 dots");
  const count = data[2] & 1 ? 512 : 256;
  const glyphs = new Map();
  let at = 4 + count * 16;
  for (let i = 0; i < count; i++) {
    let single = true;  // the characters before the first sequence each have this glyph
    for (let u = data.readUInt16LE(at); u !== 0xffff; at += 2, u = data.readUInt16LE(at)) {
      if (u === 0xfffe) single = false;
      const ch = String.fromCharCode(u);
      if (single && !glyphs.has(ch)) glyphs.set(ch, data.subarray(4 + i * 16, 4 + (i + 1) * 16));
    }
    at += 2;
  }
  return glyphs;
}

// Code page 437's bytes 0xC0 to 0xDF: the VGA repeats their eighth dot column in the ninth.
const LINE_DRAWING = "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀";
const VGA = ["000000", "0000AA", "00AA00", "00AAAA", "AA0000", "AA00AA", "AA5500", "AAAAAA",
             "555555", "5555FF", "55FF55", "55FFFF", "FF5555", "FF55FF", "FFFF55", "FFFFFF"]
    .map((h) => [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)));

// The dots a screen (in the golden files' form) shows, as [r, g, b] at dot x, y.
function dotsOf(lines, font) {
  const cells = lines.map((line) => {
    const open = line.indexOf("|");
    const close = line.lastIndexOf("| ");
    return { text: [...line.slice(open + 1, close)], colours: line.slice(close + 2) };
  });
  return (x, y) => {
    const cell = cells[Math.floor(y / 16)];
    const column = Math.floor(x / 9);
    const ch = cell.text[column];
    const glyph = font.get(ch);
    assert.ok(glyph, `the console font has no ${ch}`);
    const bits = glyph[y % 16];
    const dot = x % 9;
    const on = dot < 8 ? bits & (0x80 >> dot) : LINE_DRAWING.includes(ch) && bits & 1;
    return on ? VGA[parseInt(cell.colours[column], 16)] : VGA[0];
  };
}

const vgaFont = shipped("nightjar-vga.bin");
const files = (from) => server.requests.slice(from);
const gzipped = (names) => names.reduce((n, f) => {
  const body = readFileSync(path.join(webDir, f === "/" ? "index.html" : f.slice(1)));
  return n + Math.min(body.length, gzipSync(body, { level: 9 }).length);
}, 0);

const isPc = (page) => page.evaluate(() => document.documentElement.classList.contains("pc"));

test("the PC font is fetched only when chosen, the choice is remembered, and either look " +
     "weighs under 64 KiB", async () => {
  const r = await openReader(browser, server.url, { viewport: { width: 1280, height: 800 } });
  await r.page.evaluate(() => localStorage.clear());
  let from = server.requests.length;
  await r.page.reload();
  await waitForScreen(r.page, model.after[""], "the description screen");
  await r.page.evaluate(() => document.fonts.ready.then(() => true));
  assert.ok(!files(from).includes(vgaFont), "the PC font came unasked");
  assert.equal(await isPc(r.page), false);
  const first = gzipped(files(from));
  assert.ok(first <= 64 * 1024, `a first visit weighs ${first} bytes`);

  // Chosen (and changed back and chosen again, before the font may have come): fetched once,
  // drawn, and the switch offers the smooth font back.
  from = server.requests.length;
  for (const label of ["smooth font", "PC font", "smooth font"]) {
    await r.page.click("#look");
    await r.page.waitForFunction((l) => document.getElementById("look").textContent === l,
                                 { timeout: 10000 }, label);
  }
  await r.page.waitForFunction(() => document.documentElement.classList.contains("pc"),
                               { timeout: 10000 });
  assert.deepEqual(files(from), [vgaFont]);
  assert.equal(await r.page.$eval("#look", (b) => b.textContent), "smooth font");
  assert.equal(await r.page.evaluate(() => document.activeElement.id), "screen",
               "the keys no longer reach the grid");

  // Remembered: the next visit opens in the PC look, its font fetched with the rest.
  from = server.requests.length;
  await r.page.reload();
  await waitForScreen(r.page, model.after[""], "the description screen in the PC look");
  await r.page.waitForFunction(() => document.documentElement.classList.contains("pc"),
                               { timeout: 10000 });
  await r.page.evaluate(() => document.fonts.ready.then(() => true));
  assert.equal(files(from).filter((f) => f === vgaFont).length, 1);
  const pc = gzipped(files(from));
  assert.ok(pc <= 64 * 1024, `a visit in the PC look weighs ${pc} bytes`);
  // At every size it fits, at the largest whole number of device pixels a dot (up to two CSS
  // pixels), or leaves the page its own look where not even one fits: [width, height, dot].
  for (const [width, height, dot] of [[1280, 800, 1], [1024, 768, 1], [1500, 900, 2],
                                      [1920, 1080, 2], [736, 500, 1], [700, 500, 0],
                                      // sideways, the line beside the grid: 700 px for it
                                      [844, 390, 0]]) {
    await r.page.setViewport({ width, height });
    // The page hears of the new size with the next frame (the test's frames, not the page's).
    await r.page.evaluate(() => new Promise((done) => requestAnimationFrame(() =>
      requestAnimationFrame(() => done()))));
    const l = await layout(r.page);
    assert.equal(misfit(l), "", `${width}x${height}`);
    assert.equal(await isPc(r.page), dot > 0, `${width}x${height}: the PC look`);
    if (dot) assert.equal((l.right - l.left) / 720, dot, `${width}x${height}: pixels a dot`);
  }

  // And back.
  await r.page.click("#look");
  assert.equal(await isPc(r.page), false);
  from = server.requests.length;
  await r.page.reload();
  await waitForScreen(r.page, model.after[""], "the description screen");
  assert.equal(await isPc(r.page), false);
  assert.ok(!files(from).includes(vgaFont));
  await r.page.close();
  assert.deepEqual(r.errors, []);
});

test("at one pixel a dot a screen shows exactly the console font's dots in the VGA's colours",
     async () => {
  // A window whose centred grid starts half a pixel in: the engine puts it on whole pixels.
  const r = await openReader(browser, server.url, { viewport: { width: 1025, height: 769 } });
  await waitForScreen(r.page, model.after[""], "the description screen");
  await r.page.evaluate(() => localStorage.setItem("nightjar-look", "pc"));
  await r.page.reload();
  await waitForScreen(r.page, model.after[""], "the description screen");
  await r.page.waitForFunction(() => document.documentElement.classList.contains("pc"),
                               { timeout: 10000 });
  const font = consoleFont();
  for (const keys of ["  ", "  3"]) {
    await type(r.page, keys === "  " ? "  " : "3");
    await waitForScreen(r.page, model.after[keys], `the screen after ${JSON.stringify(keys)}`);
    const box = await r.page.evaluate(() => {
      const b = document.getElementById("dots").getBoundingClientRect();
      return { left: b.left, top: b.top, width: b.width, height: b.height };
    });
    assert.deepEqual([box.width, box.height], [720, 400], "not one pixel a dot");
    const [left, top] = [Math.round(box.left), Math.round(box.top)];
    const shot = await screenshot(r.page);
    const want = dotsOf(model.after[keys], font);
    const wrong = [];
    for (let y = 0; y < 400; y++) {
      for (let x = 0; x < 720; x++) {
        const got = shot.rgb(left + x, top + y);
        const w = want(x, y);
        if (got.some((v, i) => v !== w[i])) wrong.push(`(${x},${y}) ${got} for ${w}`);
      }
    }
    assert.equal(wrong.length, 0, `${wrong.length} dots differ after ${JSON.stringify(keys)}, ` +
                 `first ${wrong.slice(0, 5).join("; ")}`);
  }
  await r.page.close();
  assert.deepEqual(r.errors, []);
});
