// The first thing the page runs, once the page with the first screen it is served with has been
// parsed (deferred, as the reader's script after it is: a script that held the parser up, in the
// head or after the grid, would hold the screen back by its own download and run in WebKit):
// the reader's code is fetched from here, at once and only once (page.js, in the reader's
// script, takes the download); so is the PC font, when the visitor chose it on an earlier visit.
// Keys pressed on the screen from here on, before the reader's script has come, and the key
// row's keys pressed, are kept in order for the reader's first waits (page.js takes them over;
// a focused key of the row pressed by Enter or Space counts once, as its click). tools/make-web
// puts in each file's shipped name.
var Module = { nightjarWasm: fetch("nightjar.wasm", { credentials: "same-origin" }),
               nightjarEarlyKeys: [] };
document.addEventListener("keydown", function (e) {
  var onKey = e.target.closest && e.target.closest("#pad") && (e.key === "Enter" || e.key === " ");
  if (Module.nightjarEarlyKeys && !onKey) Module.nightjarEarlyKeys.push(e);
});
document.getElementById("pad").addEventListener("click", function (e) {
  var button = e.target.closest("button");
  if (button && Module.nightjarEarlyKeys) {
    Module.nightjarEarlyKeys.push({ key: button.dataset.key, code: button.dataset.code });
  }
});
// A finger or a mouse on one of the row's keys leaves the focus where it was, on the grid for
// the keyboard.
document.getElementById("pad").addEventListener("mousedown", function (e) { e.preventDefault(); });
try {
  if (localStorage.getItem("nightjar-look") === "pc") {
    Module.nightjarVga = fetch("nightjar-vga.bin");
    // The switch says at once what it will do, as the reader's script would have it say.
    document.getElementById("look").textContent = "smooth font";
  }
} catch (e) { /* a browser that keeps nothing: the smooth look */ }
