// A small WebDriver (classic) client for WebKitGTK's driver, WebKitWebDriver, which starts
// MiniBrowser: enough of puppeteer's Page for the shared tests (evaluate, waitForFunction, keys,
// clicks and taps, the window's size) over the driver's plain HTTP and JSON. puppeteer speaks the
// DevTools protocol and WebDriver BiDi, and WebKitGTK's driver speaks neither.
import { spawn } from "node:child_process";
import { once } from "node:events";
import { writeFileSync } from "node:fs";
import { createServer } from "node:net";

const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// The keys the tests press, as WebDriver's key codes; any other name is its own character.
const KEYS = {
  Enter: "\uE007", Escape: "\uE00C", Tab: "\uE004", Backspace: "\uE003", Space: " ",
  Shift: "\uE008", Control: "\uE009", Alt: "\uE00A", Meta: "\uE03D",
  PageUp: "\uE00E", PageDown: "\uE00F", End: "\uE010", Home: "\uE011",
  ArrowLeft: "\uE012", ArrowUp: "\uE013", ArrowRight: "\uE014", ArrowDown: "\uE015",
  Insert: "\uE016", Delete: "\uE017",
};
for (let n = 1; n <= 12; n++) KEYS["F" + n] = String.fromCharCode(0xe031 + n - 1);

