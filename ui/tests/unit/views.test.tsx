import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import ControlPanel from "../../src/ControlPanel";
import { InstallChecklist, stepState } from "../../src/components/InstallChecklist";
import { setLanguage } from "../../src/i18n/prefs";
import { MigrationDialog } from "../../src/migration/MigrationDialog";
import { SettingsView } from "../../src/settings/SettingsView";
import { FakeBridge, flush, freshPage, Rejection, removeBridge, snapshot, status } from "./fake-bridge";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = freshPage();
});
afterEach(() => removeBridge());

describe("main view", () => {
  it("marks the failed step and the steps around it", () => {
    expect([0, 1, 2, 3, 4, 5].map((i) => stepState(i, 2, 2))).toEqual(["done", "done", "failed", "todo", "todo", "todo"]);
    expect([0, 1, 2, 3, 4, 5].map((i) => stepState(i, 6, null))).toEqual(Array(6).fill("done"));
  });

  it("joins the fetched text and the package counter on step four", () => {
    render(
      <InstallChecklist
        doneSteps={3}
        failedStep={null}
        live="Downloading numpy"
        serverLine=""
        fetched="2.4 MB fetched · 1.0 MB/s"
        downloads={{ started: 7, done: 3 }}
      />,
    );
    expect(screen.getByText("2.4 MB fetched · 1.0 MB/s · 3 / 7 packages downloaded")).toBeInTheDocument();
  });

  it.each([
    ["stopped", true],
    ["not_installed", true],
    ["running", false],
  ])("the error card in %s offers Retry: %s", async (phase, retry) => {
    bridge.replies.status = status(phase, { last_error: "port 5300 is in use" });
    bridge.replies.list_instances = [];
    render(<ControlPanel />);
    await flush();
    const card = screen.getByTestId("error-card");
    expect(within(card).getByText("port 5300 is in use")).toBeInTheDocument();
    expect(within(card).queryByRole("button", { name: "Retry" }) !== null).toBe(retry);
    if (retry) {
      await act(async () => within(card).getByRole("button", { name: "Retry" }).click());
      expect(bridge.callsOf(phase === "stopped" ? "start" : "install")).toEqual([{}]);
    }
  });

  it.each([["error card"], ["footer"]])(
    "stops offering the Logs folder in the error card once opening it from the %s failed",
    async (where) => {
      bridge.replies.status = status("running", { last_error: "mvctl start failed" });
      bridge.replies.open_folder = new Rejection("cannot open /x/logs: No such file or directory");
      render(<ControlPanel />);
      await flush();
      const card = () => screen.getByTestId("error-card");
      const logs = () => within(card()).queryByRole("button", { name: "Logs folder" });
      const from = where === "footer" ? screen.getByRole("contentinfo") : card();
      await act(async () => within(from).getByRole("button", { name: "Logs folder" }).click());
      await flush();
      expect(bridge.callsOf("open_folder")).toEqual([{ kind: "logs" }]);
      expect(within(card()).getByText("cannot open /x/logs: No such file or directory")).toBeInTheDocument();
      expect(logs()).toBeNull();
      // Another action clears that failure: the status's error and its remedy are back.
      bridge.replies.open_folder = null;
      await act(async () => screen.getByRole("button", { name: "Data folder" }).click());
      await flush();
      expect(within(card()).getByText("mvctl start failed")).toBeInTheDocument();
      expect(logs()).not.toBeNull();
    },
  );

  it("hides the error card while busy and shows the configuring card", async () => {
    bridge.replies.status = status("configuring", { last_error: "boom" });
    render(<ControlPanel />);
    await flush();
    expect(screen.queryByTestId("error-card")).toBeNull();
    const button = screen.getByRole("button", { name: "Applying settings" });
    expect(button).toBeDisabled();
  });

  it.each([
    [[{ dir: "/a" }], "Found 1 other Morvane instance deployed with mvctl on this computer"],
    [[{ dir: "/a" }, { dir: "/b" }], "Found 2 other Morvane instances deployed with mvctl on this computer"],
    [[{ dir: "/a", migrated_to: "/d" }], null],
  ])("counts unmigrated instances %j", async (list, text) => {
    bridge.replies.status = status("not_installed");
    bridge.replies.list_instances = list;
    render(<ControlPanel />);
    await flush();
    if (text) expect(screen.getByText(text)).toBeInTheDocument();
    else expect(screen.queryByTestId("migration-panel")).toBeNull();
  });

  it("shows the copy confirmation only after a successful write", async () => {
    bridge.replies.status = status("running");
    const writeText = vi.fn().mockRejectedValue(new Error("denied"));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    document.execCommand = vi.fn(() => false);
    render(<ControlPanel />);
    await flush();
    await act(async () => screen.getByRole("button", { name: "Copy" }).click());
    expect(screen.queryByText("Copied")).toBeNull();
    writeText.mockResolvedValue(undefined);
    await act(async () => screen.getByRole("button", { name: "Copy" }).click());
    expect(screen.getByText("Copied")).toBeInTheDocument();
  });
});

