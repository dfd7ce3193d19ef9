// The differential test: the same corpus through our parser (the url_href tool) and through
// whatwg-url (whatwg_href.mjs); both must agree on failure against success, and on the href.
// Usage: node compare.mjs <url_href executable> [corpus size]
import { spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { makeCorpus } from "./make_corpus.mjs";

const [tool, size = "20000"] = process.argv.slice(2);
if (!tool) {
  console.error("usage: compare.mjs <url_href> [corpus size]");
  process.exit(2);
}

const corpus = makeCorpus(Number(size));
const input = corpus.join("\n") + "\n";
writeFileSync("url_differential_corpus.jsonl", input);

function run(command, args) {
  const result = spawnSync(command, args, { input, maxBuffer: 1 << 28, encoding: "utf8" });
  if (result.status !== 0) {
    console.error(`${command} failed (${result.status ?? result.signal}):\n${result.stderr}`);
    process.exit(1);
  }
  return result.stdout.trimEnd().split("\n").map((line) => JSON.parse(line));
}

const ours = run(tool, []);
const reference = run(process.execPath, [fileURLToPath(new URL("whatwg_href.mjs", import.meta.url))]);
if (ours.length !== corpus.length || reference.length !== corpus.length) {
  console.error(`line counts differ: corpus ${corpus.length}, ours ${ours.length}, whatwg-url ${reference.length}`);
  process.exit(1);
}

let disagreements = 0;
let failures = 0;
for (let i = 0; i < corpus.length; ++i) {
  if (reference[i] === null) ++failures;
  if (ours[i] === reference[i]) continue;
  if (++disagreements <= 50) {
    console.log(`${corpus[i]}\n  ours:       ${JSON.stringify(ours[i])}\n  whatwg-url: ${JSON.stringify(reference[i])}`);
  }
}
console.log(
  `${corpus.length} inputs (${failures} failures in whatwg-url), ${disagreements} disagreements`,
);
process.exit(disagreements === 0 ? 0 : 1);
