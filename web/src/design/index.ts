// The design system: tokens and component rules (styles/) and the components built on them.
import "./styles/tokens.css";
import "./styles/base.css";
import "./styles/components.css";
import "./styles/credit-ticket.css";
import "./styles/shell.css";

export * from "./atoms/atoms";
export * from "./molecules/molecules";
export { Icon, type IconSize } from "./icons/Icon";
export { ICON_NAMES, type IconName } from "./icons/glyphs";
export { Dialog } from "./dialog/Dialog";
export { CreativeShowcase, type CreativeMode } from "./creative/CreativeShowcase";
export { creativeTextColour } from "./creative/text-colour";
export { localDate, localDateTime } from "./date-time";
export { CreditTicket } from "./credit-ticket/CreditTicket";
export { WorkspaceShell, type SidebarPromo } from "./shell/WorkspaceShell";
export { scrollClearOfHeader } from "./shell/clear-of-header";
export type { NavigationEntry } from "./shell/navigation";
