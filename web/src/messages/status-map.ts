// Engine messages and waiting reasons as a person reads them.
export const STATUS_MAP: Readonly<Record<string, string>> = {
  no_inventory: "No new ads are available right now. We’ll check again shortly.",
  daily_limit: "You’ve reached today’s paid display limit. New paid displays resume tomorrow.",
  frequency_limit: "Taking a break between ads. Delivery will resume automatically.",
  active_placement: "A display is already active on one of your devices.",
  ad_clicked: "Opening the offer inside Orvane…",
  "ads are paused": "Ads are paused. Resume whenever you like.",
  "test delivery is running": "A test preview is running. It does not earn money.",
  "quiet hours": "Quiet hours are on. Ads will resume when they end.",
  "computer is asleep; ads will resume after waking": "Ads will resume when your computer wakes up.",
  "screen is locked; ads will resume after unlocking": "Ads will resume when you unlock your computer.",
  "waiting for recent keyboard or mouse activity": "Ads will resume when you’re using your computer.",
  "menu bar is hidden or crowded; waiting until it is available":
    "Make room in your menu bar, or choose Notification card in Ad settings. Ads resume when the full ad is visible.",
  "waiting for the selected display interval": "The next ad will follow your selected frequency.",
  "waiting for the next server check": "Checking for the next eligible ad shortly.",
  "waiting for policy review":
    "Ads are waiting until the current Terms are reviewed. After agreeing, turn ads off and on again to resume.",
};
