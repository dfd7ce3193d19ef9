import { readFileSync } from "node:fs";
import { defineConfig, type Plugin } from "vite";
import { pageDefines, pageSettings } from "./page-settings.ts";

// The foil effect ships the shader library; its licence travels with the pages.
function shaderLicence(): Plugin {
  return {
    name: "orvane-shader-licence",
    apply: "build",
    generateBundle() {
      const licence = new URL("node_modules/@paper-design/shaders/LICENSE", import.meta.url);
      this.emitFile({
        type: "asset",
        fileName: "paper-shaders-license.txt",
        source: readFileSync(licence),
      });
    },
  };
}

export default defineConfig({
  base: "/",
  plugins: [shaderLicence()],
  define: pageDefines(pageSettings()),
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The pages' connect-src has no 'self': the polyfill's fetch() of preloads would be refused.
    modulePreload: { polyfill: false },
    // The icon stays one file that the favicon, the brand mark and the native side share.
    assetsInlineLimit: 0,
    rolldownOptions: {
      input: {
        app: "index.html",
        "design-system": "design-system.html",
        "payment-return": "payment-return.html",
      },
    },
  },
});
