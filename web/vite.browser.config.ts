// The browser build: the pages' own configuration with the backend built in, the browser flag set,
// and the web host's header set emitted beside the pages (browser-build.ts). Settings that fail
// the configuration check stop the build here.
//
//   ORVANE_HOSTED_DOMAIN=… ORVANE_BACKEND_URL=https://<ref>.<domain> ORVANE_PUBLISHABLE_KEY=… npm run build:browser
import { defineConfig, type Plugin } from "vite";
import { browserHeaders, browserSettings, HEADERS_FILE, headersFileText } from "./browser-build.ts";
import { pageDefines, pageSettings } from "./page-settings.ts";
import config from "./vite.config.ts";

function headerSet(backendOrigin: string): Plugin {
  return {
    name: "orvane-browser-headers",
    apply: "build",
    generateBundle() {
      this.emitFile({ type: "asset", fileName: HEADERS_FILE, source: headersFileText(browserHeaders(backendOrigin)) });
    },
  };
}

const settings = pageSettings();
const browser = browserSettings(process.env, settings.hostedDomain);

export default defineConfig({
  ...config,
  plugins: [...(config.plugins ?? []), headerSet(browser.backend.url)],
  define: pageDefines({
    ...settings,
    hostedDomain: browser.hostedDomain,
    browser: { backendUrl: browser.backend.url, backendKey: browser.backend.key },
  }),
  build: { ...config.build, outDir: process.env.ORVANE_BROWSER_OUT_DIR || "dist-browser" },
});
