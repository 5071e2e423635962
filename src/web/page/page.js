// The page's side of the reader, placed before the compiled reader in nightjar.js. It draws
// the rows the reader hands over and the key row of the wait they are up for, says each new
// screen in the live region, and sends key presses, taps and the key row's keys in. It runs
// only when the browser has an event for it: nothing here polls, ticks or asks for animation
// frames; its one timer, set with each new screen, only puts the screen's words into the live
// region (the first screen's, a second after the page has loaded) or takes them out again.
(function () {
  "use strict";
  var grid = document.getElementById("screen");
  // The page is served with the first screen's rows in the grid: the reader takes them over as
  // they are, and its first present() finds nothing to redraw.
  while (grid.children.length < 25) {
    grid.appendChild(document.createElement("div")).className = "row";
  }
  var rows = grid.children;
  var spoken = document.getElementById("spoken");
  var help = document.getElementById("keys");
  var SAID_MS = 3000;        // how long a screen's words stay in the live region
  var FIRST_SAID_MS = 1000;  // how long after the page's load the first screen is said
  var pending = 0;           // the timer of the live region's next change
  // The key row, served with the first wait's keys as the reader draws them.
  var pad = document.getElementById("pad");
  var padShown = pad.innerHTML;
  var again = document.getElementById("again");
  var shown = [];  // each row's markup as drawn, in the form the reader hands it over
  for (var r = 0; r < rows.length; r++) shown[r] = rows[r].innerHTML.replace(/&nbsp;/g, "\u00A0");
  var said = null;  // the words last said, null before the first screen
  var open = true;
  var ready = false;
  // Keys pressed before the reader was loaded, for its first waits: those start.js kept while
  // this script came, then this script's own.
  var early = [];
  (Module.nightjarEarlyKeys || []).forEach(function (e) {
    early.push([e.key, e.code, e instanceof Event ? modifiers(e) : 0]);
  });
  Module.nightjarEarlyKeys = null;

  function wake() {
    var resume = page.wake;
    page.wake = null;
    if (resume) resume();
  }

  var page = {
    wake: null,
    // The reader's screen, one row of spans per line (only the rows that changed are redrawn),
    // its words as a screen reader hears them, the decoration left out or named, and the wait
    // it is up for ("enter", "continue", "menu"; "" when nothing is waited for) with the key
    // row's buttons for it.
    present: function (markup, words, wait, keys) {
      var lines = markup.split("\n");
      for (var i = 0; i < lines.length && i < rows.length; i++) {
        if (shown[i] !== lines[i]) {
          rows[i].innerHTML = lines[i];
          shown[i] = lines[i];
          pc.drawRow(i);
        }
      }
      var first = said === null;
      said = words;
      showKeys(wait, keys);
      clearTimeout(pending);
      if (!first) {
        say(words);
      } else if (document.readyState === "complete") {
        sayFirst(words);
      } else {
        window.addEventListener("load", function () { if (said === words) sayFirst(words); });
      }
      performance.mark("nightjar:screen");
    },
    // After Q the closing screen stays; keys and taps are the browser's again.
    ended: function () {
      open = false;
      again.hidden = false;
    },
  };
  Module.nightjarPage = page;

  // A screen's words in the live region, and out of it again once said: a screen reader that
  // reads the page's text (its own reading at load, or a visitor browsing) would say the screen
  // a second time. The pause is for the screen reader to take the words in (Orca reads an atomic
  // region's text when it handles the change, a tenth of a second or so later).
  function say(words) {
    // The same screen again (the menu after an article) is news too: empty the region first.
    if (spoken.textContent === words) spoken.textContent = "";
    spoken.textContent = words;
    performance.mark("nightjar:said");
    pending = setTimeout(function () { spoken.textContent = ""; }, SAID_MS);
  }
  // The first screen is said a second after the page has loaded, with the key help: words put
  // in the region while the browser still builds the page's accessibility tree are no change to
  // it (Firefox sends no event for them, and Orca says nothing), and a screen reader that takes
  // the grid over at load (Orca does, in Firefox and Chromium) says its description only when
  // the focus moves to it later.
  function sayFirst(words) {
    pending = setTimeout(function () { say(words + "\n" + help.textContent); }, FIRST_SAID_MS);
  }
  // The reader's code, from the fetch the page's first script started (one download in every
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
    pad.textContent = "";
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

  // A key row's button that has the focus (a screen reader's, or Tab after the end) is pressed
  // by Enter or Space as any button is: its click sends its key, the key itself is not sent too.
  function pressesButton(e) {
    return pad.contains(e.target) && (e.key === "Enter" || e.key === " ");
  }

  document.addEventListener("keydown", function (e) {
    if (!open || pressesButton(e)) return;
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
  // The key row: each button sends its key as the keyboard's key does, down the same path. It is
  // redrawn only when the wait's keys change; a focus that was in it stays in it.
  function showKeys(wait, keys) {
    if (pad.getAttribute("data-wait") !== wait) pad.setAttribute("data-wait", wait);
    if (keys === padShown) return;
    var focused = pad.contains(document.activeElement);
    pad.innerHTML = keys;
    padShown = keys;
    if (focused) (pad.firstElementChild || grid).focus();
  }
  pad.addEventListener("click", function (e) {
    var button = e.target.closest("button");
    if (!button || !open) return;
    if (ready) keyDown(button.dataset.key, button.dataset.code, 0);
    else early.push([button.dataset.key, button.dataset.code, 0]);
  });
  // (A finger or a mouse on a key leaves the focus where it was: start.js sees to that.)

  // A finger's quick second tap is a tap of its own; only a mouse's double click is someone
  // selecting a word.
  var byTouch = false;
  grid.addEventListener("pointerdown", function (e) { byTouch = e.pointerType === "touch"; });
  grid.addEventListener("click", function (e) {
    // A drag that selected text, or the second click of a mouse's double click, is no tap.
    var selection = document.getSelection();
    if (!open || !ready || (e.detail > 1 && !byTouch) ||
        (selection && !selection.isCollapsed)) return;
    var box = grid.getBoundingClientRect();
    var column = Math.floor((e.clientX - box.left) / (box.width / 80)) + 1;
    var row = Math.floor((e.clientY - box.top) / (box.height / 25)) + 1;
    if (Module._nightjar_tap(row, column)) {
      e.preventDefault();
    }
    wake();
  });
  // The PC look: the grid's cells drawn again on a canvas in the VGA's own 9x16 dots, from the
  // PC font (nightjar-vga.bin, fetched only once the visitor asks for it), at the largest whole
  // number of device pixels a dot that fits the window; the choice is remembered.
  var pc = (function () {
    var root = document.documentElement;
    var canvas = document.getElementById("dots");
    var button = document.getElementById("look");
    var PALETTE = ["#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500",
                   "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF",
                   "#FFFF55", "#FFFFFF"].map(function (hex) {
      var n = parseInt(hex.slice(1), 16);  // as the canvas holds it: R, G, B, A in byte order
      return (0xFF000000 | ((n & 0xFF) << 16) | (n & 0xFF00) | (n >> 16)) >>> 0;
    });
    var wanted = !!Module.nightjarVga;
    var fetched = Module.nightjarVga || null;  // the first script's fetch, on a visit that chose it
    var glyphs = null;  // 16 bytes a glyph, in code page 437's order
    var byteOf = null;  // a shown character's code page 437 byte
    var scale = 0;      // device pixels a dot; 0 while the PC look is off
    var density = 0;    // device pixels a CSS pixel, when the scale was set
    var strip = null;   // one row of cells' dots, drawn and put on the canvas
    var dots = null;

    function remember() {
      try {
        localStorage.setItem("nightjar-look", wanted ? "pc" : "smooth");
      } catch (e) { /* a browser that keeps nothing: the choice lasts this visit */ }
    }

    // The font, fetched once however often the switch is pressed before it comes.
    var loading = null;
    function load() {
      if (loading) return;
      loading = (fetched || fetch("nightjar-vga.bin")).then(function (response) {
        if (!response.ok) throw new Error("nightjar-vga.bin: HTTP " + response.status);
        return response.arrayBuffer();
      }).then(function (font) {
        glyphs = new Uint8Array(font, 0, 4096);
        var points = new DataView(font, 4096, 512);
        byteOf = new Map();
        for (var i = 0; i < 256; i++) {
          var b = (i + 0x20) & 0xFF;  // a blank is byte 0x20, not 0x00
          var ch = String.fromCharCode(points.getUint16(b * 2, true));
          if (!byteOf.has(ch)) byteOf.set(ch, b);
        }
        apply();
      }, function () {
        // No font to be had: the page keeps its own look, and the switch can try again.
        wanted = false;
        loading = fetched = null;
        apply();
      });
    }

    // The largest whole number of device pixels a dot at which the 720x400 dots fit where the
    // grid goes (0 if not even one does: then the page keeps its own look), up to 18 CSS pixels
    // a cell.
    function fit() {
      var ratio = window.devicePixelRatio || 1;
      var style = getComputedStyle(root);
      var rem = parseFloat(style.fontSize) || 16;
      // The room the style sheet leaves beside and below the grid, in rem; where the grid
      // scrolls sideways (a phone upright), as wide as one CSS pixel a dot makes it.
      var width = innerWidth - (1 + parseFloat(style.getPropertyValue("--side"))) * rem;
      var height = innerHeight - parseFloat(style.getPropertyValue("--room")) * rem;
      if (getComputedStyle(canvas.parentNode).overflowX !== "visible") width = Math.max(width, 720);
      return Math.max(0, Math.floor(Math.min(width * ratio / 720, height * ratio / 400,
                                             18 * ratio / 9) + 1e-6));
    }

    function apply() {
      button.textContent = wanted ? "smooth font" : "PC font";
      var s = wanted && glyphs ? fit() : 0;
      var ratio = window.devicePixelRatio || 1;
      if (s !== scale || (s > 0 && ratio !== density)) {
        scale = s;
        density = ratio;
        root.classList.toggle("pc", s > 0);
        if (s > 0) {
          root.style.setProperty("--dot", s / ratio + "px");
          canvas.width = 720 * s;
          canvas.height = 400 * s;
          for (var r = 0; r < rows.length; r++) drawRow(r);
        }
      }
    }

    // One row of cells, from the grid's spans: the glyph's 8 dots a line and, as the VGA does,
    // a ninth copied from the eighth for the line-drawing bytes 0xC0 to 0xDF, blank otherwise
    // (the glyph's line shifted left, its last dot repeated or not).
    function drawRow(r) {
      if (!scale) return;
      var s = scale;
      var width = 720 * s;
      if (!strip || strip.width !== width) {
        strip = canvas.getContext("2d").createImageData(width, 16 * s);
        dots = new Uint32Array(strip.data.buffer);
      }
      var column = 0;
      var spans = rows[r].children;
      for (var k = 0; k < spans.length; k++) {
        if (spans[k].classList.contains("said")) continue;  // the screen reader's copy
        var m = /f(\d+)(?: b(\d+))?/.exec(spans[k].className) || [];
        var fg = PALETTE[Number(m[1] || 7)];
        var bg = PALETTE[Number(m[2] || 0)];
        for (var ch of spans[k].textContent) {
          var b = byteOf.has(ch) ? byteOf.get(ch) : 0x3F;
          var ninth = b >= 0xC0 && b <= 0xDF ? 1 : 0;
          for (var y = 0; y < 16; y++) {
            var bits = (glyphs[b * 16 + y] << 1) | (ninth & glyphs[b * 16 + y]);
            var at = y * s * width + column * 9 * s;
            for (var x = 0; x < 9; x++) {
              var colour = bits & (0x100 >> x) ? fg : bg;
              for (var i = 0; i < s; i++) dots[at++] = colour;
            }
          }
          column++;
        }
      }
      // Each dot row's first line stands for the s lines of its dots.
      for (var line = 0; line < 16 * s; line++) {
        var first = line - line % s;
        if (line !== first) dots.copyWithin(line * width, first * width, (first + 1) * width);
      }
      canvas.getContext("2d").putImageData(strip, 0, r * 16 * s);
    }

    button.addEventListener("click", function () {
      wanted = !wanted;
      remember();
      if (wanted && !glyphs) load();
      apply();
      grid.focus();
    });
    window.addEventListener("resize", function () {
      if (wanted) apply();
    });
    if (wanted) load();
    apply();
    return { drawRow: drawRow };
  })();

  // The focus is drawn only when a key brought it to the grid (Tab from the link, after the end;
  // WebKitGTK names Shift+Tab "Unidentified"): not at load, nor after a click.
  var byKeys = false;
  document.addEventListener("keydown", function () { byKeys = true; }, true);
  document.addEventListener("pointerdown", function () { byKeys = false; }, true);
  grid.addEventListener("focus", function () { grid.classList.toggle("tabbed", byKeys); });
  grid.addEventListener("blur", function () { grid.classList.remove("tabbed"); });
  grid.focus();
})();
