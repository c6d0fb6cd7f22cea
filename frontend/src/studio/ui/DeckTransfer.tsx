// Deck export and import: the export dialog (what goes, what stays, a .deck
// file through the save dialog or a code on the clipboard), the import
// dialog (a pasted code or a .deck file, checked and previewed before it is
// added as a new deck), and a paste anywhere outside a text field that
// carries a deck code.
import { useEffect, useMemo, useState } from "preact/hooks";
import {
  CODE_PREFIX, deckCode, deckFile, exportSummary, LIMITS, LOCAL_FEED_NOTE, NO_ROOM, packageOf, previewOf, readPackage, RECONNECT_NOTE,
  roomFor, TOO_LARGE, type ReadResult,
} from "../deck_package";
import type { Deck } from "../doc";
import { plural } from "../format";
import type { Studio } from "../store";
import { useStudio } from "./context";
import { Modal } from "./Modal";

const errorText = (e: unknown) => String(e).replace(/^Error: /, "");

function ExportDialog({ deck }: { deck: Deck }) {
  const { studio, s } = useStudio();
  const [withHoldings, setWithHoldings] = useState(false);
  const [saved, setSaved] = useState<{ ok: boolean; text: string } | null>(null);
  const [code, setCode] = useState("");
  const [saving, setSaving] = useState(false);
  const sum = exportSummary(s.doc, deck);
  const pkg = () => packageOf(s.doc, deck, withHoldings);
  const close = () => studio.closeDeckDialog();

  const save = async () => {
    setSaving(true);
    setSaved(null);
    try {
      const path = await studio.op("SaveDeck", deck.nm, deckFile(pkg()));
      // A cancelled dialog gives no path and says nothing.
      if (typeof path === "string" && path !== "") setSaved({ ok: true, text: path });
    } catch (e) {
      setSaved({ ok: false, text: errorText(e) });
    } finally {
      setSaving(false);
    }
  };
  const copy = () => {
    const c = deckCode(pkg());
    setCode(c);
    studio.op("CopyText", c).catch(() => undefined);
  };

  const goes = [
    plural(sum.comps + (withHoldings ? sum.holdings : 0), "component", "components"),
    sum.alerts ? `${plural(sum.alerts, "alert condition", "alert conditions")}, switched off on arrival` : "",
    sum.feeds ? plural(sum.feeds, "news feed you added", "news feeds you added") : "",
    sum.codes ? plural(sum.codes, "index code you added", "index codes you added") : "",
  ].filter(Boolean);
  const stays = [
    sum.linked ? `Channel links and tokens — ${plural(sum.linked, "alert sent to a channel leaves", "alerts sent to a channel leave")} as “Toast + sound”` : "Channel links and tokens",
    "Your broker key and every other key",
    sum.holdings && !withHoldings ? "Your holdings" : "",
  ].filter(Boolean);

  return (
    <Modal title={`Export “${deck.nm || "Unnamed deck"}”`} onClose={close} class="transfer">
      <div class="transfer-cols">
        <div>
          <h3>Goes with the deck</h3>
          <ul class="plain-list">
            {goes.map((t) => (
              <li key={t}>{t}</li>
            ))}
          </ul>
        </div>
        <div>
          <h3>Stays here</h3>
          <ul class="plain-list">
            {stays.map((t) => (
              <li key={t}>{t}</li>
            ))}
          </ul>
        </div>
      </div>
      {sum.holdings > 0 && (
        <label class="check-row">
          <input
            type="checkbox"
            checked={withHoldings}
            onChange={(e) => {
              setWithHoldings((e.currentTarget as HTMLInputElement).checked);
              setCode("");
              setSaved(null);
            }}
          />
          Include my holdings — they arrive as a hand-picked list
        </label>
      )}
      <div class="dialog-buttons spread">
        <button type="button" class="cancel" onClick={close}>
          Close
        </button>
        <span class="grow" />
        <button type="button" onClick={copy}>
          Copy as code
        </button>
        <button type="button" class="primary" disabled={saving} onClick={() => void save()}>
          Save .deck file
        </button>
      </div>
      <p class={saved?.ok === false ? "note bad" : "note"} role="status">
        {saved && (saved.ok ? `Saved. ${saved.text}` : `Not saved — ${saved.text}`)}
      </p>
      {code && (
        <label class="field">
          <span class="field-label">Deck code · on the clipboard</span>
          <textarea class="code" readOnly rows={4} value={code} onFocus={(e) => (e.currentTarget as HTMLTextAreaElement).select()} />
        </label>
      )}
    </Modal>
  );
}

// A file too large to be a deck is refused before it is read.
const MAX_FILE_BYTES = LIMITS.chars * 4;

