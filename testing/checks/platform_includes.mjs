// platform/ stands beneath the rest: nothing under it includes a header of core/ or desktop/,
// so that its layers build and test on their own and the imports go one way. A quoted or
// angled include is taken by its path from the source root, or, starting with "." or "..",
// from the including file's folder.
//
// usage: node platform_includes.mjs <source root>
// Names every such include and exits 1; exits 0 when there is none.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, normalize, relative, sep } from 'node:path';

const [root] = process.argv.slice(2);
if (!root) {
  console.error('usage: platform_includes.mjs <source root>');
  process.exit(2);
}
const forbidden = ['core', 'desktop'];
const sourceFile = /\.(h|hpp|cpp|cc|c|inc)(\.in)?$/;
const include = /^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]/gm;

function* sources(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    if (entry.name === 'node_modules' || entry.name.startsWith('.')) continue;
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* sources(path);
    else if (sourceFile.test(entry.name)) yield path;
  }
}

const found = [];
let files = 0;
for (const path of sources(join(root, 'platform'))) {
  files++;
  const text = readFileSync(path, 'utf8');
  for (const match of text.matchAll(include)) {
    const named = match[1];
    const target = named.startsWith('.')
      ? relative(root, join(dirname(path), named))
      : normalize(named);
    if (forbidden.includes(target.split(sep)[0])) {
      const line = text.slice(0, match.index).split('\n').length;
      found.push(`${relative(root, path)}:${line}: includes "${named}"`);
    }
  }
}

for (const where of found) console.error(where);
if (found.length) {
  console.error(`${found.length} include(s) of core/ or desktop/ from platform/: platform/ ` +
    'never includes them; take what is needed from the caller, or move the code under platform/');
  process.exit(1);
}
console.log(`${files} files under platform/, none includes core/ or desktop/`);
