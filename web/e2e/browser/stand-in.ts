// The stand-in backend over HTTPS for the browser build: its own CA, a certificate that names the
// test hosts, the pages served at their own host, and the control routes reached over the same TLS.
import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import { readFileSync } from "node:fs";
import { request } from "node:https";
import { join } from "node:path";

const SERVER = join(import.meta.dirname, "..", "..", "..", "testing", "backend", "server.mjs");

export interface StandInOptions {
  pagesDir: string;
  pagesOrigin: string;
  /** DNS names the certificate carries (wildcards allowed). */
  names: string[];
  publishableKey: string;
  /** A fresh folder for the CA and the certificate. */
  tlsDir: string;
}

export interface LogEntry {
  method: string;
  route: string;
  status?: number;
  outcome: string;
  apikey: string;
  bearer: boolean;
  preflight?: string | null;
  action?: string;
  session_id?: string;
  session_ended?: boolean;
  grant_type?: string;
  [field: string]: unknown;
}

export interface StandIn {
  port: number;
  caPath: string;
  control(route: string, body?: unknown): Promise<unknown>;
  /** An action called as a signed-in client elsewhere would call it; gives the reply's body. */
  action(accessToken: string, action: string, payload: unknown): Promise<unknown>;
  log(route?: string): Promise<LogEntry[]>;
  /** The code an authenticator shows for the factor at the stand-in's now. */
  factorCode(factorId: string): Promise<string>;
  /** Waits until the log has an entry that `match` accepts; gives it. */
  logged(match: (entry: LogEntry) => boolean): Promise<LogEntry>;
  stop(): Promise<void>;
}

export async function startStandIn(options: StandInOptions): Promise<StandIn> {
  const args = [SERVER, "--tls-dir", options.tlsDir, "--port", "0", "--publishable-key", options.publishableKey,
    "--pages", options.pagesDir, "--pages-origin", options.pagesOrigin, ...options.names.flatMap((n) => ["--tls-name", n])];
  const child: ChildProcess = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "inherit"] });
  let output = "";
  child.stdout!.setEncoding("utf8");
  while (!output.includes("\n")) {
    const [chunk] = (await Promise.race([once(child.stdout!, "data"), once(child, "exit").then(() => {
      throw new Error("the stand-in exited before it listened");
    })])) as [string];
    output += chunk;
  }
  const { port } = JSON.parse(output) as { port: number };
  const caPath = join(options.tlsDir, "ca.pem");
  const ca = readFileSync(caPath);

  function call(method: string, path: string, body?: unknown, headers: Record<string, string> = {}): Promise<unknown> {
    return new Promise((resolve, reject) => {
      const req = request({ host: "127.0.0.1", port, method, path, ca, headers: { "content-type": "application/json", ...headers } }, (res) => {
        let text = "";
        res.setEncoding("utf8");
        res.on("data", (chunk: string) => (text += chunk));
        res.on("end", () => {
          if (res.statusCode !== 200) reject(new Error(`${path}: ${res.statusCode} ${text}`));
          else resolve(JSON.parse(text));
        });
      });
      req.on("error", reject);
      req.end(body === undefined ? undefined : JSON.stringify(body));
    });
  }

  async function log(route?: string): Promise<LogEntry[]> {
    const query = route ? `?route=${encodeURIComponent(route)}` : "";
    return ((await call("GET", `/__control/log${query}`)) as { entries: LogEntry[] }).entries;
  }

  return {
    port,
    caPath,
    control: (route, body) => call("POST", `/__control/${route}`, body ?? {}),
    action: (accessToken, action, payload) =>
      call("POST", "/functions/v1/api", { action, payload }, { apikey: options.publishableKey, authorization: `Bearer ${accessToken}` }),
    log,
    factorCode: async (factorId) =>
      ((await call("GET", `/__control/factors/code?factor_id=${encodeURIComponent(factorId)}`)) as { code: string }).code,
    async logged(match) {
      // The limit only ends a hang.
      for (const limit = Date.now() + 60_000; Date.now() < limit; ) {
        const found = (await log()).find(match);
        if (found) return found;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      throw new Error("the stand-in never logged the request");
    },
    async stop() {
      child.kill("SIGTERM");
      if (child.exitCode === null) await once(child, "exit");
    },
  };
}
