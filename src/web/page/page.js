// The page's side of the reader, placed before the compiled reader in nightjar.js. It draws
// the rows the reader hands over, says each new screen in the live region, and sends key
// presses and taps in. It runs only when the browser has an event for it: nothing here polls,
// ticks or asks for animation frames.
(function () {
  "use strict";
  var grid = document.getElementById("screen");
  for (var r = 0; r < 25; r++) grid.appendChild(document.createElement("div")).className = "row";
  var rows = grid.children;
  var spoken = document.getElementById("spoken");
  var again = document.getElementById("again");
  var shown = [];
  var said = "";
  var open = true;
  var ready = false;
  var early = [];  // keys pressed before the reader was loaded, for its first waits

  function wake() {
    var resume = page.wake;
    page.wake = null;
    if (resume) resume();
  }

  var page = {
    wake: null,
    // The reader's screen, one row of spans per line (only the rows that changed are redrawn),
    // and its words as a screen reader hears them, the decoration left out or named.
    present: function (markup, words) {
      var lines = markup.split("\n");
      for (var i = 0; i < lines.length && i < rows.length; i++) {
        if (shown[i] !== lines[i]) {
          rows[i].innerHTML = lines[i];
          shown[i] = lines[i];
        }
      }
      // The same screen again (the menu after an article) is news too: empty the region first.
      if (words === said) spoken.textContent = "";
      spoken.textContent = words;
      said = words;
      performance.mark("nightjar:screen");
    },
    // After Q the closing screen stays; keys and taps are the browser's again.
    ended: function () {
      open = false;
      again.hidden = false;
    },
  };
  Module.nightjarPage = page;
  // The reader's code, from the fetch the page started in its head (one download in every
  // browser: WebKit would not reuse a preload for emscripten's own fetch), compiled as it comes.
  Module.instantiateWasm = function (imports, done) {
    var fetched = Module.nightjarWasm || fetch("nightjar.wasm", { credentials: "same-origin" });
    fetched.then(function (response) {
      if (!response.ok) throw new Error("nightjar.wasm: HTTP " + response.status);
      var type = response.headers.get("content-type") || "";
      if (WebAssembly.instantiateStreaming && /^application\/wasm/.test(type)) {
        return WebAssembly.instantiateStreaming(response, imports);
      }
      return response.arrayBuffer().then(function (code) {
        return WebAssembly.instantiate(code, imports);
      });
    }).then(function (made) {
      done(made.instance, made.module);
    }, function (error) {
      Module.onAbort(error);
    });
    return {};
  };
  var keyText, codeText, textSize;
  Module.onRuntimeInitialized = function () {
    keyText = Module._nightjar_key_text();
    codeText = Module._nightjar_code_text();
    textSize = Module._nightjar_key_text_size();
    ready = true;
    early.forEach(function (k) { keyDown(k[0], k[1], k[2]); });
    early = [];
  };
  Module.onAbort = function () {
    open = false;
    var below = document.getElementById("below");
    below.textContent = "The reader stopped. ";
    below.appendChild(again);
    again.hidden = false;
  };

  function modifiers(e) {
    var altGraph = e.getModifierState && e.getModifierState("AltGraph");
    var selection = document.getSelection();
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
        (e.metaKey ? 8 : 0) | (altGraph ? 16 : 0) | (e.isComposing ? 32 : 0) |
        (selection && !selection.isCollapsed ? 64 : 0);
  }

  function setKey(key, code) {
    Module.stringToUTF8(key, keyText, textSize);
    Module.stringToUTF8(code, codeText, textSize);
  }

  function keyDown(key, code, flags) {
    setKey(key, code);
    var taken = Module._nightjar_key_down(flags);
    wake();
    return taken;
  }

  document.addEventListener("keydown", function (e) {
    if (!open) return;
    if (!ready) {
      early.push([e.key, e.code, modifiers(e)]);
      return;
    }
    if (keyDown(e.key, e.code, modifiers(e))) e.preventDefault();
  });
  document.addEventListener("keyup", function (e) {
    if (!open || !ready || e.key !== "Alt") return;
    setKey(e.key, e.code);
    Module._nightjar_key_up(modifiers(e));
    wake();
  });
  grid.addEventListener("click", function (e) {
    // A drag that selected text, or the second click of a double click, is no tap.
    var selection = document.getSelection();
    if (!open || !ready || e.detail > 1 || (selection && !selection.isCollapsed)) return;
    var box = grid.getBoundingClientRect();
    var column = Math.floor((e.clientX - box.left) / (box.width / 80)) + 1;
    var row = Math.floor((e.clientY - box.top) / (box.height / 25)) + 1;
    if (Module._nightjar_tap(row, column)) {
      e.preventDefault();
    }
    wake();
  });
  // The focus is drawn only when a key brought it to the grid (Tab from the link, after the end;
  // WebKitGTK names Shift+Tab "Unidentified"): not at load, nor after a click.
  var byKeys = false;
  document.addEventListener("keydown", function () { byKeys = true; }, true);
  document.addEventListener("pointerdown", function () { byKeys = false; }, true);
  grid.addEventListener("focus", function () { grid.classList.toggle("tabbed", byKeys); });
  grid.addEventListener("blur", function () { grid.classList.remove("tabbed"); });
  grid.focus();
})();