function keyValue(name) {
  if (name in KEYS) return KEYS[name];
  const m = /^(?:Key([A-Z])|Digit(\d))$/.exec(name);
  if (m) return m[1] ? m[1].toLowerCase() : m[2];
  return name;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.on("error", reject);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  async send(method, path, body) {
    const r = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: { "content-type": "application/json; charset=utf-8" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await r.json();
    if (reply.value && reply.value.error) {
      throw new Error(`WebDriver ${method} ${path}: ${reply.value.error}: ${reply.value.message}`);
    }
    return reply.value;
  }

  script(fn, args) {
    const source = typeof fn === "function" ? `return (${fn}).apply(null, arguments);`
                                            : `return (${fn});`;
    return this.send("POST", "/execute/sync", { script: source, args });
  }

  actions(list) {
    return this.send("POST", "/actions", { actions: list });
  }
}

// One window of the session, with the parts of puppeteer's Page the tests use.
class Page {
  constructor(session, chrome) {
    this.session = session;
    this.chrome = chrome;  // the window's width and height beyond its viewport
    this.keyboard = {
      press: (key) => this.keys([{ type: "keyDown", value: keyValue(key) },
                                 { type: "keyUp", value: keyValue(key) }]),
      down: (key) => this.keys([{ type: "keyDown", value: keyValue(key) }]),
      up: (key) => this.keys([{ type: "keyUp", value: keyValue(key) }]),
    };
    this.mouse = { click: (x, y) => this.pointer("mouse", x, y) };
    this.touchscreen = { tap: (x, y) => this.pointer("touch", x, y) };
  }

  // Input goes to the driver one action at a time, in the order it was asked for: WebKit's
  // driver loses keys sent while another action is under way.
  input(list) {
    const after = (this.pending || Promise.resolve()).catch(() => {});
    this.pending = after.then(() => this.session.actions(list));
    return this.pending;
  }

  keys(steps) {
    return this.input([{ type: "key", id: "keys", actions: steps }]);
  }

  pointer(kind, x, y) {
    return this.input([{
      type: "pointer", id: kind, parameters: { pointerType: kind },
      actions: [
        { type: "pointerMove", origin: "viewport", x: Math.round(x), y: Math.round(y) },
        { type: "pointerDown", button: 0 },
        { type: "pointerUp", button: 0 },
      ],
    }]);
  }

  on() {}
  // The viewport as a PNG: written to `path`, or handed back.
  async screenshot({ path } = {}) {
    const png = Buffer.from(await this.session.send("GET", "/screenshot"), "base64");
    if (path) writeFileSync(path, png);
    return png;
  }
  async goto(url) {
    await this.session.send("POST", "/url", { url });
  }
  async reload() {
    await this.session.send("POST", "/refresh", {});
  }
  async close() {
    await this.goto("about:blank");
  }
  async waitForNavigation() {}

  evaluate(fn, ...args) {
    return this.session.script(fn, args);
  }

  async $eval(selector, fn) {
    return this.evaluate(new Function("s", `return (${fn})(document.querySelector(s));`), selector);
  }

  async click(selector) {
    const found = await this.session.send("POST", "/element",
                                          { using: "css selector", value: selector });
    const id = Object.values(found)[0];
    await this.session.send("POST", `/element/${id}/click`, {});
  }

  // Resolves once fn(...args) is true in the page: checked at once and after each change to
  // the document, until the timeout. fn is written into the driver's script, which the page's
  // Content-Security-Policy lets run, where it would forbid the script to eval it.
  async waitForFunction(fn, { timeout = 10000 } = {}, ...args) {
    const ok = await this.session.send("POST", "/execute/async", {
      script: `const [limit, args, done] = [arguments[0], arguments[1], arguments[2]];
        const test = (${fn});
        const check = () => { try { return !!test(...args); } catch (e) { return false; } };
        if (check()) { done(true); return; }
        const seen = new MutationObserver(() => {
          if (check()) { seen.disconnect(); clearTimeout(t); done(true); }
        });
        seen.observe(document, { subtree: true, childList: true, characterData: true,
                                 attributes: true });
        const t = setTimeout(() => { seen.disconnect(); done(false); }, limit);`,
      args: [timeout, args],
    });
    if (!ok) throw new Error("waitForFunction timed out");
  }

  // The viewport's size, through the window's: the window is that much larger.
  async setViewport({ width, height }) {
    await this.session.send("POST", "/window/rect",
                            { width: width + this.chrome.width, height: height + this.chrome.height });
    // The window manager's answer may come a moment later.
    let inner;
    for (let i = 0; i < 100; i++) {
      inner = await this.evaluate(() => [innerWidth, innerHeight]);
      if (inner[0] === width && inner[1] === height) return;
      await new Promise((r) => setTimeout(r, 20));
    }
    throw new Error(`asked for a ${width}x${height} viewport, got ${inner.join("x")}`);
  }
}

// WebKitWebDriver on a free port, and one MiniBrowser session through it, its pixels `density`
// device pixels to a CSS pixel (through GTK's scale, as on a high-density screen).
// `scripts: false` starts it with the page's scripts off (WebDriver's own still run).
export async function launchWebKit({ density = 1, scripts = true } = {}) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, GDK_SCALE: String(density) },
  });
  let driverErrors = "";
  driver.stderr.on("data", (d) => { driverErrors += d; });
  const base = `http://127.0.0.1:${port}`;
  let created;
  for (let i = 0; i < 100 && !created; i++) {
    try {
      const r = await fetch(`${base}/session`, {
        method: "POST",
        headers: { "content-type": "application/json" },
        body: JSON.stringify({ capabilities: { alwaysMatch: {
          "webkitgtk:browserOptions": {
            binary: MINIBROWSER,
            args: ["--automation", ...(scripts ? [] : ["--enable-javascript=false"])],
          },
        } } }),
      });
      created = (await r.json()).value;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  if (!created || !created.sessionId) {
    driver.kill();
    throw new Error("WebKitWebDriver gave no session: " + JSON.stringify(created) + driverErrors);
  }
  const session = new Session(base, created.sessionId);
  const rect = await session.send("GET", "/window/rect");
  const inner = await session.script(() => [innerWidth, innerHeight], []);
  const page = new Page(session, { width: rect.width - inner[0], height: rect.height - inner[1] });
  return {
    version: async () => `MiniBrowser (WebKitGTK ${created.capabilities.browserVersion})`,
    // One window serves every page in turn: the tests open one page at a time.
    newPage: async () => page,
    async close() {
      await session.send("DELETE", "").catch(() => {});
      driver.kill();
      await once(driver, "exit");
    },
  };
}
