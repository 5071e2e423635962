// How long the announcements take to hear: the menu's, as espeak-ng says it at its default rate,
// is well under a minute. The words come from the model the page runs (the read-through test
// checks that the live region says exactly them).
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";

import { browserName, expected, secondsToSay } from "./harness.js";

function hasEspeak() {
  try {
    execFileSync("espeak-ng", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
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
