// Times Node's built-in URL over url_mix.txt, the mix that url_parse_bench parses with
// platform/url, and prints nanoseconds per URL.
import { readFileSync } from "node:fs";

const mix = readFileSync(new URL("url_mix.txt", import.meta.url), "utf8").split("\n").filter(Boolean);
let sink = 0;
const round = () => {
  for (const input of mix) {
    try {
      sink += new URL(input).href.length;
    } catch {
      sink += 1;
    }
  }
};
for (let i = 0; i < 2000; ++i) round();  // warm-up

const rounds = 20000;
const start = process.hrtime.bigint();
for (let i = 0; i < rounds; ++i) round();
const elapsed = Number(process.hrtime.bigint() - start);
console.log(`Node ${process.version} URL: ${(elapsed / (rounds * mix.length)).toFixed(1)} ns/url over ${mix.length} URLs (${sink > 0 ? "ok" : ""})`);
