// Takes the docs' picture of the web edition: the page in the system's headless Chromium at
// a desktop window's size, on the table of contents.
//   node tools/web-screenshot.mjs OUT.png
import {
  expected, launch, openReader, startServer, type, waitForScreen,
} from "../labs/browsers/e2e/harness.js";

const out = process.argv[2];
const model = expected(["", "  "]);
const server = await startServer();
const browser = await launch();
const { page, errors } = await openReader(browser, server.url,
                                          { viewport: { width: 1100, height: 680 } });
await waitForScreen(page, model.after[""], "the description screen");
await type(page, "  ");
await waitForScreen(page, model.after["  "], "the menu");
await page.evaluate(() => document.fonts.ready.then(() => true));
await page.screenshot({ path: out });
await browser.close();
await server.close();
if (errors.length) {
  console.error(errors.join("\n"));
  process.exit(1);
}
console.log(`wrote ${out}`);
