// The daily bars of the timeline: one bar per UTC day of the reply's period, missing days empty.
import type { DailyRecord } from "../../client/reports";
import { periodDays } from "./period";

export interface Bar {
  day: string;
  completed: number;
  /** Per cent of the chart's height, at least 2 so that an empty day still shows. */
  height: number;
  empty: boolean;
}

export interface Chart {
  bars: Bar[];
  peak: number;
}

/** The chart of a period, or null when the period cannot be drawn. */
export function dailyChart(from: string, to: string, daily: readonly DailyRecord[]): Chart | null {
  const days = periodDays(from, to);
  if (days === null) return null;
  const counts = new Map<string, number>();
  for (const record of daily) if (!counts.has(record.day)) counts.set(record.day, record.completed);
  const values = days.map((day) => counts.get(day) ?? 0);
  const peak = Math.max(1, ...values);
  return {
    peak,
    bars: days.map((day, index) => {
      const completed = values[index];
      return { day, completed, height: Math.max(2, (completed / peak) * 100), empty: completed === 0 };
    }),
  };
}
