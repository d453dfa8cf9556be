// Runs the browser suite when Debian's Chromium is present; says so and succeeds otherwise.
import { existsSync } from "node:fs";
import { spawnSync } from "node:child_process";

const chromium = process.env.MORVANE_CHROMIUM || "/usr/bin/chromium";
if (!existsSync(chromium)) {
  console.log(`browser tests skipped: ${chromium} not found`);
  process.exit(0);
}
const result = spawnSync("npx", ["vitest", "run", "--config", "vitest.browser.config.ts"], {
  stdio: "inherit",
});
process.exit(result.status ?? 1);
