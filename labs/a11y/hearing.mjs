// What Orca said and decided, read from its debug log (orca --debug-file), and the judgement of
// one load of the tour from it: whether each key reached the reader and each screen was heard
// once. Plain functions of the log's text and the tour's marks.

// Seconds since midnight of a log line's stamp ("18:45:05.137025 - ...").
function stamp(line) {
  const m = /^(\d\d):(\d\d):(\d\d\.\d+) - /.exec(line);
  return m ? Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]) : null;
}

// Orca's log as events: { t, said } for each utterance it sent to speech, { t, note } for each
// decision of its web script that the judgement looks at. A message of several lines goes on
// in lines indented by 18 spaces, which are joined back.
export function orcaEvents(log) {
  const lines = log.split("\n");
  const events = [];
  for (let i = 0; i < lines.length; i++) {
    const t = stamp(lines[i]);
    if (t === null) continue;
    let text = lines[i].slice(18);
    while (i + 1 < lines.length && lines[i + 1].startsWith(" ".repeat(18))) {
      text += "\n" + lines[++i].slice(18);
    }
    const said = /^SPEECH OUTPUT: '([\s\S]*)'(?: voice=\w+)? ?\{[^{}]*\}\s*$/.exec(text);
    if (said) {
      events.push({ t, said: said[1] });
    } else if (/^WEB: (Doing SayAll|.*focus mode|.*no useful children)/.test(text)) {
      events.push({ t, note: text.slice(5) });
    }
  }
  return events;
}

// Orca's echo of a key typed (enableKeyEcho is on by default): "return ", "1 ", "left shift ".
const isKeyEcho = (s) => /^[^ ]+( [^ ]+)? $/.test(s);
// What Orca says when a key it kept for itself found nothing: "No more headings at level 1."
const isNavigationMiss = (s) => /^No more /.test(s);
// Orca's own words for the page's state, which are no screen.
const isOrcaWord = (s) => /^(Focus mode|Browse mode|Loading\. +Please wait\.|Finished loading.*)$/.test(s);

// Whether an utterance carries a screen: the model's words of the screen contain it whole (Say
// All reads a screen a line at a time), and it is no key echo or word of Orca's own.
function ofScreen(said, words) {
  const s = said.replace(/\s+/g, " ").trim();
  return s.length > 3 && !isKeyEcho(said) && !isOrcaWord(s) &&
         words.replace(/\s+/g, " ").includes(s);
}

// The judgement of one load: `events` are Orca's between the Enter that loaded the page and the
// end of its tour, `load` the tour's marks for it, `steps` the tour's keys with the words of
// the screen each leads to, `firstWords` those of the first screen.
export function judgeLoad(events, load, steps, firstWords) {
  const firstKey = load.steps.length ? load.steps[0].at : load.end;
  const atLoad = events.filter((e) => e.t < firstKey);
  const saidAtLoad = atLoad.filter((e) => e.said !== undefined && !isKeyEcho(e.said));
  const count = (list, test) => list.filter((e) => e.said !== undefined && test(e.said)).length;
  const problems = [];

  // At load: the page's name once, the first screen once, the key help once; no Say All.
  const named = count(saidAtLoad, (s) => s.includes(load.title));
  const help = load.keyHelp.trim();
  const firstHeard = count(saidAtLoad, (s) => ofScreen(s.replace(help, ""), firstWords));
  const helpHeard = count(saidAtLoad, (s) => s.includes(help));
  const sayAll = atLoad.some((e) => e.note === "Doing SayAll");
  if (named !== 1) problems.push(`the page's name heard ${named} times at load`);
  if (helpHeard !== 1) problems.push(`the key help heard ${helpHeard} times at load`);
  if (sayAll) problems.push("Orca read the page with Say All at load");
  let heardTwice = (firstHeard > 1 || sayAll) ? 1 : 0;
  if (firstHeard === 0) problems.push("the first screen was not heard");

  // Each key: the reader showed the screen it leads to, Orca found no heading or such for it,
  // and the screen was heard once before the next key.
  let reachedArticle = false;
  let quit = false;
  load.steps.forEach((step, i) => {
    const until = i + 1 < load.steps.length ? load.steps[i + 1].at : load.end;
    const after = events.filter((e) => e.t >= step.at && e.t < until);
    const misses = after.filter((e) => e.said !== undefined && isNavigationMiss(e.said));
    if (!step.shown || misses.length) {
      problems.push(`${step.key} did not reach the reader${misses.length ? ` (Orca: "${misses[0].said}")` : ""}`);
      return;
    }
    if (step.what === "article 1") reachedArticle = true;
    if (step.what === "the closing screen") quit = true;
    const heard = count(after, (s) => ofScreen(s, steps[i].words));
    if (heard === 0) problems.push(`${step.what} (after ${step.key}) was not heard`);
    if (heard > 1) {
      heardTwice++;
      problems.push(`${step.what} (after ${step.key}) was heard ${heard} times`);
    }
  });
  return { reachedArticle, quit, heardTwice, sayAll, problems,
           wordsAtLoad: saidAtLoad.map((e) => e.said).join("\n") };
}
