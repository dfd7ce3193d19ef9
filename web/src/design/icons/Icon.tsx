import { createElement, type ReactElement, type ReactNode } from "react";
import appIcon from "../../assets/app-icon.png";
import { GLYPHS, type IconName } from "./glyphs";

export type IconSize = "caption" | "inline" | "sm" | "md" | "lg";

const SVG_NS = "http://www.w3.org/2000/svg";
const cache = new Map<string, ReactNode[]>();

function camelCase(name: string): string {
  if (name === "class") return "className";
  return name.replace(/[-:]([a-z])/g, (_match, letter: string) => letter.toUpperCase());
}

function toReact(node: Element, key: number): ReactElement {
  const props: Record<string, string | number> = { key };
  for (const attribute of Array.from(node.attributes)) props[camelCase(attribute.name)] = attribute.value;
  return createElement(node.localName, props, ...Array.from(node.children).map(toReact));
}

// The icon set ships its glyphs as SVG markup; they become React elements once per name.
function glyph(name: keyof typeof GLYPHS): ReactNode[] {
  let elements = cache.get(name);
  if (!elements) {
    const parsed = new DOMParser().parseFromString(`<svg xmlns="${SVG_NS}">${GLYPHS[name]}</svg>`, "image/svg+xml");
    elements = Array.from(parsed.documentElement.children).map(toReact);
    cache.set(name, elements);
  }
  return elements;
}

export interface IconProps {
  name: IconName;
  size?: IconSize;
  className?: string;
}

export function Icon({ name, size, className }: IconProps) {
  const classes = ["icon", className].filter(Boolean).join(" ");
  const style = size ? ({ "--icon-size": `var(--icon-${size})` } as React.CSSProperties) : undefined;
  if (name === "logo") {
    return <img className={`${classes} brand-icon`} src={appIcon} alt="" draggable={false} aria-hidden="true" style={style} />;
  }
  return (
    <svg
      className={classes}
      xmlns={SVG_NS}
      viewBox="0 0 24 24"
      fill="currentColor"
      aria-hidden="true"
      focusable="false"
      style={style}
    >
      {glyph(name)}
    </svg>
  );
}
