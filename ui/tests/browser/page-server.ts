// Serves a built page folder the way the launcher does: every .html response carries the
// configured policy completed with script-src 'self' and the hash source of each script file.
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import { extname, join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";

// The launcher's configured policy, read from its built-in configuration so the page is tested
// under exactly the text the launcher serves.
const APP_CONFIG = fileURLToPath(new URL("../../../src/config/app_config.h", import.meta.url));

export function configuredPolicy(): string {
  const source = readFileSync(APP_CONFIG, "utf8");
  const m = /kContentSecurityPolicy\s*=\s*((?:\s*"(?:[^"\\]|\\.)*")+)\s*;/.exec(source);
  if (!m) throw new Error(`no kContentSecurityPolicy in ${APP_CONFIG}`);
  return [...m[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((x) => x[1]).join("");
}

const MIME: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

function walk(dir: string, out: string[] = []): string[] {
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) walk(p, out);
    else out.push(p);
  }
  return out;
}

export function scriptHashSources(distDir: string): string[] {
  return walk(distDir)
    .filter((p) => p.endsWith(".js"))
    .sort()
    .map((p) => `'sha256-${createHash("sha256").update(readFileSync(p)).digest("base64")}'`);
}

export function completedPolicy(distDir: string): string {
  return `${configuredPolicy()}; script-src 'self' ${scriptHashSources(distDir).join(" ")}`;
}

// Request path to table key, with the launcher's fallbacks ending at /index.html.
function resolveKey(files: Map<string, string>, requestPath: string): string {
  let path = requestPath.split("?")[0];
  if (path.endsWith("/")) path = path.slice(0, -1);
  path = decodeURIComponent(path);
  if (path === "") path = "index.html";
  if (path.startsWith("/")) path = path.slice(1);
  const key = `/${path}`;
  for (const candidate of [key, `${key}.html`, `${key}/index.html`, "/index.html"]) {
    if (files.has(candidate)) return candidate;
  }
  return "/index.html";
}

export function servePage(distDir: string): Promise<{ server: Server; origin: string; policy: string }> {
  const files = new Map<string, string>();
  for (const p of walk(distDir)) files.set(`/${relative(distDir, p).split(sep).join("/")}`, p);
  const policy = completedPolicy(distDir);
  const server = createServer((req, res) => {
    const key = resolveKey(files, req.url ?? "/");
    const headers: Record<string, string> = {
      "Content-Type": MIME[extname(key)] ?? "application/octet-stream",
    };
    if (key.endsWith(".html")) headers["Content-Security-Policy"] = policy;
    res.writeHead(200, headers);
    res.end(readFileSync(files.get(key)!));
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      const addr = server.address();
      const port = typeof addr === "object" && addr ? addr.port : 0;
      resolve({ server, origin: `http://127.0.0.1:${port}`, policy });
    });
  });
}
