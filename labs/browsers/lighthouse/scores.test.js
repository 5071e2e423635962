// Lighthouse on the first screen, as a phone and as a desktop see it, in the system's headless
// Chromium: 100 in each of its four categories. build/web is served on 127.0.0.1 as it ships,
// each file in its precompressed encoding.
//
// Performance is scored from Lighthouse's simulated throttling: the page is loaded at full speed
// and the metrics are worked out from what it fetched and what ran, on a slow phone network (or
// a desktop's) with the CPU's measured tasks stretched (four times for the phone). The network
// side is the same on every run; a machine busy with other work makes the tasks longer, and so
// the times. Each is run RUNS times and the performance asked of is that of Lighthouse's own
// median run (the run nearest the median first paint and time to interactive, computeMedianRun):
// one run slowed by a busy moment does not decide it. The other categories do not depend on the
// machine's speed, and must be 100 on every run.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import lighthouse from "lighthouse";
import desktopConfig from "lighthouse/core/config/desktop-config.js";
import { computeMedianRun } from "lighthouse/core/lib/median-run.js";

import { launch, startServer } from "../e2e/harness.js";

const RUNS = 5;
const CATEGORIES = ["performance", "accessibility", "best-practices", "seo"];
const METRICS = ["first-contentful-paint", "largest-contentful-paint", "speed-index",
                 "total-blocking-time", "cumulative-layout-shift"];

let server;
let browser;

before(async () => {
  server = await startServer(undefined, {}, { precompressed: true });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const score = (lhr, category) => Math.round(lhr.categories[category].score * 100);

// A run in a line: its scores, the performance metrics and the machine's benchmark index.
function summary(lhr) {
  const metrics = METRICS.map((id) => {
    const value = lhr.audits[id].numericValue;
    return `${id.replace(/(^|-)(\w)\w*/g, "$2").toUpperCase()} ` +
           (lhr.audits[id].numericUnit === "millisecond" ? `${Math.round(value)} ms` : value.toFixed(3));
  });
  return `${CATEGORIES.map((c) => `${c} ${score(lhr, c)}`).join(", ")}; ${metrics.join(", ")}; ` +
         `benchmark index ${Math.round(lhr.environment.benchmarkIndex)}`;
}

// What costs a category points in a run: each audit it weighs that scored under 1, with what
// Lighthouse says of it, and the items it names.
function failing(lhr, category) {
  const out = [];
  for (const ref of lhr.categories[category].auditRefs) {
    const audit = lhr.audits[ref.id];
    if (ref.weight === 0 || audit.score === null || audit.score >= 1) continue;
    out.push(`  ${audit.id} (score ${audit.score}): ${audit.title}` +
             (audit.displayValue ? ` — ${audit.displayValue}` : ""));
    for (const item of audit.details?.items || []) {
      const what = item.node?.snippet || item.url || item.selector || item.reason ||
                   item.source?.url || "";
      const facts = Object.entries(item)
          .filter(([k, v]) => typeof v !== "object" && k !== "url" && k !== "selector")
          .map(([k, v]) => `${k} ${v}`).join(", ");
      out.push(`      ${what}${facts ? `  (${facts})` : ""}`);
    }
  }
  return out;
}

for (const [formFactor, config] of [["phone", undefined], ["desktop", desktopConfig]]) {
  test(`Lighthouse scores 100 in every category on a ${formFactor}`, async (t) => {
    const runs = [];
    for (let i = 0; i < RUNS; i++) {
      const page = await browser.newPage();
      const { lhr } = await lighthouse(server.url, { logLevel: "error" }, config, page);
      await page.close();
      assert.deepEqual(lhr.runtimeError, undefined, "Lighthouse could not run");
      runs.push(lhr);
      t.diagnostic(`${formFactor} run ${i + 1}: ${summary(lhr)}`);
      for (const warning of lhr.runWarnings) t.diagnostic(`  warning: ${warning}`);
    }
    const median = computeMedianRun(runs);
    t.diagnostic(`${formFactor}, the median run (${runs.indexOf(median) + 1}): ${summary(median)}`);
    const wrong = [];
    if (score(median, "performance") < 100) {
      wrong.push(`performance ${score(median, "performance")} in the median run`,
                 ...failing(median, "performance"));
    }
    for (const category of CATEGORIES.slice(1)) {
      const low = runs.filter((lhr) => score(lhr, category) < 100);
      if (low.length === 0) continue;
      wrong.push(`${category} ${low.map((lhr) => score(lhr, category)).join(", ")} in ` +
                 `${low.length} of ${RUNS} runs`, ...failing(low[0], category));
    }
    assert.ok(wrong.length === 0, `Lighthouse on a ${formFactor}:\n${wrong.join("\n")}`);
  });
}
