// Where the user left a page (its tab, selection and scroll positions),
// kept by the back end for as long as the program runs. A window lets its
// page go a while after it was closed; the page that loads when it is
// opened again reads this and comes back where the user was.
export type Call = (name: string, ...args: unknown[]) => Promise<unknown>;
export type Place = Record<string, unknown>;

const isObj = (v: unknown): v is Place => typeof v === "object" && v !== null && !Array.isArray(v);

// The place last kept for the page; null when none, or when it cannot be read.
export async function recallPlace(call: Call, page: string): Promise<Place | null> {
  try {
    const text = await call("PageState", page);
    if (typeof text !== "string" || text === "") return null;
    const place: unknown = JSON.parse(text);
    return isObj(place) ? place : null;
  } catch {
    return null;
  }
}

// Keeps the page's place: a short while after the last change, and at once
// when the page is hidden or let go. Only a changed place is sent.
export class PlaceKeeper {
  private sent = "";
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private call: Call,
    private page: string,
    private read: () => Place,
    private delayMs = 250,
  ) {}

  keep(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => this.flush(), this.delayMs);
  }

  flush(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    const text = JSON.stringify(this.read());
    if (text === this.sent) return;
    this.sent = text;
    this.call("SetPageState", this.page, text).catch(() => {
      this.sent = ""; // tried again with the next change
    });
  }

  // Flushes when the page is hidden or unloaded; returns the undo.
  flushOnHide(): () => void {
    const hidden = () => document.visibilityState === "hidden" && this.flush();
    const gone = () => this.flush();
    document.addEventListener("visibilitychange", hidden);
    window.addEventListener("pagehide", gone);
    return () => {
      document.removeEventListener("visibilitychange", hidden);
      window.removeEventListener("pagehide", gone);
      if (this.timer !== null) clearTimeout(this.timer);
    };
  }
}

// The scroll positions of the elements marked data-scroll="NAME".
export function scrollsOf(root: ParentNode): Record<string, number> {
  const out: Record<string, number> = {};
  for (const el of root.querySelectorAll<HTMLElement>("[data-scroll]")) if (el.scrollTop > 0) out[el.dataset.scroll!] = Math.round(el.scrollTop);
  return out;
}

// Scrolls the marked elements back; true when each one there could be set.
export function restoreScrolls(root: ParentNode, scrolls: unknown): boolean {
  if (!isObj(scrolls)) return true;
  let all = true;
  for (const el of root.querySelectorAll<HTMLElement>("[data-scroll]")) {
    const want = scrolls[el.dataset.scroll!];
    if (typeof want !== "number" || want <= 0) continue;
    el.scrollTop = want;
    if (Math.abs(el.scrollTop - want) > 1) all = false;
  }
  return all;
}
