// Column ②: the selected component — its name, the decks that use it, the
// form of its kind, and its current list, where each symbol is kept (✓) or
// set aside (–).
import { useState } from "preact/hooks";
import { NEWS_LANGS, NEWS_TOPICS, REGIONS, STATUS_TEXT, type Publisher } from "../catalogue";
import type { Comp } from "../doc";
import { priceOf } from "../prices";
import { isWebAddress } from "../publish";
import { compResult, cryptoEx, decksUsing, indexInScope, publisherInScope, rowsInScope } from "../rules";
import { isIndexKind, isRanked, kindInfo } from "../vocab";
import { useStudio } from "./context";
import { QuoteCells } from "./QuoteCells";
import { opts, Select, TextField } from "./controls";
import { ROW_HEIGHT, VirtualRows } from "./VirtualRows";
import { Conditions, CryptoScope, RankForm, StockScope } from "./ScopeForms";
import { SourceNotes, sourceNotes } from "./SourceNotes";

const MAX_MATCHES = 12;

// The symbols a market offers for typing in, with a price where known.
function useSymbolIndex(mk: Comp["mk"]) {
  const { s } = useStudio();
  if (mk === "EQ") return s.cat.stocks.map((r) => ({ s: r.s, nm: r.nm, px: r.px, chg: r.chg }));
  if (mk === "CR") {
    const seen = new Map<string, { s: string; nm: string; px: number; chg: number }>();
    for (const r of s.cat.coins) if (!seen.has(r.s)) seen.set(r.s, { s: r.s, nm: r.nm, px: r.px, chg: r.chg });
    return [...seen.values()];
  }
  return [];
}

function HoldForm({ c }: { c: Comp }) {
  const { studio, s } = useStudio();
  const mk = c.mk === "EQ" ? "EQ" : "CR";
  const known = useSymbolIndex(mk);
  const [text, setText] = useState("");
  const [note, setNote] = useState("");
  const held = s.doc.hold[mk];
  const sel = c.sel ?? [];
  const add = () => {
    const want = text.trim().toUpperCase();
    const hit = known.find((k) => k.s.toUpperCase() === want);
    if (!hit) {
      setNote(want ? `${want} is not a ${mk === "EQ" ? "stock" : "coin"} symbol we know.` : "");
      return;
    }
    studio.addHolding(mk, hit.s);
    if (!sel.includes(hit.s)) studio.updateComp(c.id, { sel: [...sel, hit.s] });
    setText("");
    setNote("");
  };
  return (
    <fieldset class="hold">
      <legend>Your holdings</legend>
      {held.length === 0 && <p class="tip">Type a symbol you hold and press Enter.</p>}
      <ul class="checklist">
        {held.map((sym) => (
          <li key={sym}>
            <label>
              <input
                type="checkbox"
                checked={sel.includes(sym)}
                onChange={(e) => studio.updateComp(c.id, { sel: (e.currentTarget as HTMLInputElement).checked ? [...sel, sym] : sel.filter((x) => x !== sym) })}
              />
              <span>{sym}</span>
            </label>
            <button
              type="button"
              class="small"
              aria-label={`${sym} sold`}
              onClick={() =>
                studio.confirm(`Sold ${sym}?`, [`${sym} leaves your holdings and every holdings component.`], "Sold", () => studio.sold(mk, sym))
              }
            >
              ✕ sold
            </button>
          </li>
        ))}
      </ul>
      <div class="add-row">
        <TextField label="Add a holding" value={text} list={`known-${mk}`} onInput={setText} onKeyDown={(e) => e.key === "Enter" && add()} />
        <button type="button" class="small" onClick={add}>
          Add
        </button>
      </div>
      <datalist id={`known-${mk}`}>
        {known.slice(0, 400).map((k) => (
          <option key={k.s} value={k.s}>
            {k.nm}
          </option>
        ))}
      </datalist>
      <p class="note" role="status">
        {note}
      </p>
    </fieldset>
  );
}

