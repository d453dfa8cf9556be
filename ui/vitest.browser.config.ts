import { defineConfig } from "vitest/config";

// The page, built into a temporary folder and served with the launcher's policy header,
// driven in Debian's Chromium through playwright-core.
export default defineConfig({
  test: {
    environment: "node",
    include: ["tests/browser/**/*.test.ts"],
    globalSetup: ["tests/browser/global-setup.ts"],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
