// The first thing the page runs, from its head: the reader's code is fetched from here, at once
// and only once (page.js, in the reader's script, takes the download); so is the PC font, when
// the visitor chose it on an earlier visit. tools/make-web puts in each file's shipped name.
var Module = { nightjarWasm: fetch("nightjar.wasm", { credentials: "same-origin" }) };
try {
  if (localStorage.getItem("nightjar-look") === "pc") Module.nightjarVga = fetch("nightjar-vga.bin");
} catch (e) { /* a browser that keeps nothing: the smooth look */ }