// Hand-picked: a search within the scope, up to 12 matches to add. The
// arrow keys move the highlight, Enter adds the highlighted match, and the
// query clears for the next one; symbols in the list already are named as
// such rather than left out silently.
function PickForm({ c }: { c: Comp }) {
  const { studio, s } = useStudio();
  const [q, setQ] = useState("");
  const [hl, setHl] = useState(0);
  const [note, setNote] = useState("");
  const list = c.list ?? [];
  const needle = q.trim().toLowerCase();
  let matches: { s: string; nm: string }[] = [];
  let listed: string[] = [];
  if (needle) {
    const hits = rowsInScope(c, s.cat).filter((r) => r.s.toLowerCase().includes(needle) || r.nm.toLowerCase().includes(needle));
    matches = hits.filter((r) => !list.includes(r.s)).slice(0, MAX_MATCHES);
    listed = [...new Set(hits.filter((r) => list.includes(r.s)).map((r) => r.s))];
  }
  const exact = listed.find((x) => x.toLowerCase() === needle);
  const already = exact ? [exact] : matches.length === 0 ? listed.slice(0, 3) : [];
  const at = Math.min(hl, Math.max(0, matches.length - 1));
  const add = (sym: string) => {
    studio.updateComp(c.id, { list: [...list, sym] });
    setQ("");
    setHl(0);
    setNote(`${sym} added.`);
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      if (matches.length === 0) return;
      e.preventDefault();
      setHl((at + (e.key === "ArrowDown" ? 1 : matches.length - 1)) % matches.length);
    } else if (e.key === "Enter") {
      e.preventDefault();
      if (matches[at]) add(matches[at].s);
    }
  };
  const matchId = (sym: string) => `match-${c.id}-${sym}`;
  return (
    <>
      {c.mk === "CR" ? <CryptoScope c={c} /> : <StockScope c={c} />}
      <fieldset>
        <legend>Add symbols</legend>
        <TextField
          label="Find a symbol or name"
          value={q}
          onInput={(v) => (setQ(v), setHl(0), setNote(""))}
          onKeyDown={onKey}
          activeDescendant={matches[at] ? matchId(matches[at].s) : undefined}
        />
        <ul class="matches" aria-label="Matches">
          {matches.map((m, i) => (
            <li key={m.s}>
              <button
                type="button"
                id={matchId(m.s)}
                class={i === at ? "match hl" : "match"}
                aria-current={i === at ? "true" : undefined}
                onClick={() => add(m.s)}
              >
                <b>{m.s}</b> <span>{m.nm}</span>
              </button>
            </li>
          ))}
          {needle && matches.length === 0 && already.length === 0 && <li class="tip">No match in this scope.</li>}
        </ul>
        <p class="note" role="status">
          {already.length > 0 ? `${listFormat(already)} ${already.length === 1 ? "is" : "are"} already in the list.` : note}
        </p>
      </fieldset>
    </>
  );
}

// "A", "A and B", "A, B and C".
export function listFormat(items: readonly string[]): string {
  if (items.length <= 1) return items.join("");
  return `${items.slice(0, -1).join(", ")} and ${items[items.length - 1]}`;
}

function IndexForm({ c }: { c: Comp }) {
  const { studio, s } = useStudio();
  const list = c.list ?? [];
  const [code, setCode] = useState("");
  if (c.k === "ix_mine") {
    const add = () => {
      const v = code.trim().toUpperCase();
      if (v && !list.includes(v)) studio.updateComp(c.id, { list: [...list, v] });
      setCode("");
    };
    return (
      <fieldset>
        <legend>Your codes</legend>
        <div class="add-row">
          <TextField label="Add a code" value={code} onInput={setCode} onKeyDown={(e) => e.key === "Enter" && add()} />
          <button type="button" class="small" onClick={add}>
            Add
          </button>
        </div>
      </fieldset>
    );
  }
  const countries = REGIONS.flatMap(([, cs]) => cs.map(([n]) => n));
  const items = s.cat.indexes.filter((i) => indexInScope(c, i));
  return (
    <>
      <fieldset class="form-grid">
        <legend>Scope</legend>
        <Select label="Region" value={c.reg || "All"} options={opts(["All", "Asia", "Americas", "Europe", "Global"])} onChange={(v) => studio.updateComp(c.id, { reg: v })} />
        <Select label="Country" value={c.cty || "All"} options={opts(["All", ...countries, "Global"])} onChange={(v) => studio.updateComp(c.id, { cty: v })} />
      </fieldset>
      <fieldset>
        <legend>{kindInfo(c.k).name}</legend>
        <ul class="checklist">
          {items.map((i) => (
            <li key={i.s}>
              <label>
                <input
                  type="checkbox"
                  checked={list.includes(i.s)}
                  onChange={(e) => studio.updateComp(c.id, { list: (e.currentTarget as HTMLInputElement).checked ? [...list, i.s] : list.filter((x) => x !== i.s) })}
                />
                <span>{i.s}</span>
                <span class="dim">{i.cty}</span>
              </label>
            </li>
          ))}
          {items.length === 0 && <li class="tip">Nothing in this scope.</li>}
        </ul>
      </fieldset>
    </>
  );
}

