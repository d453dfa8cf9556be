import { Folder, Settings } from "lucide-react";
import { memo } from "react";
import logo from "../assets/logo.png";
import { usePrefs } from "../i18n/prefs";
import { DOCS_URL, MARKET_URL } from "../lib/links";
import type { PanelModel } from "../model";
import { CloudCard, ErrorCard, LoginBanners } from "./Banners";
import { PhaseCard } from "./PhaseCard";
import { COLUMN, cx, IconButton, ViewBody } from "./ui";

// Renders again only when the model changes (ControlPanel keeps it while nothing changed).
export const MainView = memo(function MainView({ m }: { m: PanelModel }) {
  const { t } = usePrefs();
  return (
    <div className="flex h-full flex-col">
      <header className={cx(COLUMN, "flex items-center gap-2.5 px-4 pt-4 pb-3")}>
        <img src={logo} alt="" className="size-9 rounded-lg" />
        <h1 className="text-[17px] font-semibold">Morvane</h1>
        <span className="rounded-full bg-primary/10 px-2 py-0.5 text-[11px] font-medium text-primary-text">
          Desktop {t.beta}
        </span>
        {m.status && <span className="text-[11px] text-muted-foreground">v{m.status.app_version}</span>}
        <IconButton label={t.openSettings} className="ml-auto border-0 bg-transparent" onClick={m.openSettings}>
          <Settings className="size-4" />
        </IconButton>
      </header>
      <ViewBody>
        <div className={cx(COLUMN, "flex flex-col gap-3 px-4 pb-4 [&>*]:shrink-0")}>
          <PhaseCard m={m} />
          <LoginBanners login={m.login} call={m.call} />
          {m.shownError && !m.busy && (
            <ErrorCard error={m.shownError} errorOf={m.actionErrorOf} phase={m.phase} run={m.run} call={m.call} />
          )}
          <CloudCard call={m.call} />
        </div>
      </ViewBody>
      <footer className="border-t">
        {/* Labels never break; in a narrow window the links move below the folders instead. */}
        <div className={cx(COLUMN, "flex flex-wrap items-center gap-y-0.5 px-3 py-2 text-[12px]")}>
          <div className="flex gap-1">
            <FooterButton onClick={() => m.call("open_folder", { kind: "logs" })} icon>
              {t.logsFolder}
            </FooterButton>
            <FooterButton onClick={() => m.call("open_folder", { kind: "data" })} icon>
              {t.dataFolder}
            </FooterButton>
          </div>
          <div className="ml-auto flex gap-1">
            <FooterButton onClick={() => m.call("open_link", { url: DOCS_URL })}>{t.footerDocs}</FooterButton>
            <FooterButton onClick={() => m.call("open_link", { url: MARKET_URL })}>{t.footerMarket}</FooterButton>
          </div>
        </div>
      </footer>
    </div>
  );
});

function FooterButton({ onClick, icon, children }: { onClick: () => void; icon?: boolean; children: string }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="inline-flex items-center gap-1 whitespace-nowrap rounded px-2 py-1 text-muted-foreground hover:bg-muted hover:text-foreground"
    >
      {icon && <Folder className="size-3.5" />}
      {children}
    </button>
  );
}