describe("migration dialog", () => {
  it("preselects the first entry when all are migrated and marks every row", async () => {
    bridge.replies.list_instances = [
      { dir: "/a", name: "a", migrated_to: "/d" },
      { dir: "/b", name: "b", migrated_to: "/d", port: 0, status: "broken" },
    ];
    render(<MigrationDialog installed={false} source="panel" onStart={() => {}} onClose={() => {}} />);
    await flush();
    const rows = screen.getAllByTestId("instance-row");
    expect(rows[0]).toHaveAttribute("aria-pressed", "true");
    expect(screen.getAllByText("Already migrated")).toHaveLength(2);
    expect(within(rows[1]).getByText("broken")).toBeInTheDocument();
    expect(within(rows[1]).queryByText(/Port/)).toBeNull();
  });

  it("asks no plan when not installed and hands over a null driver", async () => {
    bridge.replies.list_instances = [{ dir: "/a", name: "a" }];
    const onStart = vi.fn();
    const onClose = vi.fn();
    render(<MigrationDialog installed={false} source="panel" onStart={onStart} onClose={onClose} />);
    await flush();
    await act(async () => screen.getByRole("button", { name: "Start migration" }).click());
    expect(bridge.callsOf("migrate_plan")).toEqual([]);
    expect(onStart).toHaveBeenCalledWith({ from: "/a", driver: null, source: "panel" });
    expect(onClose).toHaveBeenCalled();
  });

  it("drops a plan that arrives after the selection moved, and clears a shown error", async () => {
    bridge.replies.list_instances = [
      { dir: "/a", name: "a" },
      { dir: "/b", name: "b" },
    ];
    bridge.hold("migrate_plan");
    render(<MigrationDialog installed source="settings" onStart={() => {}} onClose={() => {}} />);
    await flush();
    const start = screen.getByRole("button", { name: "Start migration" });
    expect(start).toBeDisabled();
    await bridge.settle("migrate_plan", new Rejection("mvctl: cannot read /a"));
    expect(screen.getByText("mvctl: cannot read /a")).toBeInTheDocument();
    await act(async () => screen.getAllByTestId("instance-row")[1].click());
    expect(screen.queryByText("mvctl: cannot read /a")).toBeNull();
    await act(async () => screen.getAllByTestId("instance-row")[0].click());
    // The reply for /b arrives while /a is selected again: it is dropped.
    await bridge.settle("migrate_plan", { source: { driver: "native" }, copied: { files: 1234, bytes: 0 } });
    expect(screen.queryByText("Native deployment")).toBeNull();
    await bridge.settle("migrate_plan", { source: { driver: "docker-compose" }, copied: { files: 1234, bytes: 0 } });
    expect(screen.getByText("Docker deployment")).toBeInTheDocument();
    expect(screen.getByText("Copies 1234 files, about 1 KB")).toBeInTheDocument();
    expect(start).toBeEnabled();
  });
});

describe("accessible names", () => {
  const nameless = () =>
    ["button", "switch", "radio", "combobox", "textbox"].flatMap((role) => screen.queryAllByRole(role, { name: "" }));

  it("every control of the running card, the settings and the migration dialog has a name", async () => {
    bridge.replies.status = status("running");
    bridge.replies.get_settings = snapshot({}, { env: [{ name: "LOG_LEVEL", value: "debug" }] });
    bridge.replies.get_telemetry = true;
    bridge.replies.list_instances = [{ dir: "/a", name: "a" }];
    render(<ControlPanel />);
    await flush();
    expect(nameless()).toEqual([]);
    await act(async () => screen.getByRole("button", { name: "Settings" }).click());
    await flush();
    expect(screen.getByTestId("env-delete")).toHaveAccessibleName("Cancel");
    expect(nameless()).toEqual([]);
    await act(async () => screen.getByRole("button", { name: "Migrate to Desktop" }).click());
    await flush();
    expect(nameless()).toEqual([]);
  });
});

