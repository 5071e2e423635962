// axe-core's default rules (WCAG 2 A and AA, and its best practices) on every screen of a whole
// read-through, in the smooth font and in the PC look, in a desktop's window and on a phone; and
// on the page without scripts. Any violation fails, named with its rule, its impact, the
// elements it was found on and the screens they were on.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  browserName, can, expected, launch, openReader, startServer, type, waitForScreen, webDir,
} from "./harness.js";

const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.js"), "utf8");

let server;
let browser;
let model;

before(async () => {
  server = await startServer();
  browser = await launch();
  model = expected([]);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Runs in the page, once axe is in it: every violation of axe's default rules, in a form that
// comes back out of the page. `iframes: false` leaves out what frames show.
async function violationsHere(iframes) {
  const { violations } = await window.axe.run(document, { iframes, resultTypes: ["violations"] });
  return violations.map((v) => ({
    id: v.id, impact: v.impact, help: v.help,
    nodes: v.nodes.map((n) => ({ target: n.target.join(" "), html: n.html,
                                 summary: n.failureSummary })),
  }));
}

// axe run on the document the page holds now (put in first, once a document).
async function audit(page, { iframes = true } = {}) {
  await page.evaluate((source) => {
    if (!window.axe) (0, eval)(source);
  }, axeSource);
  return page.evaluate(violationsHere, iframes);
}

// The violations found at each place (a screen, or the page), as one report: each rule with its
// impact, and under it each element with what axe found wrong there and the places it was found.
function report(found) {
  const rules = new Map();
  for (const { where, violations } of found) {
    for (const v of violations) {
      if (!rules.has(v.id)) rules.set(v.id, { v, nodes: new Map() });
      for (const n of v.nodes) {
        const key = `${n.target}\n${n.summary}`;
        const seen = rules.get(v.id).nodes;
        if (!seen.has(key)) seen.set(key, { n, where: [] });
        seen.get(key).where.push(where);
      }
    }
  }
  const out = [];
  for (const { v, nodes } of rules.values()) {
    out.push(`${v.id} (${v.impact}): ${v.help}`);
    for (const { n, where } of nodes.values()) {
      out.push(`  ${n.target}   ${n.html.length > 100 ? n.html.slice(0, 100) + "…" : n.html}`,
               ...n.summary.split("\n").map((l) => `      ${l}`),
               `      on ${where.join("; ")}`);
    }
  }
  return out.join("\n");
}

// Where a screen is in the read-through: its number, the key that led to it, and its first
// words (from the first row with a word in it).
function screenName(i, step) {
  const words = step.screen.map((l) => /[a-z]{4}.*/i.exec(l.slice(4, 84))).find(Boolean);
  return `screen ${i + 1} (${JSON.stringify(step.key)}: ${words ? words[0].slice(0, 24) : ""})`;
}

const DESKTOP = { width: 1024, height: 768 };
const NARROW = { width: 480, height: 800 };
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

describe("axe finds nothing wrong on any screen", () => {
  // A desktop's window at the size where the grid's text is under 18 points, the size up to which
  // text needs the higher contrast, and where the PC look fits at one pixel a dot; a window too
  // narrow to read the grid by, with the key row under it (and too narrow for the PC look's 720
  // dots: the page keeps its own); and a phone held upright, a touch screen, with the key row and
  // the phone's own layout, the PC look at one device pixel a dot.
  for (const [size, viewport, looks] of [["a desktop's window", DESKTOP, ["smooth", "pc"]],
                                         ["a narrow window", NARROW, ["smooth"]],
                                         ["a phone", PHONE, ["smooth", "pc"]]]) {
    for (const look of looks) {
      test(`in ${look === "pc" ? "the PC look" : "the smooth font"}, in ${size}`, {
        skip: viewport.hasTouch && !can.devtools && "touch emulation is Chromium's",
      }, async () => {
        const r = await openReader(browser, server.url, { viewport });
        await r.page.evaluate((l) => localStorage.setItem("nightjar-look", l), look);
        await r.page.reload();
        await r.page.waitForFunction(
          (pc) => document.documentElement.classList.contains("pc") === pc &&
                  document.getElementById("look").textContent ===
                      (pc ? "smooth font" : "PC font"),
          { timeout: 10000 }, look === "pc");
        const found = [];
        const steps = model.readThrough;
        for (const [i, step] of steps.entries()) {
          await type(r.page, step.key);
          await waitForScreen(r.page, step.screen, screenName(i, step));
          // The last screen, once the reader has ended: with the link to read it again.
          if (i === steps.length - 1) {
            await r.page.waitForFunction(() => !document.getElementById("again").hidden,
                                         { timeout: 10000 });
          }
          found.push({ where: screenName(i, step), violations: await audit(r.page) });
        }
        await r.page.close();
        assert.deepEqual(r.errors, []);
        const text = report(found);
        assert.ok(!text, `axe in ${browserName}, ${look} look, ${size}:\n${text}`);
      });
    }
  }
});

// The page as a browser without scripts has it: what each <noscript> holds is part of the page,
// and there are no scripts. (axe is itself a script: in a browser with scripts off its own waits
// never come back, so it checks this page, served as the parser without scripts reads index.html.)
function withoutScripts(html) {
  return html.replace(/<noscript>([\s\S]*?)<\/noscript>/g, "$1")
             .replace(/<script\b[^>]*>[\s\S]*?<\/script>/g, "");
}

test("axe finds nothing wrong on the page without scripts", async () => {
  const plain = await startServer(webDir, {
    "/without-scripts.html": withoutScripts(readFileSync(path.join(webDir, "index.html"), "utf8")),
  });
  try {
    const page = await browser.newPage();
    await page.setViewport(DESKTOP);
    await page.goto(plain.url + "without-scripts.html");
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("screen"))
                                              .display), "none", "the no-script style sheet");
    // The frame holds issue.txt, a plain text file, in the browser's own document for one, with
    // nothing of the page's in it to check: the page around it is what is checked here.
    const text = report([{ where: "the page without scripts",
                           violations: await audit(page, { iframes: false }) }]);
    await page.close();
    assert.ok(!text, `axe in ${browserName}:\n${text}`);
  } finally {
    await plain.close();
  }
});
