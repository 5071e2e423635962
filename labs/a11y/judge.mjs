// Judges every load of the tour from Orca's log and the tour's marks (hearing.mjs), prints each
// load's problems and a table for each browser, and fails if any load had one.
//
// Usage: node judge.mjs ORCA_LOG MARKS_JSON
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { judgeLoad, orcaEvents } from "./hearing.mjs";

const [logFile, marksFile] = process.argv.slice(2);
const events = orcaEvents(readFileSync(logFile, "latin1"));
const marks = JSON.parse(readFileSync(marksFile, "utf8"));

// Seconds of speech: the length of the WAV file espeak-ng writes for the words, at its default
// rate, which is near the rate Orca asks speech-dispatcher for by default.
function secondsToSay(words) {
  if (!words.trim()) return 0;
  const dir = mkdtempSync(path.join(tmpdir(), "nightjar-said-"));
  try {
    const wav = path.join(dir, "said.wav");
    execFileSync("espeak-ng", ["-w", wav, "--stdin"], { input: words });
    const data = readFileSync(wav);
    const rate = data.readUInt32LE(28);
    let at = 12;
    while (data.toString("ascii", at, at + 4) !== "data") at += 8 + data.readUInt32LE(at + 4);
    return (data.length - at - 8) / rate;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

let failed = 0;
const rows = new Map();
for (const load of marks.loads) {
  const mine = events.filter((e) => e.t >= load.start && e.t <= load.end);
  const verdict = judgeLoad(mine, load, marks.steps, marks.firstWords);
  const seconds = secondsToSay(verdict.wordsAtLoad);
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
