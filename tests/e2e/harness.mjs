// Starts the launcher the way a user's desktop would, but private to one test: an Xvfb
// display that picks its own number, a session bus, fresh home and runtime directories,
// and WebKitWebDriver, which starts the launcher binary and drives its real main window.
// The WebDriver client is plain fetch against the W3C protocol.

import { spawn, spawnSync } from "node:child_process";
import { mkdtemp, mkdir, rm, chmod, readFile, writeFile } from "node:fs/promises";
import { existsSync, readFileSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

const binaryDir = process.env.MORVANE_BINARY_DIR ?? path.resolve(import.meta.dirname, "../../build");
export const launcherBinary = path.join(binaryDir, "morvane-desktop");
export const e2eLauncherBinary = path.join(binaryDir, "morvane-desktop-e2e");
// The launcher as a development build makes it: its page comes from ui/'s development server.
export const devPageLauncherBinary = path.join(binaryDir, "morvane-desktop-devpage");
export const trayHostBinary = path.join(binaryDir, "tray_host");
// The mvctl stand-in beside the launcher.
export const mvctlBinary = path.join(binaryDir, "mvctl");
const webdriverBinary = process.env.WEBKIT_WEBDRIVER ?? "WebKitWebDriver";
// The launcher's version, where the build takes it from.
export const appVersion = JSON.parse(
  readFileSync(path.resolve(import.meta.dirname, "../../ui/package.json"), "utf8")).version;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A sanitizer build (scripts/test --sanitize) sets these for the tests (GTK's settings
// among them, through XDG_CONFIG_DIRS); the launcher and everything it starts get them too.
const sanitizerVariables = ["ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS",
  "ASAN_SYMBOLIZER_PATH", "TSAN_SYMBOLIZER_PATH", "G_SLICE", "G_DEBUG", "XDG_CONFIG_DIRS"];
const sanitizerEnv = Object.fromEntries(sanitizerVariables.filter((name) => process.env[name])
  .map((name) => [name, process.env[name]]));

// What a sanitizer reported in a program's standard error, from its first line on; "" if none.
export function sanitizerReport(stderr) {
  const start = stderr.search(/^==\d+==ERROR: \w+Sanitizer|^WARNING: ThreadSanitizer|: runtime error: /m);
  return start < 0 ? "" : stderr.slice(stderr.lastIndexOf("\n", start) + 1);
}

// A report fails the test file once it ends (its clean-up still runs): printed, and the
// process's exit status set.
function failOnSanitizerReport(what, stderr) {
  const report = sanitizerReport(stderr);
  if (!report) return;
  console.error(`${what}: a sanitizer reported an error\n${report}`);
  process.exitCode = 1;
}

// Reads the first line a child writes to one of its pipes.
function firstLine(stream, what, timeoutMs = 20000) {
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => reject(new Error(`${what} did not start`)), timeoutMs);
    stream.on("data", (chunk) => {
      text += chunk;
      const end = text.indexOf("\n");
      if (end >= 0) {
        clearTimeout(timer);
        stream.removeAllListeners("data");
        resolve(text.slice(0, end).trim());
      }
    });
  });
}

