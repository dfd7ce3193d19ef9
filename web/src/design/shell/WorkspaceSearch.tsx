import { useEffect, useId, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";
import { Button } from "../atoms/atoms";
import { Icon } from "../icons/Icon";
import { matchEntries, type NavigationEntry } from "./navigation";

export interface WorkspaceSearchProps {
  navigation: readonly NavigationEntry[];
  navigate: (name: string) => void;
}

function modalOpen(): boolean {
  return document.querySelector("dialog[open]") !== null;
}

export function WorkspaceSearch({ navigation, navigate }: WorkspaceSearchProps) {
  const id = useId();
  const [query, setQuery] = useState("");
  const [open, setOpen] = useState(false);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const matches = matchEntries(navigation, query);

  useEffect(() => {
    const shortcut = (event: globalThis.KeyboardEvent) => {
      if (event.key.toLowerCase() !== "k" || !(event.metaKey || event.ctrlKey) || modalOpen()) return;
      event.preventDefault();
      inputRef.current?.focus();
    };
    document.addEventListener("keydown", shortcut);
    return () => document.removeEventListener("keydown", shortcut);
  }, []);

  const choose = (entry: NavigationEntry) => {
    navigate(entry.name);
    setQuery("");
    setOpen(false);
    inputRef.current?.blur();
  };

  const results = () => Array.from(listRef.current?.querySelectorAll<HTMLButtonElement>(".search-result") ?? []);

  const moveFocus = (event: KeyboardEvent, step: 1 | -1) => {
    event.preventDefault();
    if (!open) {
      setOpen(true);
      return;
    }
    const buttons = results();
    if (buttons.length === 0) return;
    const index = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const next = index === -1 ? (step === 1 ? 0 : buttons.length - 1) : (index + step + buttons.length) % buttons.length;
    buttons[next].focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLFormElement>) => {
    if (event.key === "ArrowDown") moveFocus(event, 1);
    else if (event.key === "ArrowUp") moveFocus(event, -1);
    else if (event.key === "Escape") {
      event.preventDefault();
      setOpen(false);
      inputRef.current?.focus();
    }
  };

  const onBlur = (event: FocusEvent<HTMLFormElement>) => {
    if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setOpen(false);
  };

  return (
    <form
      className="workspace-search"
      role="search"
      aria-label="Workspace navigation"
      onSubmit={(event) => {
        event.preventDefault();
        if (matches[0]) choose(matches[0]);
      }}
      onKeyDown={onKeyDown}
      onBlur={onBlur}
    >
      <Icon name="discover" size="inline" />
      <input
        ref={inputRef}
        type="search"
        className="workspace-search-input"
        aria-label="Search workspace"
        placeholder="Search your workspace…"
        aria-controls={open ? `${id}-results` : undefined}
        value={query}
        onFocus={() => setOpen(true)}
        onChange={(event) => {
          setQuery(event.target.value);
          setOpen(true);
        }}
      />
      <kbd className="search-hint" aria-hidden="true">
        Ctrl K
      </kbd>
      {open && (
        <div className="search-results" id={`${id}-results`} ref={listRef}>
          <span className="search-results-label">Go to</span>
          {matches.length === 0 ? (
            <p className="search-empty">No matching pages. Try “campaigns” or “earnings”.</p>
          ) : (
            matches.map((entry) => (
              <Button key={entry.name} variant="plain" className="search-result" onClick={() => choose(entry)}>
                <Icon name={entry.icon} size="sm" />
                <span className="search-result-name">{entry.name}</span>
                <small>{entry.description}</small>
              </Button>
            ))
          )}
        </div>
      )}
    </form>
  );
}
