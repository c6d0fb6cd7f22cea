// The settings panel's Connections: the connected brokers with the connect
// dialog, the crypto exchanges with the ones that do not answer here and the
// ones that can only be asked for, news and indexes.
import { useEffect, useState } from "preact/hooks";
import { EXCHANGE_REGIONS, LIVE_EXCHANGES, MAX_EXCHANGES, REQUEST_EXCHANGES } from "../catalogue";
import type { Broker } from "../store";
import { useStudio } from "./context";
import { opts, Select, TextField } from "./controls";
import { Modal } from "./Modal";

const errorText = (e: unknown) => String(e).replace(/^Error: /, "");

export const KOREA_INVESTMENT = "Korea Investment";
const BROKERS = ["Interactive Brokers", KOREA_INVESTMENT, "Alpaca", "Futu / moomoo", "Upstox"];
const REACH: Readonly<Record<string, { where: string; cost: string }>> = {
  [KOREA_INVESTMENT]: { where: "Korea and the United States", cost: "prices free with your account" },
};

export const STATUS_MS = 15000;

function ConnectDialog({ name, onClose }: { name: string; onClose(): void }) {
  const { studio, s } = useStudio();
  const [key, setKey] = useState("");
  const [secret, setSecret] = useState("");
  const [env, setEnv] = useState("real");
  const [state, setState] = useState<{ kind: "idle" | "trying" | "done" | "failed"; text: string }>({ kind: "idle", text: "" });
  const busy = state.kind === "trying";
  const tryKey = async () => {
    if (busy) return;
    if (state.kind === "done") return onClose();
    setState({ kind: "trying", text: "Trying the key…" });
    try {
      const answer = await studio.op("BrokerConnect", name, key, secret, env);
      // The key is kept by the system now; the page lets go of it.
      setKey("");
      setSecret("");
      setState({ kind: "done", text: `Connected — ${String(answer ?? "")}` });
      await studio.loadBrokers();
    } catch (e) {
      setState({ kind: "failed", text: errorText(e) });
    }
  };
  return (
    <Modal title={`Connect ${name}`} onClose={onClose} onEnter={() => void tryKey()} class="connect">
      <p class="why">
        The app key and the app secret come from {name}'s developer site. Tickwell tries them once — a token, then one price — keeps them in{" "}
        {s.app.words.keyStore} on this computer, and never sends them to our server.
      </p>
      <TextField label="App key" value={key} onInput={setKey} />
      <TextField label="App secret" type="password" value={secret} onInput={setSecret} />
      <fieldset class="radio-row">
        <legend>Key for</legend>
        {[
          ["real", "Real account"],
          ["mock", "Practice account"],
        ].map(([v, label]) => (
          <label key={v}>
            <input type="radio" name="broker-env" value={v} checked={env === v} onChange={() => setEnv(v)} />
            {label}
          </label>
        ))}
      </fieldset>
      <p class={state.kind === "failed" ? "note bad" : "note"} role="status">
        {state.text}
      </p>
      <div class="dialog-buttons">
        {state.kind !== "done" && (
          <button type="button" class="cancel" onClick={onClose}>
            Cancel
          </button>
        )}
        <button type="button" class="primary" disabled={busy} onClick={() => void tryKey()}>
          {state.kind === "done" ? "Done" : "Try and connect"}
        </button>
      </div>
    </Modal>
  );
}

function BrokerRow({ b }: { b: Broker }) {
  const { studio } = useStudio();
  const reach = REACH[b.name];
  const remove = () =>
    studio.confirm(`Remove ${b.name}? Its key is deleted from this computer.`, [], "Remove", async () => {
      await studio.op("BrokerRemove", b.name).catch(() => undefined);
      await studio.loadBrokers();
    });
  return (
    <li class="broker">
      <span>
        <b>{b.name}</b>
        {reach && <span class="dim"> · {reach.where} · {reach.cost}</span>}
        <span class="dim">
          {" "}
          · key on this computer{b.env === "real" ? " · real-account key" : " · mock-trading key"}
        </span>
      </span>
      <button type="button" class="small" aria-label={`Remove ${b.name}`} onClick={remove}>
        Remove
      </button>
    </li>
  );
}

