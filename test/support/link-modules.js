// Links the module graph of each file named on the command line without running it, the way a
// compiler checks a program: a missing file or a name a module does not export fails the link.
// Literal dynamic imports of an entry (the modules a driver loads into a page) are linked too.
// Needs node --experimental-vm-modules. Prints one line per failure and exits 1 on any.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { REPO_ROOT } from './static-server.js';

const cache = new Map();

// Packages and built-ins are loaded for real: their exports are what the driver links against.
async function external(specifier) {
  const key = `external:${specifier}`;
  if (!cache.has(key)) {
    const ns = await import(specifier);
    const names = Object.keys(ns);
    cache.set(key, new vm.SyntheticModule(names, function init() {
      for (const n of names) this.setExport(n, ns[n]);
    }, { identifier: specifier }));
  }
  return cache.get(key);
}

// Served paths ("/web/src/…") name files under the repository; a page's own absolute paths
// ("/src/…") name files under web/.
function resolveFile(specifier, from) {
  if (specifier.startsWith('.')) return path.resolve(path.dirname(from), specifier);
  const inRepo = path.join(REPO_ROOT, specifier);
  if (fs.existsSync(inRepo)) return inRepo;
  return path.join(REPO_ROOT, 'web', specifier);
}

function sourceModule(file) {
  if (!cache.has(file)) {
    const text = fs.readFileSync(file, 'utf8');
    cache.set(file, new vm.SourceTextModule(text, { identifier: file }));
  }
  return cache.get(file);
}

async function linker(specifier, referencing) {
  if (!specifier.startsWith('.') && !specifier.startsWith('/')) return external(specifier);
  return sourceModule(resolveFile(specifier, referencing.identifier));
}

const DYNAMIC = /import\(\s*(['"])([./][^'"]+)\1\s*\)/g;

async function linkFile(file) {
  const entries = [file];
  for (const m of fs.readFileSync(file, 'utf8').matchAll(DYNAMIC)) entries.push(resolveFile(m[2], file));
  for (const entry of entries) {
    const mod = sourceModule(entry);
    if (mod.status === 'unlinked') await mod.link(linker);
  }
}

let failed = 0;
for (const arg of process.argv.slice(2)) {
  const file = path.resolve(arg);
  try {
    await linkFile(file);
  } catch (err) {
    failed += 1;
    console.log(`${path.relative(REPO_ROOT, file)}: ${err.message}`);
  }
}
process.exitCode = failed ? 1 : 0;
