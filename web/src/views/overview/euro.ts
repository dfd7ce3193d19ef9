// The workspace's euro amounts from micros: two decimals unless a place asks for four.
export function euroText(micros: number, decimals: 2 | 4 = 2): string {
  return `€${(micros / 1_000_000).toFixed(decimals)}`;
}
