// Every inline variable at namespace scope has one name per namespace across the sources. Two
// headers that define the same inline name in one namespace break the one-definition rule as
// soon as one program includes both: the linker keeps one copy, and which text a caller sees
// then depends on what the compiler folded. Neither the compiler nor the linker reports it
// (g++'s -Wodr compares types, not the values of inline variables, even with link-time
// optimisation), so this check does.
//
// usage: node unique_inline_constants.mjs <source root> [folder...]
// Names every clash and exits 1; exits 0 when there is none.
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';

const [root, ...folders] = process.argv.slice(2);
if (!root) {
  console.error('usage: unique_inline_constants.mjs <source root> [folder...]');
  process.exit(2);
}
const scanned = folders.length
  ? folders
  : ['core', 'platform', 'desktop', 'decoder-service', 'testing', 'bench'];
const sourceFile = /\.(h|hpp|cpp|cc)(\.in)?$/;

function* sources(folder) {
  let entries;
  try {
    entries = readdirSync(folder, { withFileTypes: true });
  } catch {
    return;
  }
  for (const entry of entries) {
    if (entry.name === 'node_modules' || entry.name.startsWith('.')) continue;
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* sources(path);
    else if (sourceFile.test(entry.name)) yield path;
  }
}

// The text with comments, the insides of string and character literals and preprocessor lines
// blanked out; line breaks are kept, so offsets still give line numbers.
function code(text) {
  let out = '';
  let i = 0;
  let lineStart = true;
  const blank = (part) => part.replace(/[^\n]/g, ' ');
  while (i < text.length) {
    const c = text[i];
    const next = text[i + 1];
    if (lineStart && /^[ \t]*#/.test(text.slice(i, i + 200))) {
      // A directive with its continuation lines.
      let end = i;
      while (end < text.length && (text[end] !== '\n' || text[end - 1] === '\\')) end++;
      out += blank(text.slice(i, end));
      i = end;
      continue;
    }
    lineStart = c === '\n';
    if (c === '/' && next === '/') {
      const end = text.indexOf('\n', i);
      const stop = end < 0 ? text.length : end;
      out += blank(text.slice(i, stop));
      i = stop;
    } else if (c === '/' && next === '*') {
      const end = text.indexOf('*/', i + 2);
      const stop = end < 0 ? text.length : end + 2;
      out += blank(text.slice(i, stop));
      i = stop;
    } else if (c === 'R' && next === '"') {
      const open = text.indexOf('(', i);
      const delimiter = text.slice(i + 2, open);
      const end = text.indexOf(`)${delimiter}"`, open);
      const stop = end < 0 ? text.length : end + delimiter.length + 2;
      out += `""${blank(text.slice(i + 2, stop))}`;
      i = stop;
    } else if (c === '"' || (c === "'" && !/[0-9a-fA-F]/.test(text[i - 1] ?? ''))) {
      // (A quote after a digit separates digits: 1'000.)
      let j = i + 1;
      while (j < text.length && text[j] !== c && text[j] !== '\n') j += text[j] === '\\' ? 2 : 1;
      out += c + blank(text.slice(i + 1, j)) + c;
      i = j + 1;
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

// The inline variables declared directly in a named namespace (or in extern "C" inside one),
// as [namespace, name, line]. An unnamed namespace gives internal linkage, so nothing in it
// can clash; class members and locals are not at namespace scope.
function inlineVariables(text) {
  const found = [];
  const stripped = code(text);
  const scopes = []; // per open brace: the namespace it opens, '' for extern "C", else null
  const atNamespaceScope = () => scopes.every((scope) => scope !== null);
  const declaration =
    /^\s*inline\s+(?:(?:constexpr|const|constinit|static|thread_local)\s+)*[^=({]*?\b([A-Za-z_]\w*)\s*[={]/;
  const inspect = (statement, offset) => {
    const match = declaration.exec(statement);
    if (!match || match[1] === 'operator') return;
    const namespace = scopes.filter(Boolean).join('::');
    if (!namespace) return;
    const at = offset + match.index + match[0].lastIndexOf(match[1]);
    found.push([namespace, match[1], stripped.slice(0, at).split('\n').length]);
  };
  let statementStart = 0;
  for (let i = 0; i < stripped.length; i++) {
    const c = stripped[i];
    if (c === '{') {
      const head = stripped.slice(statementStart, i);
      const namespace = /(?:^|[\s;}])(?:inline\s+)?namespace\s+([\w:]+)\s*$/.exec(head);
      const linkage = /extern\s*"\s*"\s*$/.test(head);
      if (atNamespaceScope()) inspect(`${head}{`, statementStart);
      scopes.push(namespace ? namespace[1] : linkage ? '' : null);
      statementStart = i + 1;
    } else if (c === '}') {
      scopes.pop();
      statementStart = i + 1;
    } else if (c === ';') {
      if (atNamespaceScope()) inspect(stripped.slice(statementStart, i), statementStart);
      statementStart = i + 1;
    }
  }
  return found;
}

const places = new Map(); // 'namespace::name' -> ['file:line', ...]
for (const folder of scanned) {
  for (const path of sources(join(root, folder))) {
    for (const [namespace, name, line] of inlineVariables(readFileSync(path, 'utf8'))) {
      const key = `${namespace}::${name}`;
      if (!places.has(key)) places.set(key, []);
      places.get(key).push(`${relative(root, path)}:${line}`);
    }
  }
}

const clashes = [...places].filter(([, where]) => where.length > 1).sort();
for (const [key, where] of clashes) {
  console.error(`${key} is defined ${where.length} times: ${where.join(', ')}`);
}
if (clashes.length) {
  console.error(`${clashes.length} inline name(s) defined more than once: give each its own name`);
  process.exit(1);
}
console.log(`${places.size} inline variables, each named once`);
