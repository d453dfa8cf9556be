import { describe, expect, it } from "vitest";
import { DownloadMeter } from "../../src/lib/download-meter";
import { planBytes, progressBytes } from "../../src/lib/format";
import { cleanServerLine, downloadKind, lastLine, squeezeColumns, stepMark } from "../../src/lib/progress-lines";

describe("step lines", () => {
  it.each([
    ["  ✓ Download uv    4.2s", "done"],
    ["✗ Install Morvane  12s ", "failed"],
    ["  ✓ Start service  0.5s", "done"],
    ["✓ Download uv 4.2s", null], // one blank before the time: not a step line
    ["✓ Download uv    4.2", null],
    ["Downloading numpy (12.3MiB)", null],
    ["x Download uv    4.2s", null],
  ])("%j -> %s", (line, mark) => {
    expect(stepMark(line)).toBe(mark);
  });
});

describe("download lines", () => {
  it.each([
    ["Downloading numpy (12.3MiB)", "started"],
    ["  Downloading torch (1.2 GB)  ", "started"],
    ["Downloading pydantic-core (2MB)", "started"],
    ["Downloading numpy", null],
    ["Downloading numpy (big)", null],
    ["Downloaded numpy", "done"],
    ["Downloaded cpython-3.12.8-windows", null],
    ["Downloading cpython-3.12.8-linux (20.1MiB)", null],
    ["Downloading https://example.org/x.whl (3MiB)", null],
    ["Downloaded http://example.org/x.whl", null],
    ["Resolved 120 packages", null],
  ])("%j -> %s", (line, kind) => {
    expect(downloadKind(line)).toBe(kind);
  });
});

describe("server line cleaning", () => {
  it.each([
    ["[10:00:00] INFO main (app.py:12) Started (web.py:88) [ok] server", "Started server"],
    ["[2024-01-01 10:00:00.123] WARNING  Database is slow", "Database is slow"],
    ["[worker] core.boot (core/boot.py:40) Loading plugins", "Loading plugins"],
    ["uvicorn.error (server.py:7) Application startup complete.", "Application startup complete."],
    ["plain message", "plain message"],
    ["   spaced   ", "spaced"],
  ])("%j -> %j", (raw, clean) => {
    expect(cleanServerLine(raw)).toBe(clean);
  });

  it("keeps the first 160 characters", () => {
    expect(cleanServerLine("x".repeat(200))).toBe("x".repeat(160));
  });

  it("takes the text after the last line feed", () => {
    expect(lastLine("a\nb\nc")).toBe("c");
    expect(lastLine("single")).toBe("single");
    expect(lastLine("a\n")).toBe("");
  });

  it("squeezes column padding to two blanks", () => {
    expect(squeezeColumns("  ✓ Download uv      4.2s")).toBe("  ✓ Download uv  4.2s");
    expect(squeezeColumns("a\t\t\tb")).toBe("a  b");
  });
});

describe("byte formats", () => {
  it.each([
    [0, "0 KB"],
    [500, "0 KB"],
    [512, "1 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [2_500_000, "2.4 MB"],
    [12.3 * 1024 * 1024, "12.3 MB"],
    [1.5 * 2 ** 30, "1.50 GB"],
  ])("progress %d -> %s", (n, text) => {
    expect(progressBytes(n)).toBe(text);
  });

  it.each([
    [0, "1 KB"],
    [100, "1 KB"],
    [5_000_000, "4.8 MB"],
    [3 * 2 ** 30, "3.0 GB"],
    [40_000, "39 KB"],
  ])("plan %d -> %s", (n, text) => {
    expect(planBytes(n)).toBe(text);
  });
});

describe("download meter", () => {
  it("measures from the first reply and rates over the last ten seconds", () => {
    const m = new DownloadMeter();
    expect(m.add(1000, 5_000_000)).toEqual({ bytes: 0, rate: 0 });
    expect(m.add(3000, 7_000_000)).toEqual({ bytes: 2_000_000, rate: 1_000_000 });
    // 13 s: the first sample is older than 10 s and drops out of the window.
    expect(m.add(13_000, 9_000_000)).toEqual({ bytes: 4_000_000, rate: 200_000 });
  });

  it("never reports negative bytes or rates", () => {
    const m = new DownloadMeter();
    m.add(0, 1000);
    expect(m.add(2000, 10)).toEqual({ bytes: 0, rate: 0 });
  });
});
