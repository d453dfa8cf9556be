import { beforeEach, describe, expect, it } from "vitest";
import { en } from "../../src/i18n/en";
import { initialLanguage, LANGUAGES, mvctlLanguage } from "../../src/i18n/languages";
import {
  getLanguage,
  getTheme,
  initPrefs,
  LANGUAGE_KEY,
  setLanguage,
  setTheme,
  subscribe,
  texts,
  THEME_KEY,
} from "../../src/i18n/prefs";
import { TEXTS } from "../../src/i18n/tables";

// Leaf paths of a text table in order; lists count as one entry, nested groups as their leaves.
function leaves(table: object, prefix = ""): [string, unknown][] {
  return Object.entries(table).flatMap(([k, v]) =>
    v && typeof v === "object" && !Array.isArray(v) ? leaves(v, `${prefix}${k}.`) : [[`${prefix}${k}`, v]],
  );
}

describe("text tables", () => {
  const english = leaves(en);

  it("have 143 entries, 38 of them at the top level", () => {
    expect(english).toHaveLength(143);
    expect(Object.values(en).filter((v) => typeof v !== "object" || Array.isArray(v))).toHaveLength(38);
  });

  it.each(LANGUAGES.map((l) => l.code))("%s has every key, in order, of the same kind and arity", (code) => {
    const table = leaves(TEXTS[code]);
    expect(table.map(([k]) => k)).toEqual(english.map(([k]) => k));
    for (const [[key, value], [, ref]] of table.map((e, i) => [e, english[i]] as const)) {
      expect(typeof value, key).toBe(typeof ref);
      if (Array.isArray(ref)) expect((value as string[]).length, key).toBe(ref.length);
      if (typeof ref === "function") expect((value as () => string).length, key).toBe(ref.length);
      if (typeof value === "string") expect(value.trim(), key).not.toBe("");
      if (Array.isArray(value)) for (const s of value) expect(s.trim(), key).not.toBe("");
    }
  });

  it.each(LANGUAGES.map((l) => l.code))("%s puts every argument into its texts", (code) => {
    const t = TEXTS[code];
    const cases: [string, string, string[]][] = [
      ["migrate.found(1)", t.migrate.found(1), ["1"]],
      ["migrate.found(7)", t.migrate.found(7), ["7"]],
      ["migrate.planFiles", t.migrate.planFiles(1234, "9.9 MB"), ["1234", "9.9 MB"]],
      ["migrate.planVersion", t.migrate.planVersion("4.1.0", "4.2.0"), ["4.1.0", "4.2.0"]],
      ["settings.updateAvailable", t.settings.updateAvailable("4.3.1"), ["4.3.1"]],
      ["downloadCounter", t.downloadCounter(3, 7), ["3", "7"]],
      ["fetched", t.fetched("2.4 MB", "1.0 MB"), ["2.4 MB", "1.0 MB"]],
      ["elapsed", t.elapsed(42), ["42"]],
    ];
    for (const [name, text, args] of cases) for (const a of args) expect(text, name).toContain(a);
    // planDriver makes the same test in every language.
    expect(t.migrate.planDriver("docker-compose")).toBe(t.migrate.planDriver("docker"));
    expect(t.migrate.planDriver("native")).toBe(t.migrate.planDriver("systemd"));
    expect(t.migrate.planDriver("docker")).not.toBe(t.migrate.planDriver("native"));
    expect(Object.keys(t.tray)).toEqual(["panel", "dashboard", "start", "stop", "settings", "cloud", "quit"]);
  });

  it("English words the count and the driver as specified", () => {
    expect(en.migrate.found(1)).toBe("Found 1 other Morvane instance deployed with mvctl on this computer");
    expect(en.migrate.found(2)).toBe("Found 2 other Morvane instances deployed with mvctl on this computer");
    expect(en.migrate.planDriver("docker-compose")).toBe("Docker deployment");
    expect(en.migrate.planDriver("native")).toBe("Native deployment");
    expect(TEXTS["zh-Hans"].tray.cloud).toBe("需要 24 小时在线？试试 Morvane Cloud");
  });
});