// Polls `probe` until it gives a truthy value, which it returns.
export async function until(what, probe, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

// The promise's value, or an error when it takes longer than `timeoutMs` (after `onTimeout`).
export function within(promise, timeoutMs, what, onTimeout = () => {}) {
  let timer;
  const timeout = new Promise((resolve, reject) => {
    timer = setTimeout(() => {
      onTimeout();
      reject(new Error(`timed out waiting for ${what}`));
    }, timeoutMs);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Whether the server at the loopback port answers its health probe.
export async function healthy(port) {
  try {
    const response = await fetch(`http://127.0.0.1:${port}/healthz`, { signal: AbortSignal.timeout(2000) });
    return response.status === 200;
  } catch {
    return false;
  }
}

// The argument vectors of the stand-in's calls logged in `file`, in order.
export async function loggedCalls(file) {
  const text = await readFile(file, "utf8").catch(() => "");
  return text.split("\n").filter(Boolean).map((line) => JSON.parse(line).argv);
}

// Whether something accepts connections at host:port.
export function accepts(host, port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host, port });
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function kill(child, signal = "SIGTERM") {
  if (child && child.exitCode === null && child.signalCode === null) {
    try {
      process.kill(-child.pid, signal);
    } catch {
      child.kill(signal);
    }
  }
}

// Children still running when the test process ends (a failed test) go with it.
const started = new Set();
process.on("exit", () => {
  for (const child of started) kill(child, "SIGKILL");
});

export function track(child) {
  started.add(child);
  child.on("exit", () => started.delete(child));
  return child;
}

// The launcher's port range near 5300 is shared with the core's port tests: a test that
// installs through the stand-in holds their lock until it ends (releaseFixedPorts). The
// holder reads our pipe, so the lock goes with this process even when it is killed.
// Another fixed port gets a lock of its own `name`.
export function holdFixedPorts(name = "fixed-ports") {
  const lockFile = path.join(os.tmpdir(), `morvane-tests-${name}.lock`);
  const holder = track(spawn("flock", [lockFile, "-c", "echo held; exec cat >/dev/null"],
    { stdio: ["pipe", "pipe", "ignore"], detached: true }));
  return new Promise((resolve, reject) => {
    holder.stdout.once("data", () => resolve(holder));
    holder.once("error", reject);
  });
}

export function releaseFixedPorts(holder) {
  if (holder) kill(holder, "SIGKILL");
}

// One desktop: display, session bus and directories. Several launches may share it.
export class Desktop {
  static async start() {
    const desktop = new Desktop();
    desktop.root = await mkdtemp(path.join(os.tmpdir(), "morvane-e2e-"));
    const dirs = { home: "home", runtime: "runtime", config: "config", data: "data", cache: "cache", product: "product" };
    for (const [key, name] of Object.entries(dirs)) {
      desktop[key] = path.join(desktop.root, name);
      await mkdir(desktop[key], { recursive: true });
    }
    await chmod(desktop.runtime, 0o700);
    await desktop.installBrowser();

    desktop.xvfb = track(spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
      { stdio: ["ignore", "ignore", "ignore", "pipe"], detached: true }));
    desktop.display = ":" + (await firstLine(desktop.xvfb.stdio[3], "Xvfb"));

    desktop.dbus = track(spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"],
      { stdio: ["ignore", "pipe", "ignore"], detached: true }));
    desktop.busAddress = await firstLine(desktop.dbus.stdout, "dbus-daemon");
    return desktop;
  }

  // The desktop's default browser and mail program: tests/e2e/browser_double.mjs, which
  // records every address it is given (see browserVisits) and signs in on the stand-in's
  // account page. No real browser ever starts.
  async installBrowser() {
    this.browserRecord = path.join(this.root, "browser.jsonl");
    const quote = (text) => `'${text.replaceAll("'", "'\\''")}'`;
    const program = path.join(this.root, "browser");
    const script = path.join(import.meta.dirname, "browser_double.mjs");
    await writeFile(program, `#!/bin/sh\nexec ${quote(process.execPath)} ${quote(script)} ${quote(this.browserRecord)} "$@"\n`);
    await chmod(program, 0o755);
    await mkdir(path.join(this.data, "applications"), { recursive: true });
    await writeFile(path.join(this.data, "applications", "morvane-e2e-browser.desktop"),
      `[Desktop Entry]\nType=Application\nName=Browser double\nExec="${program}" %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n");
    await writeFile(path.join(this.config, "mimeapps.list"), "[Default Applications]\n" +
      ["http", "https", "mailto"].map((s) => `x-scheme-handler/${s}=morvane-e2e-browser.desktop\n`).join(""));
  }

  // The desktop instance's directory in the product home, where mvctl installs it.
  get instanceDir() {
    return path.join(this.product, "instances", "desktop");
  }

  // The addresses the desktop's browser was asked to open, in order.
  async browserVisits() {
    const text = await readFile(this.browserRecord, "utf8").catch(() => "");
    return text.split("\n").filter(Boolean).map((line) => JSON.parse(line));
  }

  env(extra = {}) {
    return {
      PATH: process.env.PATH,
      HOME: this.home,
      XDG_RUNTIME_DIR: this.runtime,
      XDG_CONFIG_HOME: this.config,
      XDG_DATA_HOME: this.data,
      XDG_CACHE_HOME: this.cache,
      MORVANE_HOME: this.product,
      MORVANE_TELEMETRY: "off",
      DISPLAY: this.display,
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      ...sanitizerEnv,
      GDK_BACKEND: "x11",
      NO_AT_BRIDGE: "1",
      WEBKIT_DISABLE_DMABUF_RENDERER: "1",
      LANG: "C.UTF-8",
      ...extra,
    };
  }

  // Starts the binary directly (not through WebDriver), with `env` added to the desktop's.
  // `exited` resolves with its exit status and what it wrote on standard error; a
  // sanitizer's report there fails the test file.
  startDirect(binary, env = {}) {
    const child = track(spawn(binary, [], { env: this.env(env), stdio: ["ignore", "ignore", "pipe"] }));
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const closed = new Promise((resolve) => child.stderr.once("close", resolve));
    const exited = new Promise((resolve) => {
      child.on("exit", async (code, signal) => {
        // The last of standard error may arrive after the exit.
        await Promise.race([closed, sleep(2000)]);
        failOnSanitizerReport(binary, stderr);
        resolve({ code, signal, stderr });
      });
    });
    return { child, exited };
  }

  // Starts the binary directly; resolves with its exit status once it has ended.
  runDirect(binary, timeoutMs = 20000) {
    const { child, exited } = this.startDirect(binary);
    return within(exited, timeoutMs, `${binary} to end`, () => child.kill("SIGKILL"));
  }

  // Installs the desktop instance with the stand-in on free ports (no launcher involved);
  // resolves with the server's port. Its server is not started.
  async installServer() {
    const port = await freePort();
    const debugPort = await freePort();
    const installed = spawnSync(mvctlBinary, ["install", "--dir", this.instanceDir, "--port", String(port),
      "--plugin-debug-port", String(debugPort), "--output", "json"],
    { env: this.env({ MVCTL_STANDIN_STEP_MS: "0" }), timeout: 20000, encoding: "utf8" });
    if (installed.status !== 0) throw new Error(`mvctl install: ${installed.stdout} ${installed.stderr}`);
    return port;
  }

  // Starts the stand-in's server of the installed desktop instance and waits until it answers.
  async startInstalledServer(port) {
    spawnSync(mvctlBinary, ["start", "--dir", this.instanceDir, "--output", "json"],
      { env: this.env(), timeout: 20000 });
    await until("the installed server", () => healthy(port));
  }

  // Stops the stand-in's server of the desktop instance, should a test have left it running.
  stopInstalledServer() {
    spawnSync(mvctlBinary, ["stop", "--dir", this.instanceDir, "--output", "json"],
      { env: this.env(), timeout: 20000 });
  }

  async stop() {
    // A test that ended early may have left the instance's server running.
    if (existsSync(path.join(this.instanceDir, "deployment.yaml"))) {
      this.stopInstalledServer();
    }
    kill(this.dbus);
    kill(this.xvfb);
    await rm(this.root, { recursive: true, force: true });
  }
}

// A WebDriver session on a launcher started by WebKitWebDriver.
export class Session {
  // env: variables added to the desktop's for the launcher (and the mvctl it runs).
  static async start(desktop, { binary = launcherBinary, env = {} } = {}) {
    const session = new Session();
    session.desktop = desktop;
    for (let attempt = 0; ; ++attempt) {
      const port = await freePort();
      session.driver = track(spawn(webdriverBinary, [`--port=${port}`],
        { env: desktop.env(env), stdio: ["ignore", "ignore", "pipe"], detached: true }));
      // The launcher writes to the driver's standard error: kept for sanitizer reports.
      session.stderr = "";
      session.driver.stderr.setEncoding("utf8");
      session.driver.stderr.on("data", (chunk) => (session.stderr += chunk));
      session.base = `http://127.0.0.1:${port}`;
      const created = await session.createSession(binary);
      if (created) break;
      kill(session.driver, "SIGKILL");
      if (attempt >= 3) throw new Error("WebKitWebDriver did not accept a session");
    }
    await session.waitFor("document.readyState === 'complete' && !!window.__MORVANE_IPC__");
    return session;
  }

  async createSession(binary) {
    const body = {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } } },
    };
    const deadline = Date.now() + 15000;
    while (Date.now() < deadline) {
      try {
        const reply = await this.request("POST", "/session", body, false);
        this.id = reply.sessionId;
        return true;
      } catch (error) {
        if (error.cause?.code !== "ECONNREFUSED") throw error;
        await sleep(100);
      }
    }
    return false;
  }

  async request(method, route, body, inSession = true) {
    const url = this.base + (inSession ? `/session/${this.id}` : "") + route;
    // A WebDriver command that never answers fails the test instead of holding it.
    const response = await fetch(url, {
      signal: AbortSignal.timeout(60000),
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) {
      const error = new Error(`${method} ${route}: ${reply.value?.error}: ${reply.value?.message}`);
      error.webdriver = reply.value;
      throw error;
    }
    return reply.value;
  }

  execute(script, ...args) {
    return this.request("POST", "/execute/sync", { script, args });
  }

  // `script` is a function body that gets `done` as its last argument.
  executeAsync(script, ...args) {
    return this.request("POST", "/execute/async", {
      script: `const done = arguments[arguments.length - 1];\n${script}`,
      args,
    });
  }

  // Calls the page bridge; resolves with {ok} or {error}.
  invoke(cmd, args) {
    return this.executeAsync(
      `window.__MORVANE_IPC__.invoke(arguments[0], arguments[1] === null ? undefined : arguments[1]).then(
         (ok) => done({ ok: ok === undefined ? null : ok }), (error) => done({ error }));`,
      cmd, args === undefined ? null : args);
  }

  waitFor(expression, timeoutMs = 20000) {
    return until(expression, () => this.execute(`return (${expression});`).catch(() => false),
      timeoutMs);
  }

  // The first element the XPath finds, once there is one; a WebDriver element reference.
  element(xpath, timeoutMs = 20000) {
    return until(`an element at ${xpath}`, () =>
      this.request("POST", "/element", { using: "xpath", value: xpath }).catch((error) => {
        if (error.webdriver?.error === "no such element") return null;
        throw error;
      }), timeoutMs);
  }

  // Clicks the element as a user's pointer does (WebDriver scrolls it into view first).
  async click(xpath) {
    const element = await this.element(xpath);
    await this.request("POST", `/element/${Object.values(element)[0]}/click`, {});
  }

  // Saves what the window shows as a PNG file. WebKit takes the picture after the next paint,
  // and with the DMA-BUF renderer off a page at rest never paints again: until the picture
  // comes, an invisible spot of the page is repainted, then taken away.
  async screenshot(file) {
    let taken = false;
    const picture = this.request("GET", "/screenshot").finally(() => (taken = true));
    while (!taken) {
      await this.execute(`
        let spot = document.getElementById("e2e-repaint");
        if (!spot) {
          spot = document.createElement("div");
          spot.id = "e2e-repaint";
          spot.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none";
          document.body.append(spot);
        }
        spot.style.opacity = spot.style.opacity === "0.01" ? "0.02" : "0.01";`);
      await Promise.race([picture.catch(() => {}), sleep(100)]);
    }
    await this.execute(`document.getElementById("e2e-repaint")?.remove();`);
    await mkdir(path.dirname(file), { recursive: true });
    await writeFile(file, Buffer.from(await picture, "base64"));
  }

  windowRect() {
    return this.request("GET", "/window/rect");
  }

  // Ends the session; the launcher goes with the driver's process group. A sanitizer's
  // report in the launcher's standard error fails the test file.
  async stop() {
    try {
      await Promise.race([this.request("DELETE", ""), sleep(5000)]);
    } catch {
      // The launcher may have ended already.
    }
    const closed = new Promise((resolve) => this.driver.stderr.once("close", resolve));
    kill(this.driver, "SIGKILL");
    await Promise.race([closed, sleep(5000)]);
    failOnSanitizerReport("the launcher", this.stderr);
  }
}
