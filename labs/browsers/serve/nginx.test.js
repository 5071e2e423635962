// The web edition as it ships, behind the nginx configuration it ships with: the package
// unpacked, served by Debian's nginx (with its brotli module) on 127.0.0.1, every file checked
// for its type, its encodings and its headers, then read through in the browser with the
// Content-Security-Policy enforced, and visited again from the browser's cache.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { chmodSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync,
         writeFileSync } from "node:fs";
import { request } from "node:http";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import {
  LIMIT_MS, browserName, can, expected, launch, openReader, root, shipped, type, waitForScreen,
} from "../e2e/harness.js";

const conf = path.join(root, "packaging/nginx/nightjar-web.conf");
const brotliModule = "/usr/lib/nginx/modules/ngx_http_brotli_static_module.so";
const policy = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; " +
    "font-src 'self'; connect-src 'self'; img-src data:; frame-src 'self'; " +
    "frame-ancestors FRAMERS; base-uri 'none'; form-action 'none'";
const FOREVER = "public, max-age=31536000, immutable";

// What each file is sent as, by its suffix.
const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".woff2": "font/woff2",
  ".bin": "application/octet-stream", ".txt": "text/plain; charset=utf-8",
  "": "text/plain; charset=utf-8",
};
const SUFFIX = { br: "br", gzip: "gz" };
const HASHED = /\.[0-9a-f]{8}\.[a-z0-9]+$/;

let dir;      // the unpacked folder nginx serves
let prefix;   // nginx's own files: its configuration, logs and temporary folders
let nginx;
let base;
let model;

function freePort() {
  const probe = createServer().listen(0, "127.0.0.1");
  return once(probe, "listening").then(() => {
    const { port } = probe.address();
    return new Promise((resolve) => probe.close(() => resolve(port)));
  });
}

// One GET, its body as sent (no decoding): { status, headers, body }.
function get(file, headers = {}) {
  return new Promise((resolve, reject) => {
    request(base + file, { headers }, (res) => {
      const chunks = [];
      res.on("data", (c) => chunks.push(c));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers,
                                    body: Buffer.concat(chunks) }));
    }).on("error", reject).end();
  });
}

// The requests nginx has logged: [path, status, Accept-Encoding asked, Content-Encoding sent].
const accessLog = () => readFileSync(path.join(prefix, "access.log"), "utf8").trim().split("\n")
    .filter(Boolean).map((line) => line.split("\t"));

