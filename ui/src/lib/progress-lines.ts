// Reading mvctl's progress lines and the server's log lines.

// "  ✓ Download uv    4.2s": a finished (✓) or failed (✗) install step.
const STEP_LINE = /^\s*([✓✗])\s+(.+?)\s{2,}[\d.]+s\s*$/u;

export type StepMark = "done" | "failed";

export function stepMark(line: string): StepMark | null {
  const m = STEP_LINE.exec(line);
  if (!m) return null;
  return m[1] === "✓" ? "done" : "failed";
}

const DOWNLOAD = /^\s*(Downloading|Downloaded)\s+(\S+)/;
const SKIPPED_PACKAGE = /^(https?:|cpython-)/;
const SIZE_AT_END = /\(\d[\d.]*\s*[KMG]i?B\)\s*$/;

// A package download that began ("started") or ended ("done"); the runtime itself and
// plain addresses are not packages.
export function downloadKind(line: string): "started" | "done" | null {
  const m = DOWNLOAD.exec(line);
  if (!m || SKIPPED_PACKAGE.test(m[2])) return null;
  if (m[1] === "Downloaded") return "done";
  return SIZE_AT_END.test(line) ? "started" : null;
}

export const SERVER_LINE_MAX = 160;

// The message of a server log line, without time stamp, level, logger and source locations.
export function cleanServerLine(line: string): string {
  const cleaned = line
    .replace(/^\[[^\]]*\]\s+[A-Z]+\s+/, "")
    .replace(/^(?:\[[^\]]*\]\s*)?[\w.<>]+\s+\([\w./-]+:\d+\)\s*/, "")
    .replace(/\([\w./-]+:\d+\)\s*/g, "")
    .replace(/\[[^\]]*\]\s*/g, "")
    .trim();
  return Array.from(cleaned).slice(0, SERVER_LINE_MAX).join("");
}

// The last line of a log_tail reply.
export function lastLine(text: string): string {
  const i = text.lastIndexOf("\n");
  return i < 0 ? text : text.slice(i + 1);
}

// Column padding of mvctl's lines squeezed to two blanks, for the narrow log panel.
export function squeezeColumns(line: string): string {
  return line.replace(/(\S)\s{2,}/g, "$1  ");
}