function PublisherRow({ p, on, toggle }: { p: Publisher; on: boolean; toggle(on: boolean): void }) {
  const blocked = p.status === "licence";
  return (
    <li>
      <label title={STATUS_TEXT[p.status]} class={blocked ? "off" : ""}>
        <input type="checkbox" checked={on} disabled={blocked} onChange={(e) => toggle((e.currentTarget as HTMLInputElement).checked)} />
        <span>{p.name}</span>
        <span class={`status ${p.status}`}>{STATUS_TEXT[p.status]}</span>
      </label>
    </li>
  );
}

function NewsForm({ c }: { c: Comp }) {
  const { studio, s } = useStudio();
  const list = c.list ?? [];
  const [addr, setAddr] = useState("");
  const [prompt, setPrompt] = useState("");
  const toggle = (name: string, on: boolean) => studio.updateComp(c.id, { list: on ? [...list, name] : list.filter((x) => x !== name) });
  const keywords = <TextField label="Keywords (comma-separated; empty for every headline)" value={c.kw ?? ""} onInput={(v) => studio.updateComp(c.id, { kw: v })} />;
  if (c.k === "nw_mine") {
    // Only a web address with its scheme; the source is named after its host.
    const add = () => {
      const v = addr.trim();
      let host = "";
      try {
        if (isWebAddress(v)) host = new URL(v).hostname.replace(/^www\./i, "");
      } catch {
        host = "";
      }
      setAddr("");
      if (!host) {
        setPrompt("That is not a web address — it should start with https://");
        return;
      }
      setPrompt("");
      studio.addMyFeed(host, v);
      if (!list.includes(host)) studio.updateComp(c.id, { list: [...list, host] });
    };
    return (
      <fieldset>
        <legend>Your feeds</legend>
        <div class="add-row">
          <TextField label="Feed address" value={addr} placeholder={prompt || "https://…"} onInput={setAddr} onKeyDown={(e) => e.key === "Enter" && add()} />
          <button type="button" class="small" onClick={add}>
            Add
          </button>
        </div>
        <p class="note" role="status">
          {prompt}
        </p>
        {keywords}
      </fieldset>
    );
  }
  const pubs = s.cat.pubs.filter((p) => p.status !== "mine" && publisherInScope(c, p));
  const countries = ["All", ...new Set(s.cat.pubs.filter((p) => p.status !== "mine").map((p) => p.cty))];
  return (
    <>
      {keywords}
      <fieldset class="form-grid">
        <legend>Scope</legend>
        <Select label="Language" value={c.lang || "Any"} options={opts(NEWS_LANGS)} onChange={(v) => studio.updateComp(c.id, { lang: v })} />
        <Select label="Country" value={c.cty || "All"} options={opts(countries)} onChange={(v) => studio.updateComp(c.id, { cty: v })} />
        <Select wide label="Topic" value={c.topic || "Markets & economy"} options={opts(NEWS_TOPICS)} onChange={(v) => studio.updateComp(c.id, { topic: v })} />
      </fieldset>
      <fieldset>
        <legend>Publishers</legend>
        <ul class="checklist pubs">
          {pubs.map((p) => (
            <PublisherRow key={p.name} p={p} on={list.includes(p.name)} toggle={(on) => toggle(p.name, on)} />
          ))}
        </ul>
      </fieldset>
    </>
  );
}

