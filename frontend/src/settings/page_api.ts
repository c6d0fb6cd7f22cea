// What each tab of the settings page gets from the page: the current
// answers of the back end and the ways to change them.
import type { LineInfo, Quote, Settings } from "../style/records";
import type { FontUse } from "./fonts";
import type { PlatformWords } from "../style/platform_words";
import type { LinkTargets } from "./model";

export interface PageState {
  settings: Settings;
  layout: LineInfo[];
  targets: LinkTargets;
  // The error text of LinkTargets, when it failed.
  targetsError: string;
  monitors: string[];
  shortcut: string;
  hideKey: string;
  version: string;
  isStore: boolean;
  storeStartup: string;
  fonts: FontUse[];
  // The system's own words (start at sign-in, the key store).
  words: PlatformWords;
}

export interface PageApi {
  state: PageState;
  // Set(line, key, value); the page redraws from the answer. Resolves true
  // when the call went through.
  set(line: number, key: string, value: string): Promise<boolean>;
  // Any other operation that answers with the settings record.
  setWith(name: string, ...args: unknown[]): Promise<boolean>;
  // An operation whose answer the page does not need; its error is shown
  // unless quiet.
  run(name: string, args?: unknown[], quiet?: boolean): void;
  // Plays a sound in the page, once, at the volume settings try sounds at.
  play(sound: string): void;
  // The quotes of every line now, and each "quotes" event after (the
  // previews show live prices); the returned function stops listening.
  quotes(): Promise<Quote[]>;
  onQuotes(fn: (batch: Quote[]) => void): () => void;
  // Shows a passing note in the status line with one action (an undo).
  offer(text: string, action: string, run: () => void): void;
  // The colour pop-up open now ("" for none).
  popup: string;
  setPopup(id: string): void;
}
