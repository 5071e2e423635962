// Judges every load of the tour from Orca's log and the tour's marks (hearing.mjs), prints each
// load's problems and a table for each browser, and fails if any load had one.
//
// Usage: node judge.mjs ORCA_LOG MARKS_JSON
import { readFileSync } from "node:fs";

import { secondsToSay } from "../browsers/e2e/harness.js";
import { judgeLoad, orcaEvents } from "./hearing.mjs";

const [logFile, marksFile] = process.argv.slice(2);
const events = orcaEvents(readFileSync(logFile, "utf8"));
const marks = JSON.parse(readFileSync(marksFile, "utf8"));

let failed = 0;
const rows = new Map();
for (const load of marks.loads) {
  const mine = events.filter((e) => e.t >= load.start && e.t <= load.end);
  const verdict = judgeLoad(mine, load, marks.steps, marks.firstWords);
  // as espeak-ng says them at its default rate, near the rate Orca asks for by default
  const seconds = verdict.wordsAtLoad.trim() ? secondsToSay(verdict.wordsAtLoad) : 0;
  if (verdict.problems.length) {
    failed++;
    console.log(`${load.browser} load ${load.load}: ${verdict.problems.join("; ")}`);
  }
  const row = rows.get(load.browser) || { loads: 0, article: 0, quit: 0, twice: 0, sayAll: 0,
                                           seconds: [] };
  row.loads++;
  row.article += verdict.reachedArticle;
  row.quit += verdict.quit;
  row.twice += verdict.heardTwice;
  row.sayAll += verdict.sayAll;
  row.seconds.push(seconds);
  rows.set(load.browser, row);
}

console.log("\n| Browser | Loads | Reached article 1 | Quit with Q | Screens heard twice | Say All at load | Speech at load (s) |");
console.log("|---|---|---|---|---|---|---|");
for (const [name, r] of rows) {
  const s = r.seconds.sort((a, b) => a - b);
  const range = s[0] === s.at(-1) ? s[0].toFixed(1) : `${s[0].toFixed(1)}–${s.at(-1).toFixed(1)}`;
  console.log(`| ${name} | ${r.loads} | ${r.article} | ${r.quit} | ${r.twice} | ${r.sayAll} | ${range} |`);
}
console.log(failed ? `\n${failed} of ${marks.loads.length} loads had a problem`
                   : `\nall ${marks.loads.length} loads passed`);
process.exit(failed ? 1 : 0);
