// The content security policy the native shell sends with every page, over the built scripts:
// the shell's own policy file, with the routed test host as the backend.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const POLICY = join(import.meta.dirname, "..", "..", "desktop", "shell", "content-security-policy.txt");

export const HOSTED_DOMAIN = "backend.orvane.test";

/** "'sha256-…'" of a script's bytes. */
export function scriptHash(bytes: Buffer): string {
  return `'sha256-${createHash("sha256").update(bytes).digest("base64")}'`;
}

function entryScript(dist: string, page: string): string {
  const html = readFileSync(join(dist, page), "utf8");
  const match = /<script type="module"[^>]*src="\/assets\/([^"]+\.js)"/.exec(html);
  if (!match) throw new Error(`${page} has no module script`);
  return match[1];
}

/** The built scripts in policy order: workspace script, shared chunk, foil chunk, catalogue script. */
export function builtScripts(dist: string): string[] {
  const assets = join(dist, "assets");
  const workspace = entryScript(dist, "index.html");
  const catalogue = entryScript(dist, "design-system.html");
  const html = readFileSync(join(dist, "index.html"), "utf8");
  const shared = /<link rel="modulepreload"[^>]*href="\/assets\/([^"]+\.js)"/.exec(html)?.[1];
  const foil = readdirSync(assets).find((name) => name.startsWith("credit-ticket-foil-") && name.endsWith(".js"));
  if (!shared || !foil) throw new Error("the shared or the foil chunk is missing from the build");
  return [workspace, shared, foil, catalogue];
}

/** Every script of a build, for a build the native shell never serves (the fixtures). */
export function allScripts(dist: string): string[] {
  return readdirSync(join(dist, "assets")).filter((name) => name.endsWith(".js"));
}

export function composeCsp(scriptHashes: readonly string[]): string {
  const backend = `https://*.${HOSTED_DOMAIN}`;
  return readFileSync(POLICY, "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((directive) => directive.replaceAll("@ORVANE_BACKEND_SOURCE@", backend))
    .map((directive) => (directive.split(" ")[0] === "script-src" ? [directive, ...scriptHashes].join(" ") : directive))
    .join("; ");
}