describe("wording a reader of each language would expect", () => {
  it("Vietnamese names an instance differently from a version", () => {
    const vi = TEXTS.vi;
    for (const text of [vi.migrate.found(2), vi.migrate.title, vi.migrate.pick, vi.settings.readonlyTitle]) {
      expect(text.toLowerCase()).not.toContain("phiên bản");
    }
    const titles = [vi.settings.versionTitle, vi.migrate.sectionTitle, vi.settings.readonlyTitle];
    expect(new Set(titles.map((t) => t.split(" ")[0])).size).toBe(3);
  });

  it("Spanish instance statuses agree with \"instancia\"", () => {
    expect(Object.values(TEXTS.es.migrate.status)).toEqual(["En ejecución", "Detenida", "Desconocida", "No instalada"]);
    expect(TEXTS.es.migrate.found(1)).toBe("Se encontró 1 instancia más de Morvane desplegada con mvctl en este equipo");
  });

  it("Russian writes seconds as с in both counters", () => {
    expect(TEXTS.ru.elapsed(5)).toBe("5 с");
    expect(TEXTS.ru.fetched("1.0 MB", "2.0 MB")).toBe("Загружено 1.0 MB · 2.0 MB/с");
  });

  it("Traditional Chinese uses one word for a folder", () => {
    const t = TEXTS["zh-Hant"];
    const folders = [t.logsFolder, t.dataFolder, t.settings.openData, t.settings.instanceDir];
    expect(folders.every((f) => f.endsWith("目錄"))).toBe(true);
    expect(leaves(t).some(([, v]) => typeof v === "string" && v.includes("資料夾"))).toBe(false);
  });
});

describe("initial language", () => {
  it.each([
    ["zh-TW", "zh-Hant"],
    ["zh-HK", "zh-Hant"],
    ["zh-MO", "zh-Hant"],
    ["zh-Hant-CN", "zh-Hant"],
    ["zh-CN", "zh-Hans"],
    ["zh-SG", "zh-Hans"],
    ["zh", "zh-Hans"],
    ["ja-JP", "ja"],
    ["en_US", "en"],
    ["EN-GB", "en"],
    ["pt-BR", "en"],
    ["fr", "en"],
    ["vi-VN", "vi"],
    ["", "en"],
  ])("preferred %j -> %s", (tag, code) => {
    expect(initialLanguage(null, tag)).toBe(code);
  });

  it("takes a stored code when it is one of the eight", () => {
    expect(initialLanguage("ja", "zh-CN")).toBe("ja");
    expect(initialLanguage("fr", "zh-CN")).toBe("zh-Hans");
  });

  it.each([
    ["zh-Hans", "zh"],
    ["zh-Hant", "zh"],
    ["en", "en"],
    ["ja", "en"],
    ["es", "en"],
    ["ru", "en"],
    ["th", "en"],
    ["vi", "en"],
  ])("mvctl language of %s is %s", (code, lang) => {
    expect(mvctlLanguage(code)).toBe(lang);
  });
});

describe("stored preferences", () => {
  beforeEach(() => {
    localStorage.clear();
    document.documentElement.removeAttribute("data-theme");
  });

  it("sets <html lang> from the tag without storing it; a chosen language is stored", () => {
    initPrefs("zh-TW");
    expect(getLanguage()).toBe("zh-Hant");
    expect(document.documentElement.lang).toBe("zh-Hant");
    expect(localStorage.getItem(LANGUAGE_KEY)).toBeNull();
    let notified = 0;
    const off = subscribe(() => notified++);
    setLanguage("ru");
    setLanguage("ru"); // the same again: nothing
    setLanguage("fr"); // unknown: nothing
    off();
    expect(notified).toBe(1);
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe("ru");
    expect(document.documentElement.lang).toBe("ru");
    expect(texts().settings.title).toBe("Настройки");
    initPrefs("en-US");
    expect(getLanguage()).toBe("ru");
  });

  it("keeps light and dark, and lets system follow the operating system", () => {
    localStorage.setItem(THEME_KEY, "blue");
    initPrefs("en");
    expect(getTheme()).toBe("system");
    expect(document.documentElement.hasAttribute("data-theme")).toBe(false);
    setTheme("dark");
    expect(localStorage.getItem(THEME_KEY)).toBe("dark");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    initPrefs("en");
    expect(getTheme()).toBe("dark");
    setTheme("system");
    expect(localStorage.getItem(THEME_KEY)).toBeNull();
    expect(document.documentElement.hasAttribute("data-theme")).toBe(false);
  });
});
