declare module "duo-icons" {
  /** Inner SVG markup of each glyph, by name. */
  export const icons: Record<string, string>;
}
