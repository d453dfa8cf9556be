import { en } from "./en";
import { es } from "./es";
import { ja } from "./ja";
import type { LanguageCode } from "./languages";
import { ru } from "./ru";
import type { Texts } from "./texts";
import { th } from "./th";
import { vi } from "./vi";
import { zhHans } from "./zh-Hans";
import { zhHant } from "./zh-Hant";

export const TEXTS: Record<LanguageCode, Texts> = {
  "zh-Hans": zhHans,
  "zh-Hant": zhHant,
  en,
  ja,
  es,
  ru,
  th,
  vi,
};
