export const LANGUAGES = [
  { code: "zh-Hans", label: "简体中文" },
  { code: "zh-Hant", label: "繁體中文" },
  { code: "en", label: "English" },
  { code: "ja", label: "日本語" },
  { code: "es", label: "Español" },
  { code: "ru", label: "Русский" },
  { code: "th", label: "ไทย" },
  { code: "vi", label: "Tiếng Việt" },
] as const;

export type LanguageCode = (typeof LANGUAGES)[number]["code"];

export function isLanguageCode(code: unknown): code is LanguageCode {
  return LANGUAGES.some((l) => l.code === code);
}

// The language a first start picks: the stored choice, else the webview's preferred tag.
export function initialLanguage(stored: string | null, preferredTag: string): LanguageCode {
  if (isLanguageCode(stored)) return stored;
  const tag = preferredTag.toLowerCase();
  if (tag.startsWith("zh")) return /hant|-tw|-hk|-mo/.test(tag) ? "zh-Hant" : "zh-Hans";
  const primary = tag.split(/[-_]/)[0];
  return isLanguageCode(primary) ? primary : "en";
}

// mvctl speaks Chinese and English only.
export function mvctlLanguage(code: string): "zh" | "en" {
  return code.startsWith("zh") ? "zh" : "en";
}