before(async () => {
  const tarball = process.env.NIGHTJAR_WEB_PACKAGE;
  assert.ok(tarball && existsSync(tarball), "NIGHTJAR_WEB_PACKAGE names no package");
  assert.ok(existsSync(brotliModule), "needs libnginx-mod-http-brotli-static");
  prefix = mkdtempSync(path.join(tmpdir(), "nightjar-nginx-"));
  chmodSync(prefix, 0o755);  // nginx's workers may read as nobody
  execFileSync("tar", ["-xzf", tarball, "-C", prefix]);
  const [folder] = readdirSync(prefix).filter((f) => f.startsWith("nightjar-web-"));
  dir = path.join(prefix, folder);
  // The shipped file as an admin with the brotli module has it: its one line uncommented.
  const asShipped = readFileSync(conf, "utf8");
  assert.match(asShipped, /^#brotli_static on;$/m);
  writeFileSync(path.join(prefix, "nightjar-web.conf"),
                asShipped.replace(/^#brotli_static on;$/m, "brotli_static on;"));
  const port = await freePort();
  writeFileSync(path.join(prefix, "nginx.conf"), `daemon off;
master_process off;
pid ${prefix}/nginx.pid;
error_log ${prefix}/error.log;
load_module ${brotliModule};
events {}
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  log_format files "$uri\\t$status\\t$http_accept_encoding\\t$sent_http_content_encoding";
  access_log ${prefix}/access.log files;
  client_body_temp_path ${prefix}/body;
  proxy_temp_path ${prefix}/proxy;
  fastcgi_temp_path ${prefix}/fastcgi;
  uwsgi_temp_path ${prefix}/uwsgi;
  scgi_temp_path ${prefix}/scgi;
  server {
    listen 127.0.0.1:${port};
    root ${dir};
    include ${prefix}/nightjar-web.conf;
  }
}
`);
  nginx = spawn("nginx", ["-e", path.join(prefix, "error.log"), "-p", prefix,
                          "-c", path.join(prefix, "nginx.conf")], { stdio: "inherit" });
  base = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; tries++) {
    try {
      await get("/issue.txt");
      break;
    } catch {
      assert.ok(tries < 200 && nginx.exitCode === null, "nginx never answered");
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }
  model = expected([""]);
});
after(async () => {
  if (nginx && nginx.exitCode === null) {
    const exited = once(nginx, "exit");
    nginx.kill("SIGTERM");
    await exited;
  }
  if (prefix) rmSync(prefix, { recursive: true, force: true });
});

test("every file goes brotli or gzip when asked and plain otherwise, with its type, its " +
     "caching and the page's policy",
     { skip: browserName !== "chrome" && "no browser here: checked in the Chromium run" }, async () => {
  const files = readdirSync(dir).filter((f) => !/\.(gz|br)$/.test(f));
  for (const f of ["index.html", "issue.txt", "LICENSE"]) assert.ok(files.includes(f), f);
  assert.equal(files.filter((f) => HASHED.test(f)).length, 7, files.join(" "));
  for (const name of files) {
    const file = "/" + (name === "index.html" ? "" : name);
    const plain = readFileSync(path.join(dir, name));
    const packed = existsSync(path.join(dir, name + ".gz"));
    assert.equal(packed, !name.endsWith(".woff2"), `${name}: precompressed`);
    for (const [asked, sent] of [["br, gzip", "br"], ["gzip", "gzip"], ["", undefined]]) {
      const what = `${name} for Accept-Encoding "${asked}"`;
      const r = await get(file, asked ? { "accept-encoding": asked } : {});
      assert.equal(r.status, 200, what);
      const encoding = packed ? sent : undefined;
      assert.equal(r.headers["content-encoding"], encoding, what);
      assert.ok(r.body.equals(encoding ? readFileSync(path.join(dir, `${name}.${SUFFIX[encoding]}`))
                                       : plain), `${what}: the body`);
      if (packed) assert.equal(r.headers.vary, "Accept-Encoding", what);
      assert.equal(r.headers["content-type"], TYPES[path.extname(name)], what);
      assert.equal(r.headers["cache-control"], HASHED.test(name) ? FOREVER : "no-cache", what);
      assert.equal(r.headers["content-security-policy"],
                   policy.replace("FRAMERS", name === "issue.txt" ? "'self'" : "'none'"), what);
      assert.equal(r.headers["x-content-type-options"], "nosniff", what);
      assert.equal(r.headers["referrer-policy"], "no-referrer", what);
      assert.equal(r.headers.server, "nginx", `${what}: the server says its version`);
      assert.match(r.headers.etag || "", /^"[^"]+"$/, what);
      // What must be asked after again is answered by its ETag.
      const again = await get(file, { "accept-encoding": asked, "if-none-match": r.headers.etag });
      assert.equal(again.status, 304, `${what}, again`);
    }
  }
});

test("a hashed name that is not there is a 404 that nobody keeps, naming no version",
     { skip: browserName !== "chrome" && "no browser here: checked in the Chromium run" }, async () => {
  for (const suffix of ["js", "css", "wasm", "woff2", "bin"]) {
    const name = `/nightjar.00000000.${suffix}`;
    assert.ok(!existsSync(path.join(dir, name)), name);
    for (const asked of ["br, gzip", ""]) {
      const what = `${name} for Accept-Encoding "${asked}"`;
      const r = await get(name, asked ? { "accept-encoding": asked } : {});
      assert.equal(r.status, 404, what);
      assert.equal(r.headers["cache-control"], "no-store", what);
      assert.equal(r.headers["content-security-policy"], policy.replace("FRAMERS", "'none'"), what);
      assert.equal(r.headers["x-content-type-options"], "nosniff", what);
      assert.equal(r.headers.server, "nginx", what);
      assert.doesNotMatch(r.body.toString(), /nginx\/[0-9]/, `${what}: the error page`);
    }
  }
});

// Runs in the page before its own scripts: every breach of the policy the browser reports.
function watchPolicy() {
  window.__breaches = [];
  document.addEventListener("securitypolicyviolation", (e) => {
    window.__breaches.push(`${e.effectiveDirective}: ${e.blockedURI} (${e.sourceFile}:${e.lineNumber})`);
  });
}

test(`the whole issue reads in ${browserName} under the policy, and a second visit takes the ` +
     "reader from the cache, in either look", async () => {
  const browser = await launch();
  try {
    const from = accessLog().length;
    const r = await openReader(browser, base + "/", { beforeLoad: watchPolicy });
    const breaches = () => can.runBeforeLoad ? r.page.evaluate(() => window.__breaches) : [];
    try {
      for (const [i, step] of model.readThrough.entries()) {
        await type(r.page, step.key);
        await waitForScreen(r.page, step.screen, `step ${i} (after ${JSON.stringify(step.key)})`);
      }
    } catch (e) {
      // What the policy stopped is the likelier cause than the screen it left.
      throw new Error(`${JSON.stringify([...await breaches(), ...r.errors])}\n${e.message}`);
    }
    assert.deepEqual(await breaches(), []);
    assert.deepEqual(r.errors, []);
    // Each file the page took came in the best encoding the browser asked for.
    const first = accessLog().slice(from);
    assert.ok(first.length >= 6, JSON.stringify(first));
    for (const [file, status, asked, sent] of first) {
      assert.equal(status, "200", file);
      const best = /\bbr\b/.test(asked) ? "br" : /\bgzip\b/.test(asked) ? "gzip" : "-";
      assert.equal(sent, file.endsWith(".woff2") ? "-" : best, `${file} for "${asked}"`);
    }
    await r.page.close();

    // The next visit asks after index.html alone, and is told it is unchanged. (WebKitGTK's
    // MiniBrowser, driven, keeps no disk cache: what the page took by fetch() comes again.)
    const again = accessLog().length;
    const next = await openReader(browser, base + "/", { beforeLoad: watchPolicy });
    await waitForScreen(next.page, model.after[""], "the description screen, from the cache");
    await next.page.evaluate(() => document.fonts.ready.then(() => true));
    const wasm = shipped("nightjar.wasm", dir);
    assert.deepEqual(accessLog().slice(again).map(([file, status]) => `${file} ${status}`),
                     ["/index.html 304", ...(browserName === "webkit" ? [`${wasm} 200`] : [])]);
    // The PC look under the policy too: its font fetched, its dots drawn on the canvas.
    await next.page.click("#look");
    await next.page.waitForFunction(() => document.documentElement.classList.contains("pc"),
                                    { timeout: LIMIT_MS });
    if (can.runBeforeLoad) {
      assert.deepEqual(await next.page.evaluate(() => window.__breaches), []);
    }
    assert.deepEqual(next.errors, []);
    await next.page.close();
  } finally {
    await browser.close();
  }
});

test(`without scripts the plain text shows in the page's frame under the policy`, async () => {
  const off = await launch(browserName, { scripts: false });
  try {
    const page = await off.newPage();
    const errors = [];
    if (can.hearConsole) {
      page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    }
    await page.goto(base + "/");
    const issue = readFileSync(path.join(dir, "issue.txt"), "utf8").replace(/^\uFEFF/, "");
    let shown = "";
    for (let t = Date.now(); Date.now() - t < LIMIT_MS && shown !== issue;) {
      shown = await page.evaluate(() => {
        const frame = document.getElementById("text");
        return frame?.contentDocument?.body?.textContent || "";
      }).then((s) => s.replace(/^\uFEFF/, ""));
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.ok(shown === issue, "the page's frame does not show the plain text");
    assert.deepEqual(errors, []);
  } finally {
    await off.close();
  }
});
