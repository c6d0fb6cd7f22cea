// What each tab of the settings page gets from the page: the current
// answers of the back end and the ways to change them.
import type { LineInfo, Settings } from "../style/records";
import type { FontUse } from "./fonts";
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
  // The colour pop-up open now ("" for none).
  popup: string;
  setPopup(id: string): void;
}
