import { useLayoutEffect, useRef, useState, type FocusEvent, type ReactNode } from "react";
import { Badge, Button, Dot, Heading, Text } from "../atoms/atoms";
import { classes } from "../classes";
import { CreditTicket } from "../credit-ticket/CreditTicket";
import { Icon } from "../icons/Icon";
import { useMediaQuery } from "../media";
import type { NavigationEntry } from "./navigation";
import { scrollClearOfHeader } from "./clear-of-header";
import { reveal } from "./reveal";
import { WorkspaceSearch } from "./WorkspaceSearch";

export interface SidebarPromo {
  /** The credit as the money display shows it. */
  amount: string;
  claim: () => void;
}

export interface WorkspaceShellProps {
  navigation: readonly NavigationEntry[];
  activePage: string;
  navigate: (name: string) => void;
  busy?: boolean;
  enabled?: boolean;
  signedIn?: boolean;
  accountLabel?: string;
  desktop?: boolean;
  revealKey?: string;
  topBanner?: ReactNode;
  sidebarPromo?: SidebarPromo | null;
  children?: ReactNode;
}

/** At this width and below there is no room for the expanded sidebar beside the page. */
const NARROW = "(max-width: 760px)";

/**
 * A control of the page that receives focus while under the header comes out below it (not every
 * web view keeps a focused element clear of a sticky header). Dialogs stay where they are.
 */
function keepFocusClearOfHeader(event: FocusEvent<HTMLDivElement>) {
  const target = event.target;
  if (target !== event.currentTarget && target.closest("dialog") === null) scrollClearOfHeader(target);
}

export function WorkspaceShell({
  navigation,
  activePage,
  navigate,
  busy = false,
  enabled = false,
  signedIn = false,
  accountLabel = "Preview workspace",
  desktop = false,
  revealKey,
  topBanner,
  sidebarPromo,
  children,
}: WorkspaceShellProps) {
  // Collapsed below the breakpoint; crossing it resets the person's choice to the layout's.
  const narrow = useMediaQuery(NARROW);
  const [collapsed, setCollapsed] = useState(narrow);
  const [layoutNarrow, setLayoutNarrow] = useState(narrow);
  if (layoutNarrow !== narrow) {
    setLayoutNarrow(narrow);
    setCollapsed(narrow);
  }
  const contentRef = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    if (contentRef.current) reveal(contentRef.current);
  }, [activePage, revealKey]);

  return (
    <>
      {topBanner}
      <div className={classes("shell", collapsed && "sidebar-collapsed")}>
        <a className="skip-link" href="#workspace-content">
          Skip to content
        </a>
        <aside className="sidebar">
          <div className="sidebar-heading">
            <span className="brand">
              <Icon name="logo" />
              <span className="brand-name">orvane</span>
            </span>
            <Button
              variant="icon"
              className="sidebar-toggle"
              aria-label={collapsed ? "Expand sidebar" : "Collapse sidebar"}
              aria-expanded={!collapsed}
              onClick={() => setCollapsed(!collapsed)}
            >
              <Icon name="sidebar" />
            </Button>
          </div>
          <div className="workspace-label">
            <Dot active />
            <span className="workspace-label-text"> Your workspace</span>
          </div>
          <nav className="main-nav" aria-label="Main navigation">
            <span className="nav-section">Workspace</span>
            {navigation.map((entry) => {
              const active = entry.name === activePage;
              return (
                <Button
                  key={entry.name}
                  variant="plain"
                  className={classes("nav-item", active && "selected")}
                  aria-label={entry.name}
                  title={entry.name}
                  aria-current={active ? "page" : undefined}
                  onClick={() => navigate(entry.name)}
                >
                  <Icon name={entry.icon} size="sm" />
                  <span className="nav-name">{entry.name}</span>
                  {active && <span className="nav-active-dot" aria-hidden="true" />}
                </Button>
              );
            })}
          </nav>
          <div className="sidebar-bottom">
            {sidebarPromo ? (
              !collapsed && (
                <CreditTicket
                  compact
                  amount={sidebarPromo.amount}
                  title="ADVERTISING CREDIT"
                  description="One campaign. No payment needed."
                  action={
                    <Button variant="primary" size="sm" disabled={busy} onClick={sidebarPromo.claim}>
                      Claim credit
                    </Button>
                  }
                />
              )
            ) : (
              <div className="sidebar-status">
                <Icon name={enabled ? "delivery" : "paused"} />
                <div className="sidebar-status-copy">
                  <Heading level={3}>{enabled ? "Ads are enabled" : "A little space. Your choice."}</Heading>
                  <Text>{enabled ? "Your desktop is open for discoveries." : "Decide when your desktop is open for discoveries."}</Text>
                </div>
              </div>
            )}
            <Button variant="plain" className="profile-button" aria-label="Account preferences" onClick={() => navigate("Preferences")}>
              <span className="avatar">
                O
                <Dot active={signedIn} />
              </span>
              <span className="profile-copy">
                <strong>{signedIn ? "Your account" : "Your workspace"}</strong>
                <small>{signedIn ? accountLabel : "Explore orvane"}</small>
              </span>
              <Icon name="settings" size="sm" />
            </Button>
          </div>
        </aside>
        <main aria-busy={busy || undefined}>
          <header className="workspace-header">
            <WorkspaceSearch navigation={navigation} navigate={navigate} />
            <div className="header-meta">
              <span className="header-platform">
                {desktop && <Icon name="monitor" size="inline" />}
                {desktop ? "Desktop workspace" : "Web workspace"}
              </span>
              <Badge className="account-badge" leading={<Dot active={signedIn} />}>
                {accountLabel}
              </Badge>
            </div>
          </header>
          <div className="page-content" id="workspace-content" tabIndex={-1} ref={contentRef} onFocus={keepFocusClearOfHeader}>
            {children}
            <footer className="workspace-footer">
              <span>
                <Icon name="logo" size="caption" /> orvane <span className="footer-version">{`v${__ORVANE_VERSION__}`}</span>
              </span>
              <span>
                <Icon name="shield" size="caption" /> Opt in. Discover. Carry on.
              </span>
            </footer>
          </div>
        </main>
      </div>
    </>
  );
}
