import { useId, useState } from "react";
import { classes } from "../classes";
import { Icon } from "../icons/Icon";
import { creativeTextColour } from "./text-colour";

export type CreativeMode = "menu" | "card";

export interface CreativeShowcaseProps {
  headline?: string;
  color?: string;
  image?: { preview: string } | null;
  fit?: "contain" | "cover" | "fill";
  mode?: CreativeMode;
  onModeChange?: (mode: CreativeMode) => void;
  disabled?: boolean;
  helperText?: string;
}

const STYLES: ReadonlyArray<{ mode: CreativeMode; label: string; glyph: "sidebar" | "monitor" }> = [
  { mode: "menu", label: "Menu bar", glyph: "sidebar" },
  { mode: "card", label: "Notification", glyph: "monitor" },
];

/** The ad preview: a desktop mock showing the creative in the chosen style. */
export function CreativeShowcase({
  headline,
  color,
  image,
  fit = "contain",
  mode,
  onModeChange,
  disabled = false,
  helperText = "Preview one sponsored format at a time.",
}: CreativeShowcaseProps) {
  const id = useId();
  const [ownMode, setOwnMode] = useState<CreativeMode>("menu");
  const style = mode ?? ownMode;
  const shownHeadline = headline || "A little inspiration for your day";
  const background = color || "#35251f";
  const choose = (next: CreativeMode) => {
    if (disabled) return;
    if (mode === undefined) setOwnMode(next);
    onModeChange?.(next);
  };

  const preview = (
    <div className={`ad-preview ad-preview-${style}`} style={{ background, color: creativeTextColour(background) }}>
      <span className="ad-logo">
        {image?.preview ? <img src={image.preview} alt="Your creative" style={{ objectFit: fit }} /> : <Icon name="logo" />}
      </span>
      <span className="ad-copy">
        {style === "card" && <small className="ad-label">SPONSORED</small>}
        <strong title={shownHeadline}>{shownHeadline}</strong>
        {style === "menu" && <small className="ad-label">Ad</small>}
      </span>
    </div>
  );

  return (
    <div className="creative-showcase">
      <fieldset className="creative-style-switch" disabled={disabled} aria-describedby={`${id}-help`}>
        <legend>Display style</legend>
        {STYLES.map((option) => (
          <label key={option.mode} className={classes("creative-style-option", style === option.mode && "is-selected")}>
            <input
              type="radio"
              name={`display-style-${id}`}
              value={option.mode}
              checked={style === option.mode}
              onChange={() => choose(option.mode)}
            />
            <Icon name={option.glyph} size="caption" />
            <span>{option.label}</span>
          </label>
        ))}
      </fieldset>
      <p id={`${id}-help`} className="field-help">
        {helperText}
      </p>
      <div className="creative-desktop creative-corner-stage">
        <div className="creative-menu-bar" role="group" aria-label="Menu bar preview">
          {style === "menu" && preview}
          <span className="creative-status-glyphs" aria-hidden="true">
            <span className="status-wifi" />
            <span className="status-control-centre" />
            <span className="status-battery" />
          </span>
          <span className="creative-clock">
            <span>Tue 15 Sep</span> <span>9:41</span>
          </span>
        </div>
        {style === "card" && (
          <div className="creative-card-placement" role="group" aria-label="Notification card preview">
            {preview}
          </div>
        )}
      </div>
    </div>
  );
}
