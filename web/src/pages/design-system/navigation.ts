import type { NavigationEntry } from "../../design";

export const CATALOGUE_NAVIGATION: readonly NavigationEntry[] = [
  { name: "Foundations", icon: "palette", description: "Colors, type, spacing and shape" },
  { name: "Atoms", icon: "overview", description: "Buttons, inputs, badges and icons" },
  { name: "Molecules", icon: "campaign", description: "Fields, cards, settings and feedback" },
  { name: "Organisms", icon: "monitor", description: "Tables, navigation and dialogs" },
  { name: "Templates", icon: "sidebar", description: "Shared layouts and page composition" },
];
