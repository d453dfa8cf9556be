import { describe, expect, it } from "vitest";
import {
  buildForm,
  changeList,
  detectedProxy,
  filterEnvName,
  filterTimeout,
  isUnsaved,
  savedMessageKey,
  savePayload,
  type SettingsForm,
} from "../../src/settings/form";
import { snapshot } from "./fake-bridge";


const edit = (f: SettingsForm, patch: Partial<SettingsForm>): SettingsForm => ({ ...f, ...patch });

describe("the form from a snapshot", () => {
  it("fills defaults from an empty values object", () => {
    const f = buildForm(snapshot({}));
    expect(f).toMatchObject({
      proxyHttp: "",
      proxyHttps: "",
      webhookPrefix: "",
      githubMirror: true,
      toolTimeout: "180",
      kest: "other",
      kestBackend: "local",
    });
  });

  it("turns values into their text form", () => {
    const f = buildForm(
      snapshot({
        "proxy.http": "http://p:1",
        "proxy.https": null,
        "api.webhook_prefix": 42,
        "plugin.github_mirror.enabled": false,
        "plugin.tool_call_timeout_seconds": 30.5,
        "kest.enabled": true,
        "kest.backend": "docker",
      }),
    );
    expect(f).toMatchObject({
      proxyHttp: "http://p:1",
      proxyHttps: "",
      webhookPrefix: "42",
      githubMirror: false,
      toolTimeout: "30.5",
      kest: "docker",
    });
  });

  it.each([
    [{ "kest.enabled": false, "kest.backend": "host" }, "off"],
    [{ "kest.enabled": "no", "kest.backend": "host" }, "host"],
    [{ "kest.backend": "docker" }, "docker"],
    [{ "kest.enabled": true, "kest.backend": "firecracker" }, "other"],
  ])("kest %j -> %s", (values, choice) => {
    expect(buildForm(snapshot(values)).kest).toBe(choice);
  });
});

describe("the change list", () => {
  const base = buildForm(snapshot({ "kest.enabled": true, "kest.backend": "host" }));
  const other = buildForm(snapshot({}));
  const off = buildForm(snapshot({ "kest.enabled": false }));

  it.each([
    ["other -> host", other, "host", [{ key: "kest.enabled", value: true }, { key: "kest.backend", value: "host" }]],
    ["host -> off", base, "off", [{ key: "kest.enabled", value: false }]],
    ["off -> docker", off, "docker", [{ key: "kest.enabled", value: true }, { key: "kest.backend", value: "docker" }]],
    ["host -> host", base, "host", []],
  ] as const)("kest %s", (_, initial, choice, changes) => {
    expect(changeList(initial, edit(initial, { kest: choice }))).toEqual(changes);
  });

  it.each([
    ["0", []],
    ["1.2.3", []],
    ["", []],
    [".", []],
    ["0.5", [{ key: "plugin.tool_call_timeout_seconds", value: 0.5 }]],
    ["90", [{ key: "plugin.tool_call_timeout_seconds", value: 90 }]],
  ])("time-out %j", (typed, changes) => {
    const current = edit(base, { toolTimeout: typed });
    expect(changeList(base, current)).toEqual(changes);
    expect(isUnsaved(base, current)).toBe(changes.length > 0);
  });

  it("sends text changes trimmed, in order, after a comparison as typed", () => {
    const current = edit(base, { proxyHttps: "  http://127.0.0.1:7890 ", proxyHttp: "x", githubMirror: false });
    expect(changeList(base, current)).toEqual([
      { key: "proxy.http", value: "x" },
      { key: "proxy.https", value: "http://127.0.0.1:7890" },
      { key: "plugin.github_mirror.enabled", value: false },
    ]);
  });
});

describe("unsaved and the save payload", () => {
  const initial = buildForm(snapshot({}, { env: [{ name: "A", value: "1" }] }));

  it("ignores rows without a name, but sends them when saving for another reason", () => {
    const withEmpty = edit(initial, { env: [...initial.env, { name: "", value: "" }] });
    expect(isUnsaved(initial, withEmpty)).toBe(false);
    const changed = edit(withEmpty, { proxyHttp: "http://p" });
    expect(savePayload(initial, changed)).toEqual({
      changes: [{ key: "proxy.http", value: "http://p" }],
      env: [
        { name: "A", value: "1" },
        { name: "", value: "" },
      ],
      passSystemProxy: null,
      restart: true,
    });
  });

  it("compares names trimmed and values as they are", () => {
    expect(isUnsaved(initial, edit(initial, { env: [{ name: " A ", value: "1" }] }))).toBe(false);
    expect(isUnsaved(initial, edit(initial, { env: [{ name: "A", value: "1 " }] }))).toBe(true);
  });

  it("sends the system-proxy choice only when it changed", () => {
    const flipped = edit(initial, { passSystemProxy: false });
    expect(isUnsaved(initial, flipped)).toBe(true);
    expect(savePayload(initial, flipped).passSystemProxy).toBe(false);
  });
});

describe("input filters and messages", () => {
  it("filters what is typed", () => {
    expect(filterTimeout("1a2.b5")).toBe("12.5");
    expect(filterTimeout("abc")).toBe("");
    expect(filterEnvName("my-var 1")).toBe("MYVAR1");
    expect(filterEnvName("kest__backend")).toBe("KEST__BACKEND");
  });

  it.each([
    [true, true, "savedRestarted"],
    [true, false, "savedRestarted"],
    [false, true, "saved"],
    [false, false, "savedNextStart"],
  ])("restarted %s, was running %s -> %s", (restarted, running, key) => {
    expect(savedMessageKey(restarted, running)).toBe(key);
  });

  it.each([
    [{ http: "http://h", https: "http://s", socks: "socks5://k" }, "http://s · socks5://k"],
    [{ http: "http://h", https: null, socks: null }, "http://h"],
    [{ http: null, https: null, socks: null }, null],
  ])("detected proxy %j", (p, text) => {
    expect(detectedProxy(p)).toBe(text);
  });
});
