// The workspace's icon names, each drawn by one two-layer glyph of the duo-icons set.
import { icons } from "duo-icons";

export const GLYPHS = {
  overview: icons.dashboard,
  campaign: icons.slideshow,
  wallet: icons.credit_card,
  settings: icons.settings,
  discover: icons.compass,
  sidebar: icons.menu,
  monitor: icons.airplay,
  clock: icons.clock,
  shield: icons.approved,
  plus: icons.add_circle,
  delivery: icons.bell_badge,
  paused: icons.moon_2,
  sparkles: icons.confetti,
  check: icons.check_circle,
  bank: icons.bank,
  globe: icons.world,
  info: icons.info,
  warning: icons.alert_triangle,
  user: icons.user,
  palette: icons.palette,
  calendar: icons.calendar,
} as const satisfies Record<string, string>;

export type IconName = keyof typeof GLYPHS | "logo";

export const ICON_NAMES: readonly IconName[] = ["logo", ...(Object.keys(GLYPHS) as (keyof typeof GLYPHS)[])];
