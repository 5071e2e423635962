// The first thing the page runs, from its head: the reader's code is fetched from here, at once
// and only once (page.js, in the reader's script, takes the download); so is the PC font, when
// the visitor chose it on an earlier visit. tools/make-web puts in each file's shipped name.
// The first screen is in the page as served; keys pressed on it before the reader's script has
// come are kept here, in order, for the reader's first waits (page.js takes them over).
var Module = { nightjarWasm: fetch("nightjar.wasm", { credentials: "same-origin" }),
               nightjarEarlyKeys: [] };
document.addEventListener("keydown", function (e) {
  if (Module.nightjarEarlyKeys) Module.nightjarEarlyKeys.push(e);
});
try {
  if (localStorage.getItem("nightjar-look") === "pc") Module.nightjarVga = fetch("nightjar-vga.bin");
} catch (e) { /* a browser that keeps nothing: the smooth look */ }
