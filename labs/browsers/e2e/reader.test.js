// The web edition end to end, in a real headless Chromium: the golden screens cell for cell,
// a whole read-through, the keys and taps of every wait, the end, the page's accessibility,
// and that a waiting reader asks the browser for nothing.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  can, cellCentre, expected, followLink, golden, launch, openReader, pressWith, readScreen, scheduledWhile,
  scheduling,
  startServer, tapCell, type, waitForFirstSaid, waitForScreen,
} from "./harness.js";

let server;
let browser;
let model;

// Key sequences whose screens the tests ask the model for.
const SEQUENCES = ["", " ", "  ", "  1", "  3", "  3Y", "  3Y\r", "  3Y\rn", "  q", "  6"];

before(async () => {
  server = await startServer();
  browser = await launch();
  model = expected(SEQUENCES);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

function screenAfter(keys) {
  assert.ok(keys in model.after, `no model screen for ${JSON.stringify(keys)}`);
  return model.after[keys];
}

async function reader(options) {
  const r = await openReader(browser, server.url, options);
  await waitForScreen(r.page, screenAfter(""), "the description screen");
  return r;
}

async function closeReader({ page, errors }) {
  await page.close();
  assert.deepEqual(errors, [], "the page reported errors");
}

describe("the golden screens", () => {
  // The same files the terminal's tests compare with, and the keys that lead to each.
  const GOLDEN = [
    ["description.txt", ""],
    ["poem.txt", " "],
    ["menu.txt", "  "],
    ["article_3_page_1.txt", "  3"],
    ["article_3_page_3.txt", "  3\r\r"],
    ["article_3_page_4.txt", "  3\r\r\r"],
    ["article_6_page_1.txt", "  6"],
    ["article_6_page_3.txt", "  6\r\r"],
    ["closing.txt", "  q"],
  ];
  test("every golden screen shows cell for cell, colours included", async () => {
    const r = await reader();
    let typed = "";
    for (const [name, keys] of GOLDEN) {
      if (!keys.startsWith(typed)) {
        // Back to the start for a sequence that does not go on from the last one.
        await r.page.reload();
        typed = "";
        await waitForScreen(r.page, golden("description.txt"), "description.txt");
      }
      await type(r.page, keys.slice(typed.length));
      typed = keys;
      await waitForScreen(r.page, golden(name), name);
    }
    await closeReader(r);
  });
});

// The grid's accessibility tree as Chromium builds it, read out in order: each heading's or
// image's name, and the text of the rest, the blanks run together.
async function gridReading(page) {
  const grid = await page.$("#screen");
  const tree = await page.accessibility.snapshot({ root: grid, interestingOnly: true });
  const words = [];
  const walk = (node) => {
    if (node.role === "heading" || node.role === "image" || node.role === "StaticText") {
      words.push(node.name);
      return;
    }
    (node.children || []).forEach(walk);
  };
  (tree.children || []).forEach(walk);
  return words.join(" ").replace(/\s+/g, " ").trim();
}

test("a whole read-through shows the model's screen at every wait", async () => {
  const r = await reader();
  const steps = model.readThrough;
  assert.ok(steps.length > 20);
  // Every announcement the live region makes after the first screen's.
  await waitForFirstSaid(r.page);
  await r.page.evaluate(() => {
    window.__said = [];
    const region = document.getElementById("spoken");
    new MutationObserver(() => {
      if (region.textContent) window.__said.push(region.textContent);
    }).observe(region, { childList: true, characterData: true, subtree: true });
  });
  for (const [i, step] of steps.entries()) {
    await type(r.page, step.key);
    await waitForScreen(r.page, step.screen, `step ${i} (after ${JSON.stringify(step.key)})`);
    // Each new screen is announced once, in the words the model hears for it.
    const said = await r.page.evaluate(() => window.__said.splice(0));
    assert.deepEqual(said, i === 0 ? [] : [step.spoken], `the announcements of step ${i}`);
    // What a screen reader can read in the grid is what the live region says, in the same
    // order: no row of art, the named pictures and the words in art as the model hears them.
    if (can.devtools) {
      assert.equal(await gridReading(r.page), step.spoken.replace(/\s+/g, " "),
                   `the accessibility tree of step ${i}`);
    }
  }
  // After Q the closing screen stays, and the link below the grid starts again.
  assert.equal(await r.page.evaluate(() => document.getElementById("again").hidden), false);
  await type(r.page, " 1");
  assert.deepEqual(await readScreen(r.page), steps.at(-1).screen, "keys changed the last screen");
  await followLink(r.page, "#again");
  await waitForScreen(r.page, screenAfter(""), "the description screen again");
  await closeReader(r);
});

describe("keys", () => {
  test("keys typed ahead, and while the reader loads, answer the next waits in order",
       async () => {
    // Dispatched in one go, before the reader can draw anything in between.
    const r = await reader();
    await r.page.evaluate(() => {
      for (const [key, code] of [[" ", "Space"], [" ", "Space"], ["3", "Digit3"],
                                 ["Y", "KeyY"], ["Enter", "Enter"]]) {
        document.dispatchEvent(new KeyboardEvent("keydown", { key, code, shiftKey: key === "Y",
                                                              bubbles: true, cancelable: true }));
      }
    });
    await waitForScreen(r.page, screenAfter("  3Y\r"), "article 3, page 3");
    // Real key presses sent without waiting for each other.
    await Promise.all([r.page.keyboard.press("n"), r.page.keyboard.press("q")]);
    await waitForScreen(r.page, screenAfter("  q"), "the closing screen");
    await closeReader(r);

    // A key while the page loads needs a script of the test's own to run first.
    if (!can.runBeforeLoad) return;
    const early = await openReader(browser, server.url, {
      beforeLoad: () => document.addEventListener("DOMContentLoaded", () => {
        document.dispatchEvent(new KeyboardEvent("keydown", { key: " ", code: "Space" }));
      }),
    });
    await waitForScreen(early.page, screenAfter(" "), "the poem, answered by the early key");
    await closeReader(early);
  });

  test("F1, an arrow, Escape and Ctrl+C pass an enter bar; the page takes them", async () => {
    const r = await reader();
    await r.page.evaluate(() => {
      window.__left = [];
      document.addEventListener("keydown", (e) => {
        if (!e.defaultPrevented && e.key !== "Control") window.__left.push(e.key);
      });
    });
    await r.page.keyboard.press("F1");
    await waitForScreen(r.page, screenAfter(" "), "the poem after F1");
    await pressWith(r.page, "Control", "KeyC");
    await waitForScreen(r.page, screenAfter("  "), "the menu after Ctrl+C");
    // Article 6 ends in an enter bar; read to it, then leave it by an arrow.
    await type(r.page, "6");
    await waitForScreen(r.page, screenAfter("  6"), "article 6");
    const steps = model.readThrough;
    let i = steps.findIndex((step) => step.key === "6");
    assert.ok(i > 0);
    while (!steps[i].screen[22].includes("[whack ENTER to continue!]")) {
      i++;
      await type(r.page, steps[i].key);
      await waitForScreen(r.page, steps[i].screen, `article 6, step ${i}`);
    }
    await r.page.keyboard.press("ArrowDown");
    await waitForScreen(r.page, screenAfter("  "), "the menu after an arrow at the last page");
    await type(r.page, "3");
    await waitForScreen(r.page, screenAfter("  3"), "article 3");
    await type(r.page, "n");
    await waitForScreen(r.page, screenAfter("  "), "the menu again");
    assert.deepEqual(await r.page.evaluate(() => window.__left), [],
                     "keys the reader took were left to the browser too");
    await closeReader(r);

    // Escape at the description screen too.
    const e = await reader();
    await e.page.keyboard.press("Escape");
    await waitForScreen(e.page, screenAfter(" "), "the poem after Escape");
    await closeReader(e);
  });

  test("Y, n and Enter answer the continue bar; other keys leave it", async () => {
    const r = await reader();
    await type(r.page, "  3");
    await waitForScreen(r.page, screenAfter("  3"), "article 3, page 1");
    for (const key of [" ", "x", "F5", "ArrowUp", "Escape"]) await r.page.keyboard.press(key);
    assert.deepEqual(await readScreen(r.page), screenAfter("  3"), "an ignored key changed it");
    await pressWith(r.page, "Shift", "KeyY");
    await waitForScreen(r.page, screenAfter("  3Y"), "page 2 after Y");
    await type(r.page, "\r");
    await waitForScreen(r.page, screenAfter("  3Y\r"), "page 3 after Enter");
    await type(r.page, "n");
    await waitForScreen(r.page, screenAfter("  3Y\rn"), "the menu after n");
    await closeReader(r);
  });

  test("the menu ignores every key but 1 to 6 and Q, without drawing anything", async () => {
    const r = await reader();
    await type(r.page, "  ");
    await waitForScreen(r.page, screenAfter("  "), "the menu");
    const marks = () => r.page.evaluate(() => performance.getEntriesByName("nightjar:screen").length);
    const before = await marks();
    for (const key of ["0", "7", "a", "Enter", " ", "F1", "ArrowUp", "PageDown", "Escape"]) {
      await r.page.keyboard.press(key);
    }
    await pressWith(r.page, "Alt", "KeyN");  // byte 0 and 0x31 is not "1"
    assert.equal(await marks(), before, "an ignored key redrew the screen");
    assert.deepEqual(await readScreen(r.page), screenAfter("  "));
    await type(r.page, "Q");
    await waitForScreen(r.page, screenAfter("  q"), "the closing screen after Q");
    await closeReader(r);
  });

  test("the browser keeps Ctrl+F and zoom, and copy while text is selected", async () => {
    const r = await reader();
    const defaults = await r.page.evaluate(() => {
      const out = [];
      document.addEventListener("keydown", (e) => out.push(`${e.key}:${e.defaultPrevented}`));
      const send = (key, code, init = {}) => document.dispatchEvent(
          new KeyboardEvent("keydown", { key, code, bubbles: true, cancelable: true, ...init }));
      send("f", "KeyF", { ctrlKey: true });
      send("=", "Equal", { ctrlKey: true });
      send("a", "KeyA", { metaKey: true });
      const range = document.createRange();
      range.selectNodeContents(document.getElementById("screen").children[1]);
      document.getSelection().addRange(range);
      send("c", "KeyC", { ctrlKey: true });
      document.getSelection().removeAllRanges();
      return out;
    });
    assert.deepEqual(defaults, ["f:false", "=:false", "a:false", "c:false"]);
    assert.deepEqual(await readScreen(r.page), screenAfter(""), "a kept key reached the reader");
    await closeReader(r);
  });
});

describe("taps", () => {
  test("taps continue, answer, open an article and quit", async () => {
    const r = await reader();
    await tapCell(r.page, 5, 40);  // anywhere at an enter bar
    await waitForScreen(r.page, screenAfter(" "), "the poem after a tap");
    await tapCell(r.page, 1, 1);
    await waitForScreen(r.page, screenAfter("  "), "the menu after a tap");
    await tapCell(r.page, 2, 40);  // the banner is no key
    const row = (await readScreen(r.page)).findIndex((l) => l.includes("[ 3 - ")) + 1;
    assert.ok(row > 0);
    await tapCell(r.page, row, 40);
    await waitForScreen(r.page, screenAfter("  3"), "article 3 after tapping its row");
    await tapCell(r.page, 23, 12);  // "Y"
    await waitForScreen(r.page, screenAfter("  3Y"), "page 2 after tapping Y");
    await tapCell(r.page, 23, 14);  // "n"
    await waitForScreen(r.page, screenAfter("  "), "the menu after tapping n");
    await tapCell(r.page, 23, 7);  // "Q"
    await waitForScreen(r.page, screenAfter("  q"), "the closing screen after tapping Q");
    await closeReader(r);
  });

  test("on a phone held sideways the grid fits and a touch tap works", async () => {
    const r = await reader({
      viewport: { width: 844, height: 390, isMobile: true, hasTouch: true, deviceScaleFactor: 3 },
    });
    const box = await r.page.evaluate(() => {
      const b = document.getElementById("screen").getBoundingClientRect();
      return { left: b.left, top: b.top, right: b.right, bottom: b.bottom,
               width: b.width, height: b.height, scrollW: document.documentElement.scrollWidth };
    });
    assert.ok(box.left >= 0 && box.top >= 0 && box.right <= 844 && box.bottom <= 390,
              JSON.stringify(box));
    assert.ok(box.scrollW <= 844, "the page scrolls sideways");
    // The cells keep the font's proportions: 80 cells of 0.6021em by 25 rows of 1.1641em.
    const ratio = box.width / box.height;
    assert.ok(Math.abs(ratio - (80 * 0.6021) / (25 * 1.1641)) < 0.02, `ratio ${ratio}`);
    await tapCell(r.page, 12, 40, { touch: true });
    await waitForScreen(r.page, screenAfter(" "), "the poem after a touch tap");
    await closeReader(r);
  });

  test("on a phone two quick taps are two taps, where a double click of a mouse is none", {
    skip: !can.devtools && "touch emulation is Chromium's",
  }, async () => {
    const r = await reader({
      viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 },
    });
    // Through both opening screens with two taps in a row, as quick as a thumb makes them.
    await tapCell(r.page, 12, 40, { touch: true });
    await tapCell(r.page, 12, 40, { touch: true });
    await waitForScreen(r.page, screenAfter("  "), "the menu after two quick taps");
    await closeReader(r);

    const m = await reader();
    const { x, y } = await cellCentre(m.page, 12, 40);
    await m.page.mouse.click(x, y, { clickCount: 1 });
    await m.page.mouse.click(x, y, { clickCount: 2 });  // the second click of a double click
    await waitForScreen(m.page, screenAfter(" "), "the poem after a double click");
    await new Promise((done) => setTimeout(done, 300));
    await waitForScreen(m.page, screenAfter(" "), "still the poem: a double click selects a word");
    await closeReader(m);
  });
});

describe("the page", () => {
  test("has a title, a language, and the focus on the grid; its words are in the " +
       "accessibility tree and the live region", async () => {
    const r = await reader();
    const facts = await r.page.evaluate(() => ({
      title: document.title,
      lang: document.documentElement.lang,
      focused: document.activeElement && document.activeElement.id,
      live: document.getElementById("spoken").getAttribute("aria-live"),
    }));
    assert.equal(facts.title, "NiGHTJaR issue #1");
    assert.equal(facts.lang, "en");
    assert.equal(facts.focused, "screen");
    assert.equal(facts.live, "polite");

    // The accessibility tree is read over the DevTools protocol, which only Chromium speaks.
    const texts = can.devtools ? [] : null;
    const walk = (node) => {
      if (node.name) texts.push(node.name);
      (node.children || []).forEach(walk);
    };
    if (texts) {
      walk(await r.page.accessibility.snapshot({ interestingOnly: false }));
      const all = texts.join("\n");
      for (const words of ["FiLE_iD.DiZ By: copperlynxE", "January 25, 1996!",
                           "Elvis spotted reading nightjar!", "whack", "to continue!"]) {
        assert.ok(all.includes(words), `the accessibility tree lacks "${words}"`);
      }
    }
    // The next screen is announced in turn, in its words (the region's words are taken out
    // again once said, so they are caught as they come).
    await waitForFirstSaid(r.page);
    await r.page.evaluate(() => {
      const region = document.getElementById("spoken");
      window.__said = [];
      new MutationObserver(() => {
        if (region.textContent) window.__said.push(region.textContent);
      }).observe(region, { childList: true, characterData: true, subtree: true });
    });
    await type(r.page, " ");
    await waitForScreen(r.page, screenAfter(" "), "the poem");
    const poemWords = screenAfter(" ").map((l) => l.slice(4, 84).trim()).filter(Boolean);
    assert.deepEqual(await r.page.evaluate(() => window.__said), [poemWords.join("\n")]);
    await closeReader(r);
  });

  test("the text can be selected, copied and found", async () => {
    const r = await reader();
    const found = await r.page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById("screen"));
      document.getSelection().addRange(range);
      const text = document.getSelection().toString();
      document.getSelection().removeAllRanges();
      return { text, find: window.find("Elvis spotted") };
    });
    assert.match(found.text, /Elvis spotted reading nightjar!/);
    assert.match(found.text, /\[whack ENTER to continue!\]/);
    assert.equal(found.find, true);
    await closeReader(r);
  });

  test("a waiting reader runs no timers, no animation frames and no tasks", async () => {
    const r = await reader();
    await waitForFirstSaid(r.page);
    await type(r.page, "  ");
    await waitForScreen(r.page, screenAfter("  "), "the menu");
    // The main thread's task time comes over the DevTools protocol (Chromium only).
    const session = can.devtools ? await r.page.createCDPSession() : null;
    await session?.send("Performance.enable");
    const metric = async (name) => !session ? 0 :
      (await session.send("Performance.getMetrics")).metrics.find((m) => m.name === name).value;
    const none = { setTimeout: 0, setInterval: 0, requestAnimationFrame: 0,
                   requestIdleCallback: 0 };
    const tasks = await metric("TaskDuration");
    // 1.5 s is the interval being measured, not a wait for a state.
    assert.deepEqual(await scheduledWhile(r.page, 1500), none,
                     "the page scheduled work while waiting");
    const busy = (await metric("TaskDuration")) - tasks;
    assert.ok(busy < 0.05, `the page's main thread ran tasks for ${busy} s while waiting`);
    // And nothing else was scheduled from the start: the page's one timer comes with each
    // screen said (three so far), to take its words out of the live region, and once more for
    // the first screen, said a second after the page's load (counted from the start where a
    // script of the test's can run before the page's).
    if (can.runBeforeLoad) assert.deepEqual(await scheduling(r.page), { ...none, setTimeout: 4 });
    await closeReader(r);
  });
});
