// A throw-away home folder whose NSS database trusts one CA: chromium started with it as HOME
// trusts the stand-in for that run only, and nothing else on the machine changes.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

/** A new HOME; with `caPath` its NSS database trusts that CA for TLS servers. */
export function makeBrowserHome(caPath?: string): string {
  const home = mkdtempSync(join(tmpdir(), "orvane-browser-home-"));
  const database = join(home, ".pki", "nssdb");
  mkdirSync(database, { recursive: true });
  const certutil = (args: string[]) => execFileSync("certutil", ["-d", `sql:${database}`, ...args], { stdio: ["ignore", "ignore", "pipe"] });
  certutil(["-N", "--empty-password"]);
  if (caPath) certutil(["-A", "-t", "C,,", "-n", "orvane stand-in test CA", "-i", caPath]);
  return home;
}
