// Builds the page once into a temporary folder (never the repository's dist/, which the
// launcher's build may be reading) and serves it for every browser test file.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { TestProject } from "vitest/node";
import { servePage } from "./page-server";

export default async function setup(project: TestProject) {
  const outDir = mkdtempSync(join(tmpdir(), "morvane-page-"));
  execFileSync("npx", ["vite", "build", "--logLevel", "error", "--outDir", outDir, "--emptyOutDir"], {
    stdio: "inherit",
    // The test runner sets NODE_ENV=test, which would give React's development build.
    env: { ...process.env, NODE_ENV: "production" },
  });
  const { server, origin, policy } = await servePage(outDir);
  project.provide("pageOrigin", origin);
  project.provide("pageDir", outDir);
  project.provide("pagePolicy", policy);
  return async () => {
    await new Promise((r) => server.close(r));
    rmSync(outDir, { recursive: true, force: true });
  };
}

declare module "vitest" {
  export interface ProvidedContext {
    pageOrigin: string;
    pageDir: string;
    pagePolicy: string;
  }
}
