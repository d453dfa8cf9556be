import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";

// The launcher embeds the built page from the repository's top-level dist/.
const outDir = fileURLToPath(new URL("../dist", import.meta.url));

export default defineConfig({
  plugins: [react(), tailwindcss()],
  // Development builds are loaded from this port by the launcher.
  server: { port: 1420, strictPort: true },
  build: {
    outDir,
    emptyOutDir: true,
    // The page is served under a policy without inline scripts: keep every asset a file
    // and skip the module-preload helper (one module, nothing to preload).
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
});
