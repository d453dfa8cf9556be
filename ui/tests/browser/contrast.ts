// Contrast of every text the page shows, as the browser paints it: the text colour and the
// backgrounds under it composited in the page's own order (translucent tints, gradients, dimmed
// controls), then the WCAG ratio of the two.
import type { Page } from "playwright-core";

export interface TextContrast {
  text: string;
  fg: string;
  bg: string;
  ratio: number;
  // The line WCAG AA draws for this text: 4.5, or 3 for large text.
  line: number;
  disabled: boolean;
}

// Measures every visible text inside `scope` (a selector; the whole document by default). For a
// gradient background the worst of eleven points along it counts.
export function measureContrast(page: Page, scope = "body"): Promise<TextContrast[]> {
  return page.evaluate((scopeSelector) => {
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const ctx = canvas.getContext("2d", { willReadFrequently: true })!;
    type Rgb = [number, number, number];
    // `colour` painted with `alpha` over the opaque `under`, as the browser composites it.
    const over = (colour: string, under: Rgb, alpha = 1): Rgb => {
      ctx.globalAlpha = 1;
      ctx.fillStyle = `rgb(${under.join(" ")})`;
      ctx.fillRect(0, 0, 1, 1);
      ctx.globalAlpha = alpha;
      ctx.fillStyle = colour;
      ctx.fillRect(0, 0, 1, 1);
      const d = ctx.getImageData(0, 0, 1, 1).data;
      return [d[0], d[1], d[2]];
    };
    const luminance = (c: Rgb) => {
      const [r, g, b] = c.map((v) => {
        const s = v / 255;
        return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ratio = (a: Rgb, b: Rgb) => {
      const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    };
    const COLOUR = /(?:rgba?|oklch|oklab|lab|lch|hsla?|color)\([^()]*\)|#[0-9a-f]{3,8}\b/gi;
    // The colour at `t` (0..1) along a gradient's first two stops, mixed as the page mixes it.
    const gradientAt = (image: string, t: number): string | null => {
      if (!/gradient\(/.test(image)) return null;
      const stops = image.match(COLOUR) ?? [];
      if (stops.length < 2) return stops[0] ?? null;
      const space = /\bin (oklab|oklch|srgb)\b/.exec(image)?.[1] ?? "srgb";
      return `color-mix(in ${space}, ${stops[0]} ${Math.round((1 - t) * 100)}%, ${stops[stops.length - 1]})`;
    };

    const root = document.querySelector(scopeSelector)!;
    const items: { el: Element; colour: string; text: string }[] = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    const seen = new Set<Element>();
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const el = n.parentElement;
      if (!el || seen.has(el) || !n.textContent?.trim() || el.closest("option,script,style")) continue;
      seen.add(el);
      items.push({ el, colour: getComputedStyle(el).color, text: el.textContent!.trim() });
    }
    for (const input of root.querySelectorAll<HTMLInputElement>("input:not([type=checkbox]):not([type=radio])")) {
      if (input.value) items.push({ el: input, colour: getComputedStyle(input).color, text: input.value });
      else if (input.placeholder)
        items.push({ el: input, colour: getComputedStyle(input, "::placeholder").color, text: input.placeholder });
    }

    const results = [];
    for (const { el, colour, text } of items) {
      if (!(el as HTMLElement).checkVisibility?.({ visibilityProperty: true })) continue;
      const rect = el.getBoundingClientRect();
      if (rect.width === 0 || rect.height === 0) continue;
      const chain: Element[] = [];
      for (let e: Element | null = el; e; e = e.parentElement) chain.unshift(e);
      const gradient = chain.some((e) => /gradient\(/.test(getComputedStyle(e).backgroundImage));
      let worst: { ratio: number; fg: Rgb; bg: Rgb } | null = null;
      for (const t of gradient ? [0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1] : [0]) {
        // The view's canvas is white; every layer paints over what lies under it. An element
        // with opacity is a group blended over what lay under it once its content is painted.
        let bg: Rgb = [255, 255, 255];
        const groups: { opacity: number; under: Rgb }[] = [];
        for (const e of chain) {
          const style = getComputedStyle(e);
          const opacity = parseFloat(style.opacity);
          if (opacity < 1) groups.push({ opacity, under: bg });
          const stop = gradientAt(style.backgroundImage, t);
          if (stop) bg = over(stop, bg);
          bg = over(style.backgroundColor, bg);
        }
        let fg = over(colour, bg);
        let back = bg;
        for (const g of groups.reverse()) {
          fg = over(`rgb(${fg.join(" ")})`, g.under, g.opacity);
          back = over(`rgb(${back.join(" ")})`, g.under, g.opacity);
        }
        const r = ratio(fg, back);
        if (!worst || r < worst.ratio) worst = { ratio: r, fg, bg: back };
      }
      const style = getComputedStyle(el);
      const size = parseFloat(style.fontSize);
      const large = size >= 24 || (size >= 18.66 && parseInt(style.fontWeight, 10) >= 700);
      results.push({
        text: text.slice(0, 60),
        fg: `rgb(${worst!.fg.join(" ")})`,
        bg: `rgb(${worst!.bg.join(" ")})`,
        ratio: Math.round(worst!.ratio * 100) / 100,
        line: large ? 3 : 4.5,
        disabled: !!el.closest(":disabled"),
      });
    }
    return results;
  }, scope);
}

// Shows the page in the given theme, as the appearance setting does, once the colours have
// finished their transitions.
export async function showTheme(page: Page, theme: "light" | "dark"): Promise<void> {
  await page.evaluate(async (th) => {
    document.documentElement.setAttribute("data-theme", th);
    await Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {})));
  }, theme);
}