function ImportDialog({ initial }: { initial: string }) {
  const { studio } = useStudio();
  const [text, setText] = useState(initial);
  const [file, setFile] = useState<{ name: string; text: string; tooLarge: boolean } | null>(null);
  const source = file ? file.text : text;
  const read = useMemo((): ReadResult => {
    if (file?.tooLarge) return { kind: "bad", error: TOO_LARGE };
    const got = readPackage(source);
    return got.kind === "ok" && !roomFor(studio.state.doc, got.pkg) ? { kind: "bad", error: NO_ROOM } : got;
  }, [source, file]);
  const close = () => studio.closeDeckDialog();
  const add = () => {
    if (read.kind !== "ok") return;
    const id = studio.importDeck(read.pkg);
    studio.closeDeckDialog();
    studio.set({ focus: `deckname-${id}` });
  };
  const preview = read.kind === "ok" ? previewOf(read.pkg, read.refused) : null;

  return (
    <Modal title="Import a deck" onClose={close} onEnter={add} class="transfer">
      <p class="why">Paste a deck code, or open a .deck file. The deck arrives as a new deck; nothing you have changes.</p>
      <label class="field">
        <span class="field-label">Deck code</span>
        <textarea
          class="code"
          rows={4}
          value={file ? "" : text}
          placeholder={file ? `From ${file.name}` : `${CODE_PREFIX}…`}
          spellcheck={false}
          onInput={(e) => {
            setFile(null);
            setText((e.currentTarget as HTMLTextAreaElement).value);
          }}
        />
      </label>
      <label class="field">
        <span class="field-label">Or a .deck file</span>
        <input
          type="file"
          accept=".deck,application/json,text/plain"
          onChange={async (e) => {
            const f = (e.currentTarget as HTMLInputElement).files?.[0];
            if (!f) return;
            const tooLarge = f.size > MAX_FILE_BYTES;
            setFile({ name: f.name, text: tooLarge ? "" : await f.text(), tooLarge });
          }}
        />
      </label>
      {read.kind === "bad" && (
        <p class="note bad" role="alert">
          {read.error}
        </p>
      )}
      {preview && (
        <div class="preview-box" aria-label="What arrives">
          <p>
            <b>{preview.name}</b> <span class="dim">· {preview.market}</span>
          </p>
          <ul class="plain-list">
            {preview.comps.length === 0 && <li class="dim">No components</li>}
            {preview.comps.map((c, i) => (
              <li key={i}>
                {c.name} <span class="dim">· {c.kind}</span> {c.note && <span class="note-inline">{c.note}</span>}
              </li>
            ))}
            {preview.alerts > 0 && (
              <li>
                {plural(preview.alerts, "alert", "alerts")}, switched off {preview.reconnect && <span class="note-inline">{RECONNECT_NOTE}</span>}
              </li>
            )}
            {preview.feeds.length > 0 && (
              <li>
                News feeds:{" "}
                {preview.feeds.map((f, i) => (
                  <span key={i} class="feed-host">
                    {i > 0 && ", "}
                    {f.name} <span class="dim">· {f.host}</span>
                  </span>
                ))}
              </li>
            )}
            {preview.refused.map((f, i) => (
              <li key={`r${i}`} class="bad">
                {f.name} <span class="dim">· {f.host}</span> <span class="note-inline">{LOCAL_FEED_NOTE}</span>
              </li>
            ))}
            {preview.codes.length > 0 && <li>Index codes: {preview.codes.join(", ")}</li>}
          </ul>
        </div>
      )}
      <div class="dialog-buttons">
        <button type="button" class="cancel" onClick={close}>
          Cancel
        </button>
        <button type="button" class="primary" disabled={read.kind !== "ok"} onClick={add}>
          Add as a new deck
        </button>
      </div>
    </Modal>
  );
}

export function DeckDialogs() {
  const { s } = useStudio();
  const dlg = s.deckDialog;
  if (!dlg || s.phase !== "ready") return null;
  if (dlg.kind === "import") return <ImportDialog key={dlg.text} initial={dlg.text} />;
  const deck = s.doc.decks.find((d) => d.id === dlg.deckId);
  return deck ? <ExportDialog deck={deck} /> : null;
}

const NOT_TEXT = new Set(["checkbox", "radio", "button", "submit", "reset", "file", "range", "color", "image"]);

function isTextField(el: EventTarget | null): boolean {
  if (el instanceof HTMLTextAreaElement) return true;
  if (el instanceof HTMLInputElement) return !NOT_TEXT.has(el.type);
  return el instanceof HTMLElement && el.isContentEditable;
}

// A deck code pasted anywhere outside a text field opens Import with it.
export function useDeckPaste(studio: Studio): void {
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      if (studio.state.phase !== "ready" || isTextField(e.target) || isTextField(document.activeElement)) return;
      const text = e.clipboardData?.getData("text/plain") ?? "";
      if (!text.trimStart().startsWith(CODE_PREFIX)) return;
      e.preventDefault();
      studio.openDeckDialog({ kind: "import", text });
    };
    document.addEventListener("paste", onPaste);
    return () => document.removeEventListener("paste", onPaste);
  }, [studio]);
}
