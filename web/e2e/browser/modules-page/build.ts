// Builds the modules page with the pages' own configuration into `outDir`, where the stand-in's
// pages host serves it beside the browser build.
import { fileURLToPath } from "node:url";
import { build } from "vite";
import config from "../../../vite.config.ts";

export const MODULES_PAGE_PATH = "/modules-page/index.html";

export async function buildModulesPage(outDir: string): Promise<void> {
  await build({
    ...config,
    configFile: false,
    root: fileURLToPath(new URL(".", import.meta.url)),
    base: "/modules-page/",
    logLevel: "warn",
    build: { ...config.build, outDir, emptyOutDir: true, rolldownOptions: { input: { modules: fileURLToPath(new URL("index.html", import.meta.url)) } } },
  });
}