describe("settings view", () => {
  // Installed but never started: no config file and no deployment facts yet.
  const unstarted = snapshot({}, { config_exists: false, port: null, endpoint: null, version: null });

  it("without a config file disables the server fields but not the proxy switch or the env rows", async () => {
    bridge.replies.get_settings = unstarted;
    render(<SettingsView status={status("stopped")} onBack={() => {}} onMigrate={() => {}} />);
    await flush();
    expect(screen.getByLabelText("HTTP proxy")).toBeDisabled();
    expect(screen.getByLabelText("Tool call timeout (seconds)")).toBeDisabled();
    expect(screen.getByRole("switch", { name: "Pass the system proxy to Morvane" })).toBeEnabled();
    expect(screen.getByRole("button", { name: "Add variable" })).toBeEnabled();
    expect(screen.getByText("kest.backend: local")).toBeInTheDocument();
    expect(screen.getByText("No system proxy detected")).toBeInTheDocument();
  });

  it("locks save, check, upgrade and migrate while upgrading", async () => {
    bridge.replies.get_settings = { ...unstarted, config_exists: true };
    render(<SettingsView status={status("upgrading")} onBack={() => {}} onMigrate={() => {}} />);
    await flush();
    expect(screen.getByRole("button", { name: "Check for updates" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Migrate to Desktop" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Save" })).toBeDisabled();
  });

  it("checks for updates, shows a failed check, and sends one upgrade until the phase moves", async () => {
    bridge.replies.get_settings = { ...unstarted, config_exists: true, version: "4.0.1" };
    bridge.replies.check_update = new Rejection("mvctl: network unreachable");
    const view = (phase: string) => <SettingsView status={status(phase)} onBack={() => {}} onMigrate={() => {}} />;
    const { rerender } = render(view("running"));
    await flush();
    await act(async () => screen.getByRole("button", { name: "Check for updates" }).click());
    await flush();
    expect(screen.getByText("mvctl: network unreachable")).toBeInTheDocument();
    expect(screen.queryByTestId("update-line")).toBeNull();

    bridge.replies.check_update = { current: "4.0.1", latest: "4.0.1", available: false };
    await act(async () => screen.getByRole("button", { name: "Check for updates" }).click());
    await flush();
    expect(screen.queryByText("mvctl: network unreachable")).toBeNull();
    expect(screen.getByTestId("update-line")).toHaveTextContent(/^Up to date$/);

    bridge.replies.check_update = { current: "4.0.1", latest: "4.0.2", available: true };
    await act(async () => screen.getByRole("button", { name: "Check for updates" }).click());
    await flush();
    expect(screen.getByTestId("update-line")).toHaveTextContent(
      "4.0.2 is available · Upgrading stops Morvane, backs up its data and starts it again.",
    );
    const upgrade = screen.getByRole("button", { name: "Upgrade 4.0.2" });
    bridge.hold("upgrade");
    await act(async () => {
      upgrade.click();
      upgrade.click();
    });
    expect(bridge.callsOf("upgrade")).toEqual([{}]);
    await bridge.settle("upgrade", null);
    await act(async () => upgrade.click());
    expect(bridge.callsOf("upgrade")).toHaveLength(1);
    expect(upgrade).toBeDisabled();
    rerender(view("upgrading"));
    expect(upgrade).toBeDisabled();
    rerender(view("running"));
    expect(upgrade).toBeEnabled();
  });

  it("reads the snapshot again when an operation finishes, keeping the user's edits", async () => {
    bridge.replies.get_settings = { ...unstarted, config_exists: true, version: "4.0.1" };
    bridge.replies.check_update = { current: "4.0.1", latest: "4.0.2", available: true };
    render(<SettingsView status={status("running")} onBack={() => {}} onMigrate={() => {}} />);
    await flush();
    await act(async () => screen.getByRole("button", { name: "Check for updates" }).click());
    await flush();
    expect(screen.getByRole("button", { name: "Upgrade 4.0.2" })).toBeInTheDocument();

    bridge.replies.get_settings = { ...unstarted, config_exists: true, version: "4.0.2", port: 5301 };
    bridge.emit("op-finished", { op: "upgrade", ok: true, error: null });
    await flush();
    expect(screen.getByText("4.0.2")).toBeInTheDocument();
    expect(screen.getByText("5301")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /^Upgrade/ })).toBeNull();
    expect(screen.getByRole("button", { name: "Check for updates" })).toBeEnabled();

    // With edits of the user's own, the new snapshot comes in but the form stays as edited.
    await act(async () => screen.getByRole("switch", { name: "GitHub mirrors" }).click());
    bridge.replies.get_settings = { ...unstarted, config_exists: true, version: "4.0.2", port: 5302 };
    bridge.emit("op-finished", { op: "restart", ok: true, error: null });
    await flush();
    expect(screen.getByText("5302")).toBeInTheDocument();
    expect(screen.getByRole("switch", { name: "GitHub mirrors" })).toHaveAttribute("aria-checked", "false");
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
  });

  it("turns the usage-data switch back when set_telemetry fails", async () => {
    bridge.replies.get_settings = unstarted;
    bridge.replies.get_telemetry = true;
    bridge.replies.set_telemetry = new Rejection("disk full");
    render(<SettingsView status={status("stopped")} onBack={() => {}} onMigrate={() => {}} />);
    await flush();
    const sw = screen.getByRole("switch", { name: "Send anonymous usage data" });
    await act(async () => sw.click());
    await flush();
    expect(bridge.callsOf("set_telemetry")).toEqual([{ enabled: false }]);
    expect(sw).toHaveAttribute("aria-checked", "true");
  });

  it.each([
    ["running", "Saved"],
    ["stopped", "Saved. Applies the next time Morvane starts"],
  ])("ends the restarting message once the restart is over, %s: %s", async (after, message) => {
    bridge.replies.get_settings = { ...unstarted, config_exists: true };
    const view = (phase: string) => <SettingsView status={status(phase)} onBack={() => {}} onMigrate={() => {}} />;
    const { rerender } = render(view("running"));
    await flush();
    await act(async () => screen.getByRole("switch", { name: "GitHub mirrors" }).click());
    bridge.hold("save_settings");
    await act(async () => screen.getByRole("button", { name: "Save and restart Morvane" }).click());
    rerender(view("restarting"));
    rerender(view("starting"));
    await bridge.settle("save_settings", { warnings: ["proxy.https: not reachable"], restarted: true });
    await flush();
    const shown = () => screen.getByTestId("save-result");
    expect(shown()).toHaveTextContent("Saved. Morvane is restarting");
    rerender(view(after));
    await flush();
    expect(shown().firstChild).toHaveTextContent(new RegExp(`^${message}$`));
    expect(shown()).toHaveTextContent("proxy.https: not reachable");
  });

  it("makes each radio group one Tab stop whose arrows move and choose, round the ends", async () => {
    // Kest "other": no option of that group is checked, so its first one takes the stop.
    bridge.replies.get_settings = { ...unstarted, config_exists: true };
    const user = userEvent.setup();
    render(<SettingsView status={status("stopped")} onBack={() => {}} onMigrate={() => {}} />);
    await flush();
    const reached: string[] = [];
    for (let i = 0; i < 40; i++) {
      await user.tab();
      const el = document.activeElement as HTMLElement;
      if (el.getAttribute("role") === "radio") reached.push(el.textContent!);
    }
    expect(new Set(reached)).toEqual(new Set(["System", "This computer"]));

    const theme = screen.getByRole("radiogroup", { name: "Theme" });
    within(theme).getByRole("radio", { name: "System" }).focus();
    for (const [key, now] of [
      ["{ArrowRight}", "Light"],
      ["{ArrowDown}", "Dark"],
      ["{ArrowRight}", "System"],
      ["{ArrowLeft}", "Dark"],
      ["{ArrowUp}", "Light"],
      ["{Home}", "System"],
      ["{End}", "Dark"],
    ]) {
      await user.keyboard(key);
      const radio = within(theme).getByRole("radio", { name: now });
      expect(document.activeElement, key).toBe(radio);
      expect(radio, key).toHaveAttribute("aria-checked", "true");
      expect(radio.tabIndex, key).toBe(0);
    }
    expect(document.documentElement.dataset.theme).toBe("dark");
  });

  it("shows the saved message for a stopped server and keeps edits when the save fails", async () => {
    bridge.replies.get_settings = { ...unstarted, config_exists: true };
    bridge.replies.save_settings = { warnings: [], restarted: false };
    render(<SettingsView status={status("stopped")} onBack={() => {}} onMigrate={() => {}} />);
    await flush();
    const name = () => screen.getByPlaceholderText("Name") as HTMLInputElement;
    await act(async () => screen.getByRole("button", { name: "Add variable" }).click());
    await act(async () => {
      const input = name();
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(input, "my-var 1");
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    expect(name().value).toBe("MYVAR1");
    await act(async () => screen.getByRole("button", { name: "Save" }).click());
    await flush();
    expect(screen.getByText("Saved. Applies the next time Morvane starts")).toBeInTheDocument();
    // The message is read in the language of the moment.
    act(() => setLanguage("zh-Hans"));
    expect(screen.getByTestId("save-result")).toHaveTextContent("已保存。将在 Morvane 下次启动时生效");
    act(() => setLanguage("en"));
    bridge.replies.save_settings = new Rejection("busy: start");
    await act(async () => screen.getByRole("switch", { name: "GitHub mirrors" }).click());
    await act(async () => screen.getByRole("button", { name: "Save" }).click());
    await flush();
    expect(screen.getByTestId("save-result")).toHaveTextContent("busy: start");
    expect(screen.getByText("Unsaved changes")).toBeInTheDocument();
  });
});