function CurrentList({ c }: { c: Comp }) {
  const { studio, s } = useStudio();
  const result = compResult(c, studio.ctx());
  const removable = c.k === "pick" || isIndexKind(c.k) || c.mk === "NW";
  let empty = "Nothing yet.";
  if (isRanked(c.k) && c.mk === "EQ" && !s.brokers.length) empty = "Rankings of stocks need your broker connection.";
  else if (isRanked(c.k) && c.mk === "CR" && !s.doc.conn.cr.includes(cryptoEx(c))) empty = `${cryptoEx(c)} is not among your chosen exchanges, so this brings nothing yet.`;
  return (
    <section class="current" aria-labelledby={`cur-${c.id}`}>
      <h3 id={`cur-${c.id}`}>
        Current list <span class="dim">· {result.length}</span>
      </h3>
      {result.length === 0 && (
        <p class="tip">
          {empty}
          {empty.includes("chosen exchanges") && (
            <>
              {" "}
              <button type="button" class="link" onClick={() => studio.set({ panel: "Connections" })}>
                Change
              </button>
            </>
          )}
        </p>
      )}
      <SourceNotes notes={sourceNotes(s, [c], result)} />
      <VirtualRows
        items={result}
        rowHeight={ROW_HEIGHT}
        class="symlist"
        row={(e, i) => {
          const aside = c.skip.includes(e.s);
          const q = c.mk === "NW" ? undefined : priceOf(s.cat, e);
          return (
            <li key={e.s + i} class={(aside ? "aside " : "") + (s.highlight === e.s ? "hl" : "")} data-sym={e.s}>
              <button
                type="button"
                class="keep"
                aria-pressed={!aside}
                aria-label={aside ? `Keep ${e.s}` : `Set ${e.s} aside`}
                title={aside ? "Set aside — click to keep" : "Kept — click to set aside"}
                onClick={() => studio.updateComp(c.id, { skip: aside ? c.skip.filter((x) => x !== e.s) : [...c.skip, e.s] })}
              >
                {aside ? "–" : "✓"}
              </button>
              <span class="sym">{e.s}</span>
              <QuoteCells q={q} />
              {removable && (
                <button type="button" class="icon del" aria-label={`Remove ${e.s}`} onClick={() => studio.updateComp(c.id, { list: (c.list ?? []).filter((x) => x !== e.s), skip: c.skip.filter((x) => x !== e.s) })}>
                  ✕
                </button>
              )}
            </li>
          );
        }}
      />
    </section>
  );
}

function KindForm({ c }: { c: Comp }) {
  if (c.k === "hold") return <HoldForm c={c} />;
  if (c.k === "pick") return <PickForm c={c} />;
  if (isRanked(c.k))
    return (
      <>
        {c.mk === "CR" ? <CryptoScope c={c} /> : <StockScope c={c} />}
        <RankForm c={c} />
        {c.k === "rule" && <Conditions c={c} />}
      </>
    );
  if (isIndexKind(c.k)) return <IndexForm c={c} />;
  return <NewsForm c={c} />;
}

export function EditorColumn() {
  const { studio, s } = useStudio();
  const mk = s.doc.mk;
  const c = s.doc.comps.find((x) => x.id === s.doc.sel[mk] && x.mk === mk);
  return (
    <section class="col col2" aria-labelledby="col2-title">
      <h2 id="col2-title" class="col-title">
        <span class="step">②</span> Set it up
      </h2>
      <div class="col-scroll" data-scroll="editor">
        {!c ? (
          <p class="tip">Choose a component on the left, or make one with +.</p>
        ) : (
          <div class="editor" key={c.id}>
            <div class="kind-line">
              <span class="letter" aria-hidden="true">
                {kindInfo(c.k).letter}
              </span>
              {kindInfo(c.k).name}
              {c.imp && <span class="badge">imported</span>}
            </div>
            <TextField id={`name-${c.id}`} label="Name" value={c.nm} onInput={(v) => studio.updateComp(c.id, { nm: v })} maxLength={80} />
            <p class="used">
              {(() => {
                const using = decksUsing(s.doc, c.id);
                return using.length ? `In ${using.map((d) => `“${d.nm}”`).join(", ")}` : "In no deck yet — drag it onto a deck.";
              })()}
            </p>
            <KindForm c={c} />
            <CurrentList c={c} />
          </div>
        )}
      </div>
    </section>
  );
}
