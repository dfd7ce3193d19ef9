// Serves the built pages the way the native shell does: exact paths, "/" for "/index.html", the
// content type by extension, and the content security policy on HTML pages.
import { readFileSync, existsSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, sep } from "node:path";
import { composeCsp, scriptHash } from "./csp";

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".txt": "text/plain",
};

export interface PageServer {
  origin: string;
  csp: string;
  close(): Promise<void>;
}

/** Serves `dist` with a policy that admits the named scripts of its "assets" folder. */
export async function servePages(dist: string, scripts: readonly string[]): Promise<PageServer> {
  const csp = composeCsp(scripts.map((name) => scriptHash(readFileSync(join(dist, "assets", name)))));
  const server: Server = createServer((request, response) => {
    const path = new URL(request.url ?? "/", "http://localhost").pathname;
    const wanted = path === "/" ? "/index.html" : path;
    const file = normalize(join(dist, wanted));
    const type = CONTENT_TYPES[extname(file)];
    if (!file.startsWith(dist + sep) || !type || !existsSync(file) || !statSync(file).isFile()) {
      response.writeHead(404, { "content-type": "text/plain" }).end("Not found");
      return;
    }
    const headers: Record<string, string> = { "content-type": type };
    if (type === "text/html") headers["content-security-policy"] = csp;
    response.writeHead(200, headers).end(readFileSync(file));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    csp,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