function BrokersBlock() {
  const { s } = useStudio();
  const [adding, setAdding] = useState(false);
  const [connecting, setConnecting] = useState<string | null>(null);
  return (
    <div class="block">
      <h3>Stocks · brokers</h3>
      {s.brokers.length === 0 && <p class="why">No broker connected — stock lists stay empty.</p>}
      <ul class="plain-list brokers">
        {s.brokers.map((b) => (
          <BrokerRow key={b.name} b={b} />
        ))}
      </ul>
      <button type="button" class="small" aria-expanded={adding} onClick={() => setAdding(!adding)}>
        + Add a broker
      </button>
      {adding && (
        <ul class="plain-list broker-choices" aria-label="Brokers">
          {BROKERS.map((name) => {
            const live = name === KOREA_INVESTMENT;
            return (
              <li key={name}>
                <button
                  type="button"
                  class="link"
                  disabled={!live}
                  title={live ? undefined : "Connects in a later version"}
                  onClick={() => {
                    setAdding(false);
                    setConnecting(name);
                  }}
                >
                  {name}
                  {!live && " · later"}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      <p class="why">
        Some brokers send live prices to one program at a time: while their own trading app is signed in with the same account, prices here may pause.
      </p>
      {connecting && <ConnectDialog name={connecting} onClose={() => setConnecting(null)} />}
    </div>
  );
}

// Exchange name → why it does not answer, refreshed every 15 s while shown.
function useExchangeStatus(): Record<string, string> {
  const { studio } = useStudio();
  const [status, setStatus] = useState<Record<string, string>>({});
  useEffect(() => {
    let live = true;
    const load = () =>
      studio.op("ExchangeStatus").then(
        (v) => {
          if (!live || typeof v !== "object" || v === null || Array.isArray(v)) return;
          const next: Record<string, string> = {};
          for (const [k, t] of Object.entries(v)) if (typeof t === "string") next[k] = t;
          setStatus(next);
        },
        () => undefined,
      );
    void load();
    const timer = setInterval(load, STATUS_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [studio]);
  return status;
}

function ExchangePicker() {
  const { studio, s } = useStudio();
  const [region, setRegion] = useState("All");
  const [q, setQ] = useState("");
  const status = useExchangeStatus();
  const chosen = s.doc.conn.cr;
  const needle = q.trim().toLowerCase();
  const inRegion = (r: string) => region === "All" || r === region;
  const shown = LIVE_EXCHANGES.filter(
    (e) => chosen.includes(e.name) || (inRegion(e.region) && (!needle || e.name.toLowerCase().includes(needle) || e.sets.some((c) => c.toLowerCase() === needle))),
  );
  const later = REQUEST_EXCHANGES.filter(([name, r]) => inRegion(r) && (!needle || name.toLowerCase().includes(needle)));
  const full = chosen.length >= MAX_EXCHANGES;
  return (
    <div class="block">
      <h3>Crypto · price feeds</h3>
      <p class="why">
        Public feeds, no key. Choose up to {MAX_EXCHANGES} exchanges; rankings and rules work on the chosen ones.
      </p>
      <div class="form-grid">
        <Select label="Region" value={region} options={opts(EXCHANGE_REGIONS)} onChange={setRegion} />
        <TextField wide label="Find" value={q} placeholder="Find an exchange or a currency — Upbit, EUR…" onInput={setQ} />
      </div>
      <ul class="checklist exchanges">
        {shown.map((e) => {
          const on = chosen.includes(e.name);
          const down = status[e.name];
          return (
            <li key={e.name}>
              <label class={!on && full ? "off" : ""}>
                <input type="checkbox" checked={on} disabled={!on && full} onChange={() => studio.toggleExchange(e.name)} />
                <span>{e.name}</span>
                <span class="dim">{e.sets.join(" ")}</span>
                {down !== undefined && (
                  <span class="down-note" title={down}>
                    not answering here — may be closed in your region
                  </span>
                )}
              </label>
            </li>
          );
        })}
        {shown.length === 0 && <li class="tip">No exchange in this version matches.</li>}
      </ul>
      <p class="dim" role="status">
        {chosen.length} of {MAX_EXCHANGES} chosen
      </p>
      {later.length > 0 && (
        <details class="requests">
          <summary>{later.length} more — not in this version yet. Ask for yours; the most asked come next.</summary>
          <ul class="plain-list">
            {later.map(([name, r]) => (
              <li key={name}>
                <span>{name}</span> <span class="dim">{r}</span>{" "}
                {s.doc.xreq.includes(name) ? (
                  <span class="asked">asked ✓</span>
                ) : (
                  <button type="button" class="small" aria-label={`Request ${name}`} onClick={() => studio.requestExchange(name)}>
                    Request
                  </button>
                )}
              </li>
            ))}
          </ul>
        </details>
      )}
    </div>
  );
}

export function ConnectionsSection() {
  return (
    <>
      <BrokersBlock />
      <ExchangePicker />
      <div class="block">
        <h3>News</h3>
        <p class="why">Public sources, no key.</p>
      </div>
      <div class="block">
        <h3>Indexes</h3>
        <p class="why">Available through the connected broker.</p>
      </div>
    </>
  );
}
