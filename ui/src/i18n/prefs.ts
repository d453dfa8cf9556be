// The page-wide preferences: language and theme, kept in local storage, with one set of
// change subscribers shared by both.
import { useSyncExternalStore } from "react";
import { initialLanguage, isLanguageCode, type LanguageCode } from "./languages";
import { TEXTS } from "./tables";
import type { Texts } from "./texts";

export type Theme = "system" | "light" | "dark";

export const LANGUAGE_KEY = "morvane-desktop.language";
export const THEME_KEY = "morvane-desktop.theme";

let language: LanguageCode = "en";
let theme: Theme = "system";
let version = 0;
const subscribers = new Set<() => void>();

function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // Storage refused: the choice still holds for this run.
  }
}

function applyTheme(): void {
  const root = document.documentElement;
  if (theme === "system") root.removeAttribute("data-theme");
  else root.setAttribute("data-theme", theme);
}

function notify(): void {
  version += 1;
  for (const fn of [...subscribers]) fn();
}

// Reads the stored choices once, when the page's script starts. The language chosen from the
// preferred tag is not stored: a later start chooses again.
export function initPrefs(preferredTag: string = navigator.language ?? ""): void {
  language = initialLanguage(readStored(LANGUAGE_KEY), preferredTag);
  document.documentElement.lang = language;
  const storedTheme = readStored(THEME_KEY);
  theme = storedTheme === "light" || storedTheme === "dark" ? storedTheme : "system";
  applyTheme();
  notify();
}

export function getLanguage(): LanguageCode {
  return language;
}

export function setLanguage(code: string): void {
  if (!isLanguageCode(code) || code === language) return;
  language = code;
  writeStored(LANGUAGE_KEY, code);
  document.documentElement.lang = code;
  notify();
}

export function getTheme(): Theme {
  return theme;
}

export function setTheme(next: Theme): void {
  theme = next;
  writeStored(THEME_KEY, next === "system" ? null : next);
  applyTheme();
  notify();
}

export function subscribe(fn: () => void): () => void {
  subscribers.add(fn);
  return () => {
    subscribers.delete(fn);
  };
}

// The table of the current language, read at the moment of use.
export function texts(): Texts {
  return TEXTS[language];
}

// Re-renders the caller on every language or theme change.
export function usePrefs(): { language: LanguageCode; theme: Theme; t: Texts } {
  useSyncExternalStore(subscribe, () => version);
  return { language, theme, t: TEXTS[language] };
}
