// How long the announcements take to hear: the menu's, as espeak-ng says it at its default rate,
// is well under a minute. The words come from the model the page runs (the read-through test
// checks that the live region says exactly them).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";

import { browserName, expected } from "./harness.js";

function hasEspeak() {
  try {
    execFileSync("espeak-ng", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

// Seconds of speech: the length of the WAV file espeak-ng writes for the words.
function secondsToSay(words) {
  const dir = mkdtempSync(path.join(tmpdir(), "nightjar-speech-"));
  try {
    const wav = path.join(dir, "said.wav");
    execFileSync("espeak-ng", ["-w", wav, "--stdin"], { input: words });
    const data = readFileSync(wav);
    const rate = data.readUInt32LE(28);  // bytes a second, from the format chunk
    let at = 12;
    while (data.toString("ascii", at, at + 4) !== "data") at += 8 + data.readUInt32LE(at + 4);
    // espeak-ng streams its output, so the data chunk runs to the end of the file.
    return (data.length - at - 8) / rate;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test("the menu is heard in under a minute at espeak-ng's default rate", {
  // The words are the engine's business only in the read-through test.
  skip: (browserName !== "chrome" && "heard once, with the Chromium run") ||
        (!hasEspeak() && "apt-get install espeak-ng to time it"),
}, () => {
  const menu = expected(["  "]);
  const step = menu.readThrough.find((s) => s.screen[22].includes("Press Q to quit."));
  const seconds = secondsToSay(step.spoken);
  assert.ok(seconds < 60, `the menu takes ${seconds.toFixed(1)} s to hear`);
  // ...where reading every row as it shows took 84 s: the logo and the trim were most of it.
  const everyRow = step.screen.map((l) => l.slice(4, 84).trim()).filter(Boolean).join("\n");
  assert.ok(secondsToSay(everyRow) > seconds + 30);
});
