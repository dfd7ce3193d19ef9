// The reference side of the differential test: the same protocol as url_href, with whatwg-url.
import { createInterface } from "node:readline";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const { URL } = require("../../../../web/node_modules/whatwg-url");

function href([input, base]) {
  try {
    return new URL(input, base).href;
  } catch {
    return null;
  }
}

const out = [];
for await (const line of createInterface({ input: process.stdin, crlfDelay: Infinity })) {
  out.push(JSON.stringify(href(JSON.parse(line))));
}
process.stdout.write(out.join("\n") + "\n");
