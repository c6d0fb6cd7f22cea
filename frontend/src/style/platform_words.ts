// The system's own words that pages use (PlatformWords of the back end):
// each build names its own start-at-sign-in switch, key store and
// notifications. NEUTRAL_WORDS stand in while the back end has not answered.
export interface PlatformWords {
  startup: string;
  keyStore: string;
  notification: string;
  dataFolder: string;
}
export const NEUTRAL_WORDS: PlatformWords = {
  startup: "Start when I sign in",
  keyStore: "the system's key store",
  notification: "Desktop notification",
  dataFolder: "",
};
export function platformWordsOf(value: unknown): PlatformWords {
  const v = typeof value === "object" && value !== null ? (value as Record<string, unknown>) : {};
  const pick = (k: keyof PlatformWords) => (typeof v[k] === "string" && v[k] ? (v[k] as string) : NEUTRAL_WORDS[k]);
  return { startup: pick("startup"), keyStore: pick("keyStore"), notification: pick("notification"), dataFolder: pick("dataFolder") };
}
