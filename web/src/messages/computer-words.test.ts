// The program runs on a Linux desktop: no text a person reads names the Mac or macOS, or shows
// the Command key. Every string and JSX text of the pages' sources is read (comments and code
// names may keep "Mac"); the tests and the test machinery are not shown to anyone.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const SOURCES = join(import.meta.dirname, "..");
const NAMES_THE_MAC = /\bMac\b|macOS|⌘/;

// The texts that keep the word, each for its reason.
const KEPT: Record<string, string> = {
  // The version gate's panel describes the reported macOS baseline.
  "Offers are paused on this macOS version": "src/views/offers/OffersView.tsx",
  "orvane was released with a reviewed minimum macOS version. Keeping macOS up to date remains important for every app.":
    "src/views/offers/OffersView.tsx",
  // A device's platform as the backend gives it ("macos"), shown under its name.
  macOS: "src/views/preferences/devices.ts",
};

function* sourceFiles(folder: string): Generator<string> {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== "testing") yield* sourceFiles(path);
    } else if (/\.(ts|tsx|html|css)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name)) {
      yield path;
    }
  }
}

// Each text of the file with its line: string literals, template parts and JSX text for a
// script, the whole file for a page or a style sheet.
function texts(path: string): { text: string; line: number }[] {
  const source = readFileSync(path, "utf8");
  if (!/\.tsx?$/.test(path)) return source.split("\n").map((text, index) => ({ text, line: index + 1 }));
  const file = ts.createSourceFile(path, source, ts.ScriptTarget.Latest, true,
    path.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const found: { text: string; line: number }[] = [];
  const visit = (node: ts.Node) => {
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node) || ts.isTemplateLiteralToken(node) ||
      ts.isJsxText(node)) {
      found.push({ text: node.text.trim(), line: file.getLineAndCharacterOfPosition(node.getStart()).line + 1 });
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return found;
}

function wordsForTheMac(): string[] {
  const named: string[] = [];
  for (const path of sourceFiles(SOURCES)) {
    const where = relative(join(SOURCES, ".."), path);
    for (const { text, line } of texts(path)) {
      if (NAMES_THE_MAC.test(text) && KEPT[text] !== where) named.push(`${where}:${line}: ${text}`);
    }
  }
  return named;
}

describe("words for the computer", () => {
  it("no person-facing text names the Mac or macOS or shows ⌘, except the kept ones", () => {
    expect(wordsForTheMac()).toEqual([]);
  });

  it("each kept text is still there, so the list stays exact", () => {
    for (const [text, where] of Object.entries(KEPT)) {
      expect(texts(join(SOURCES, "..", where)).map((found) => found.text), where).toContain(text);
    }
  });
});
