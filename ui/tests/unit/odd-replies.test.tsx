// Replies and events of unexpected shapes (wrong types, missing members, null, lists for
// objects) never empty the page: several are mvctl's data passed through unchanged.
import { act, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import ControlPanel from "../../src/ControlPanel";
import { ViewBoundary, ViewFailure } from "../../src/components/ViewBoundary";
import { FakeBridge, flush, freshPage, removeBridge, snapshot, status } from "./fake-bridge";

let bridge: FakeBridge;
beforeEach(() => {
  bridge = freshPage();
  bridge.replies.list_instances = [];
});
afterEach(() => {
  removeBridge();
  vi.useRealTimers();
});

// Shapes that are not what the page expects of an object.
const NOT_OBJECTS = [null, "text", 42, true, [], [{ phase: "running" }]];

// One case per value: it.each would spread a list into several arguments.
const cases = (values: unknown[]): [unknown][] => values.map((v) => [v]);

async function mount(): Promise<void> {
  render(<ControlPanel />);
  await flush();
}

function intact(): void {
  expect(screen.getByRole("heading", { name: "Morvane" })).toBeInTheDocument();
  expect(screen.getByText("Need your bot online 24/7?")).toBeInTheDocument();
  expect(screen.queryByTestId("view-failure")).toBeNull();
}

async function openSettings(): Promise<void> {
  await act(async () => screen.getByRole("button", { name: "Settings" }).click());
  await flush();
  expect(screen.getByRole("heading", { name: "Appearance" })).toBeInTheDocument();
  expect(screen.queryByTestId("view-failure")).toBeNull();
}

async function openMigration(): Promise<HTMLElement> {
  await act(async () => screen.getByRole("button", { name: "Migrate to Desktop" }).click());
  await flush();
  const dialog = screen.getByRole("dialog");
  expect(within(dialog).getByText("Choose the instance to migrate")).toBeInTheDocument();
  expect(screen.queryByTestId("view-failure")).toBeNull();
  return dialog;
}

const SNAPSHOT = snapshot();

describe("status", () => {
  it.each(cases([...NOT_OBJECTS, {}, { phase: 3 }, { phase: ["running"] }]))(
    "a reply %j is not applied",
    async (reply) => {
      bridge.replies.status = reply;
      await mount();
      intact();
      bridge.emit("status", reply);
      intact();
    },
  );

  it("members of the wrong type count as absent", async () => {
    const odd = { phase: "running", version: 4, endpoint: {}, instance_dir: null, last_error: [], app_version: {} };
    bridge.replies.status = odd;
    await mount();
    intact();
    expect(screen.getByText("Your bots are running on this computer.")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Copy" })).toBeNull();
    expect(screen.queryByTestId("error-card")).toBeNull();
    bridge.emit("status", { ...odd, phase: "not_installed" });
    expect(screen.getByText("Run Morvane on this computer")).toBeInTheDocument();
  });
});

describe("events", () => {
  it.each(
    cases([...NOT_OBJECTS, {}, { line: 5 }, { line: {}, op: "install" }, { line: ["✓ a  1s"], op: "install" }]),
  )(
    "an mvctl-log payload %j is skipped",
    async (payload) => {
      bridge.replies.status = status("installing");
      await mount();
      bridge.emit("mvctl-log", payload);
      bridge.emit("mvctl-log", { line: "  ✓ Check prerequisites    0.3s", op: 7 });
      intact();
      expect(screen.getByTestId("log-content").textContent).not.toMatch(/object|^…$/);
    },
  );

  it.each(cases([...NOT_OBJECTS, { phase: 4 }, { phase: "failed", error: {} }, { phase: "failed", error: 42 }]))(
    "a desktop-login payload %j shows no broken banner",
    async (payload) => {
      bridge.replies.status = status("running");
      await mount();
      bridge.emit("desktop-login", payload);
      intact();
      expect(screen.queryByTestId("login-failed")).toBeNull();
    },
  );
});

describe("the instance list", () => {
  const odd = [
    null,
    3,
    "a",
    [],
    { dir: 5 },
    { name: "no folder" },
    { dir: "/a", name: {}, status: 7, port: "80", migrated_to: true },
  ];
  it.each(cases([...NOT_OBJECTS, {}, { instances: [{ dir: "/a" }] }, odd]))("a reply %j keeps both views", async (reply) => {
    bridge.replies.status = status("not_installed");
    bridge.replies.list_instances = reply;
    await mount();
    intact();
    if (reply !== odd) return;
    // Only the entry with a folder is listed; its members of the wrong type count as absent.
    expect(screen.getByText("Found 1 other Morvane instance deployed with mvctl on this computer")).toBeInTheDocument();
    const dialog = await openMigration();
    const rows = within(dialog).getAllByTestId("instance-row");
    expect(rows.map((r) => r.textContent)).toEqual(["/a"]);
  });
});

describe("the migration plan", () => {
  it.each(cases([
    ...NOT_OBJECTS,
    { warnings: "careful" },
    { source: "docker", target: [], copied: { files: "12", bytes: "3" } },
    { source: { driver: 5, core_version: {} }, target: { core_version: 4 }, copied: [3] },
    { source: { driver: "docker" }, copied: { files: 3, bytes: {} }, warnings: [1, null, {}, "plugin foo"] },
  ]))("a plan %j keeps the dialog", async (plan) => {
    bridge.replies.status = status("running");
    bridge.replies.get_settings = SNAPSHOT;
    bridge.replies.list_instances = [{ dir: "/a", name: "a" }];
    bridge.replies.migrate_plan = plan;
    await mount();
    await openSettings();
    const dialog = await openMigration();
    const panel = within(dialog).getByTestId("plan-panel");
    expect(panel.textContent).not.toMatch(/object|undefined|NaN/);
    if (plan && typeof plan === "object" && "warnings" in plan && Array.isArray(plan.warnings)) {
      expect(panel.textContent).toBe("Docker deploymentCopies 3 files, about 1 KBplugin foo");
    }
  });
});

describe("the settings view", () => {
  it.each(cases([
    ...NOT_OBJECTS,
    {
      values: [],
      env: "A=1",
      system_proxy: "http://p",
      port: "80",
      version: 4,
      config_exists: "yes",
      instance_dir: 7,
    },
    { ...SNAPSHOT, env: [null, { name: 5 }, { name: "A", value: 3 }], values: { "proxy.http": { a: 1 } } },
  ]))("a snapshot %j keeps the view", async (snapshot) => {
    bridge.replies.status = status("running");
    bridge.replies.get_settings = snapshot;
    await mount();
    await openSettings();
    expect(screen.queryByText(/object|undefined|NaN/)).toBeNull();
  });

  it.each(
    cases([...NOT_OBJECTS, {}, { available: "yes", latest: 4 }, { available: true, latest: {}, current: [] }]),
  )(
    "an update check %j keeps the version section",
    async (reply) => {
      bridge.replies.status = status("running");
      bridge.replies.get_settings = SNAPSHOT;
      bridge.replies.check_update = reply;
      await mount();
      await openSettings();
      await act(async () => screen.getByRole("button", { name: "Check for updates" }).click());
      await flush();
      expect(screen.getByRole("heading", { name: "Morvane version" })).toBeInTheDocument();
      expect(screen.queryByTestId("view-failure")).toBeNull();
      expect(screen.queryByText(/object|undefined/)).toBeNull();
    },
  );

  it.each(
    cases([...NOT_OBJECTS, { warnings: "proxy", restarted: "yes" }, { warnings: [1, "proxy: unreachable"] }]),
  )(
    "a save reply %j still reports the save",
    async (reply) => {
      bridge.replies.status = status("stopped");
      bridge.replies.get_settings = SNAPSHOT;
      bridge.replies.save_settings = reply;
      await mount();
      await openSettings();
      await act(async () => screen.getByRole("switch", { name: "GitHub mirrors" }).click());
      await act(async () => screen.getByRole("button", { name: "Save" }).click());
      await flush();
      expect(screen.getByTestId("save-result")).toHaveTextContent(/^Saved\. Applies the next time Morvane starts/);
      expect(screen.queryByTestId("view-failure")).toBeNull();
    },
  );
});

describe("polled texts and counts", () => {
  it.each(cases([null, {}, 42, ["a"]]))("a log_tail reply %j is ignored", async (reply) => {
    bridge.replies.status = status("starting");
    bridge.replies.log_tail = reply;
    await mount();
    await act(async () => screen.getByRole("button", { name: "Show logs" }).click());
    await flush();
    intact();
    expect(screen.getByTestId("log-content").textContent).toBe("…");
    expect(screen.queryByTestId("live-row")).toBeNull();
  });

  it.each(cases([null, "12", {}, [], -1]))("a download_bytes reply %j shows no count", async (reply) => {
    bridge.replies.status = status("migrating");
    bridge.replies.download_bytes = reply;
    await mount();
    intact();
    expect(screen.queryByText(/fetched|NaN/)).toBeNull();
  });
});

describe("a view that fails anyway", () => {
  it("shows its error in place of the view, and renders again on Retry or on new data", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    let broken = true;
    function View({ data }: { data: string }) {
      if (broken) throw new Error(`cannot show ${data}`);
      return <p>{data}</p>;
    }
    const page = (data: string) => (
      <ViewBoundary resetKey={data} fallback={(e, retry) => <ViewFailure error={e} retry={retry} />}>
        <View data={data} />
      </ViewBoundary>
    );
    const { rerender } = render(page("one"));
    expect(screen.getByTestId("view-failure")).toHaveTextContent("cannot show one");
    rerender(page("two"));
    expect(screen.getByTestId("view-failure")).toHaveTextContent("cannot show two");
    broken = false;
    await act(async () => screen.getByRole("button", { name: "Retry" }).click());
    expect(screen.getByText("two")).toBeInTheDocument();
    broken = true;
    rerender(page("three"));
    broken = false;
    rerender(page("four"));
    expect(screen.getByText("four")).toBeInTheDocument();
  });
});
