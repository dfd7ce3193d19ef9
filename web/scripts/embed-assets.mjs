// Embeds the page build into the application: every file of the build folder becomes one
// Brotli-compressed entry of a generated C++ table, and every script gets the SHA-256 hash the
// content security policy admits it by. Fails the build on an unknown file type, an inline
// script, a page of the Vite configuration that the build did not produce, or a duplicate key.
//
// usage: node embed-assets.mjs <web folder> <build folder> <output .cpp>
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, writeFileSync, existsSync } from "node:fs";
import { join, relative, resolve, sep } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { loadConfigFromFile } from "vite";

const CONTENT_TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".txt": "text/plain",
};

function fail(message) {
  console.error(`embed-assets: ${message}`);
  process.exit(1);
}

function extension(path) {
  const dot = path.lastIndexOf(".");
  return dot > path.lastIndexOf("/") ? path.slice(dot) : "";
}

function filesUnder(folder) {
  const out = [];
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) out.push(...filesUnder(path));
    else out.push(path);
  }
  return out;
}

async function pagesOfConfig(webRoot) {
  const loaded = await loadConfigFromFile({ command: "build", mode: "production" }, undefined, webRoot);
  const build = loaded?.config?.build ?? {};
  const input = (build.rolldownOptions ?? build.rollupOptions ?? {}).input ?? "index.html";
  const entries = typeof input === "string" ? [input] : Object.values(input);
  return entries.map((entry) => "/" + relative(webRoot, resolve(webRoot, entry)).split(sep).join("/"));
}

// The attribute text of every <script> element with its content.
function scriptsOf(html) {
  return [...html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script\s*>/gi)].map((m) => ({
    attributes: m[1],
    content: m[2],
  }));
}

function attribute(attributes, name) {
  const m = attributes.match(new RegExp(`\\b${name}\\s*=\\s*("([^"]*)"|'([^']*)'|([^\\s>]+))`, "i"));
  return m ? (m[2] ?? m[3] ?? m[4]) : null;
}

function modulePreloads(html) {
  return [...html.matchAll(/<link\b([^>]*)>/gi)]
    .map((m) => m[1])
    .filter((attrs) => (attribute(attrs, "rel") ?? "").toLowerCase() === "modulepreload")
    .map((attrs) => attribute(attrs, "href"));
}

function entryScript(html) {
  const script = scriptsOf(html).find((s) => attribute(s.attributes, "src") !== null);
  return script ? attribute(script.attributes, "src") : null;
}

function cppString(text) {
  return JSON.stringify(text); // ASCII paths and types: a JSON string is a valid C++ literal
}

function cppBytes(bytes) {
  const lines = [];
  for (let i = 0; i < bytes.length; i += 20) {
    lines.push("    " + [...bytes.subarray(i, i + 20)].map((b) => `0x${b.toString(16).padStart(2, "0")}`).join(", ") + ",");
  }
  return lines.join("\n");
}

const [webArg, distArg, outArg] = process.argv.slice(2);
if (!webArg || !distArg || !outArg) fail("usage: embed-assets.mjs <web folder> <build folder> <output .cpp>");
const webRoot = resolve(webArg);
const dist = resolve(distArg);
if (!existsSync(dist)) fail(`${dist} does not exist: build the pages first`);

const assets = new Map();
for (const path of filesUnder(dist).sort()) {
  const key = "/" + relative(dist, path).split(sep).join("/");
  const type = CONTENT_TYPES[extension(key)];
  if (!type) fail(`${key}: unknown file type`);
  if (assets.has(key)) fail(`${key}: duplicate key`);
  assets.set(key, { key, type, bytes: readFileSync(path) });
}

const pages = await pagesOfConfig(webRoot);
for (const page of pages) {
  if (!assets.has(page)) fail(`${page}: page of the Vite configuration missing from the build`);
}

const html = new Map();
for (const asset of assets.values()) {
  if (asset.type !== "text/html") continue;
  const text = asset.bytes.toString("utf8");
  for (const script of scriptsOf(text)) {
    if (attribute(script.attributes, "src") === null || script.content.trim() !== "") {
      fail(`${asset.key}: inline script`);
    }
  }
  html.set(asset.key, text);
}

// The four named scripts first, as far as the build has them, then the rest by path.
const workspace = html.has("/index.html") ? entryScript(html.get("/index.html")) : null;
const catalogue = html.has("/design-system.html") ? entryScript(html.get("/design-system.html")) : null;
const sharedPreloads = html.has("/design-system.html")
  ? new Set(modulePreloads(html.get("/design-system.html")))
  : new Set();
const shared = html.has("/index.html")
  ? (modulePreloads(html.get("/index.html")).find((href) => sharedPreloads.has(href)) ?? null)
  : null;
const foil = [...assets.keys()].find((key) => /^\/assets\/credit-ticket-foil-[^/]*\.js$/.test(key)) ?? null;
const scripts = [...assets.values()].filter((a) => a.type === "text/javascript").map((a) => a.key);
const ordered = [];
for (const key of [workspace, shared, foil, catalogue, ...scripts]) {
  if (key !== null && assets.has(key) && assets.get(key).type === "text/javascript" && !ordered.includes(key)) {
    ordered.push(key);
  }
}
const hashes = ordered.map(
  (key) => `'sha256-${createHash("sha256").update(assets.get(key).bytes).digest("base64")}'`,
);

const bodies = [];
const rows = [];
[...assets.values()].forEach((asset, i) => {
  const compressed = brotliCompressSync(asset.bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_SIZE_HINT]: asset.bytes.length,
    },
  });
  bodies.push(`constexpr unsigned char kBody${i}[] = {\n${cppBytes(compressed)}\n};`);
  rows.push(`      {${cppString(asset.key)}, ${cppString(asset.type)}, kBody${i}, ${asset.bytes.length}},`);
});

const source = `// Generated by web/scripts/embed-assets.mjs from the page build. Do not edit.
#include "desktop/shell/embedded_assets.h"

namespace orvane::desktop {
namespace {

${bodies.join("\n\n")}

}  // namespace

std::span<const EmbeddedAsset> embedded_assets() {
  static constexpr EmbeddedAsset kAssets[] = {
${rows.join("\n")}
  };
  return kAssets;
}

std::span<const std::string_view> embedded_script_hashes() {
  static constexpr std::string_view kHashes[] = {
${hashes.map((h) => `      ${cppString(h)},`).join("\n")}
  };
  return kHashes;
}

std::span<const std::string_view> embedded_pages() {
  static constexpr std::string_view kPages[] = {
${pages.map((p) => `      ${cppString(p)},`).join("\n")}
  };
  return kPages;
}

}  // namespace orvane::desktop
`;
if (!existsSync(outArg) || readFileSync(outArg, "utf8") !== source) writeFileSync(outArg, source);
console.log(`embed-assets: ${assets.size} assets, ${hashes.length} script hashes`);
