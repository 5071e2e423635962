// The judgement the lab rests on, on logs written as Orca writes them: a load heard right, and
// the faults seen in Orca's logs of this page before (keys kept by browse mode, Say All at load
// saying the first screen again, the key help never said).
import assert from "node:assert/strict";
import { test } from "node:test";

import { judgeLoad, orcaEvents } from "./hearing.mjs";

const FIRST = "FiLE_iD.DiZ By: copperlynxE\nNiGHTJaR logo\n[whack ENTER to continue!]";
const HELP = "While the reader runs, every new screen is read out.";
const POEM = "Poem by Steelmagnet\nThe Hack";
const steps = [{ key: "Return", what: "the poem", words: POEM },
               { key: "1", what: "article 1", words: "author: copperlynxE" }];

// A log of Orca's: each [seconds, text] a stamped line, a text of several lines carried on in
// lines indented by 18 spaces, as debug.println writes them.
function log(lines) {
  return lines.map(([t, text]) => {
    const s = String(t).padStart(2, "0");
    return `18:45:${s}.000000 - ${text.replace(/\n/g, "\n" + " ".repeat(18))}`;
  }).join("\n");
}
const said = (text) => `SPEECH OUTPUT: '${text}'{'established': False}`;
const echo = (key) => `SPEECH OUTPUT: '${key} ' {'established': False}`;
const load = (shown) => ({
  title: "NiGHTJaR issue #1", keyHelp: HELP, start: 18 * 3600 + 45 * 60, end: 18 * 3600 + 45 * 60 + 50,
  steps: [{ key: "Return", what: "the poem", at: 18 * 3600 + 45 * 60 + 10, shown: true },
          { key: "1", what: "article 1", at: 18 * 3600 + 45 * 60 + 20, shown }],
});

test("a load is judged from what Orca said and decided", () => {
  const cases = [
    ["heard right", true, [
      [1, said("Finished loading NiGHTJaR issue #1.")],
      [1, "WEB: Using focus mode because [embedded | NiGHTJaR issue #1] is a focus mode widget"],
      [1, said("Focus mode")],
      [2, said(FIRST.replace(/\n/g, " ") + "\n" + HELP)],
      [10, echo("return")], [11, said(POEM)],
      [20, echo("1")], [21, said("author: copperlynxE")],
    ], { reachedArticle: true, heardTwice: 0, sayAll: false, problems: [] }],
    ["browse mode kept 1, Say All said the first screen again", false, [
      [1, said("Finished loading NiGHTJaR issue #1.")],
      [1, "WEB: Not using focus mode for [embedded | NiGHTJaR issue #1] due to lack of cause"],
      [2, said(FIRST.replace(/\n/g, " "))],
      [3, "WEB: Doing SayAll"],
      [3, said("FiLE_iD.DiZ By: copperlynxE")], [4, said("[whack ENTER to continue!]")],
      [10, echo("return")], [11, said(POEM)],
      [20, echo("1")], [20, said("No more headings at level 1.")],
    ], { reachedArticle: false, heardTwice: 1, sayAll: true, problems: [
      "the key help heard 0 times at load", "Orca read the page with Say All at load",
      '1 did not reach the reader (Orca: "No more headings at level 1.")'] }],
  ];
  for (const [what, shown, lines, want] of cases) {
    const verdict = judgeLoad(orcaEvents(log(lines)), load(shown), steps, FIRST);
    const { wordsAtLoad, quit, ...got } = verdict;
    assert.deepEqual(got, want, what);
  }
});
