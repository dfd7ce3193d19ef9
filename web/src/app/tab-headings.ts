// The title and description of each tab's page heading.
import type { AccountSummary } from "../client/account";
import { isRecord } from "../client/records";
import type { Tab } from "../workspace/tabs";

export interface TabHeading {
  title: string;
  description: string;
}

export function tabHeading(tab: Tab, me: AccountSummary | null): TabHeading {
  switch (tab) {
    case "Overview":
      return { title: "Make room for something worthwhile.", description: "A quiet place for sponsored discoveries, with you in control." };
    case "Offers":
      return { title: "Discover. Save. Get in touch.", description: "Explore offers and contact advertisers inside Orvane." };
    case "Campaigns":
      return {
        title: "A small ad. A real audience.",
        description:
          isRecord(me?.settings) && me.settings.campaign_review_required === true
            ? "Create a campaign for review, then fund and start it."
            : "Create, fund and manage your campaigns.",
      };
    case "Earnings":
      return { title: "Every display, accounted for.", description: "View your balance, display history and withdrawal requests." };
    case "Reports":
      return { title: "See where your attention goes.", description: "Real delivery records, grouped by day, category and placement." };
    case "Support":
      return { title: "Help when you need it.", description: "Send a private request, read responses and manage your account data." };
    case "Preferences":
      return { title: "Set your own rhythm.", description: "Choose where ads appear and when your desktop stays quiet." };
  }
}
