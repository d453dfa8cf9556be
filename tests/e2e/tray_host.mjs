// The desktop panel of the end-to-end tests: tests/shell/probes/tray_host, which owns the
// StatusNotifierWatcher name on the test desktop's session bus and clicks the launcher's
// tray icon over D-Bus as a panel does for the user.

import { spawn } from "node:child_process";

import { track, trayHostBinary } from "./harness.mjs";

export class TrayHost {
  static async start(desktop) {
    const host = new TrayHost();
    host.lines = [];
    host.waiters = [];
    host.child = track(spawn(trayHostBinary, [], { env: desktop.env(), stdio: ["pipe", "pipe", "inherit"] }));
    let pending = "";
    host.child.stdout.on("data", (chunk) => {
      pending += chunk;
      for (let end = pending.indexOf("\n"); end >= 0; end = pending.indexOf("\n")) {
        host.lines.push(pending.slice(0, end));
        pending = pending.slice(end + 1);
      }
      host.wake();
    });
    await host.nextLine((line) => line === "ready" || line.startsWith("error"), "ready");
    return host;
  }

  wake() {
    for (const waiter of this.waiters.splice(0)) waiter();
  }

  // Takes the first line that `match` accepts, waiting for it.
  async nextLine(match, what, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const index = this.lines.findIndex(match);
      if (index >= 0) {
        const [line] = this.lines.splice(index, 1);
        if (line.startsWith("error") && what === "ready") throw new Error(line);
        return line;
      }
      if (Date.now() > deadline) throw new Error(`tray host: no ${what}`);
      await new Promise((resolve) => {
        this.waiters.push(resolve);
        setTimeout(resolve, 100);
      });
    }
  }

  // Waits until a (new) tray icon has registered with the panel.
  // A sanitizer build on a busy machine may take most of a minute to show its icon.
  registered() {
    return this.nextLine((line) => line === "registered", "registration", 60000);
  }

  async command(text) {
    this.child.stdin.write(text + "\n");
    return this.nextLine((line) => line !== "registered", `answer to ${text}`);
  }

  async labels() {
    const answer = await this.command("labels");
    if (!answer.startsWith("labels ")) throw new Error(answer);
    return answer.slice("labels ".length).split("|");
  }

  // The page may replace the menu (set_ui_prefs after a load) between the host's look-up of
  // the label and its click; a panel then shows the new menu, so look the label up again.
  async click(label) {
    for (let attempt = 0; ; ++attempt) {
      const answer = await this.command(`click ${label}`);
      if (answer === "ok") return;
      if (attempt >= 10 || !answer.includes("does not refer to a menu item")) throw new Error(answer);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  async activate() {
    const answer = await this.command("activate");
    if (answer !== "ok") throw new Error(answer);
  }

  stop() {
    this.child.stdin.end();
    this.child.kill();
  }
}
