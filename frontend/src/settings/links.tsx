// The Links tab: where the card's button goes for each kind of symbol, and
// the user's own trading program.
import { useEffect, useState } from "preact/hooks";
import { Row } from "./controls";
import { type LinkRow, linkRows, programName } from "./model";
import type { PageApi } from "./page_api";

const EXPLAIN = "Where the button on a symbol's card takes you. My own address: put {SYM} where the symbol goes.";

// The address box keeps what is being typed and writes it on change.
function AddressBox(props: { row: LinkRow; api: PageApi }) {
  const { row, api } = props;
  const [text, setText] = useState(row.url);
  useEffect(() => setText(row.url), [row.url]);
  const id = `${row.urlKey}-box`;
  return (
    <div class="address">
      <label for={id}>{`My own address for ${row.title.toLowerCase()}`}</label>
      <input
        id={id}
        type="url"
        value={text}
        placeholder="https://…/{SYM}"
        spellcheck={false}
        onInput={(e) => setText((e.currentTarget as HTMLInputElement).value)}
        onChange={(e) => void api.set(0, row.urlKey, (e.currentTarget as HTMLInputElement).value)}
      />
    </div>
  );
}

export function LinksTab({ api }: { api: PageApi }) {
  const s = api.state.settings;
  const rows = linkRows(s, api.state.targets);
  const program = programName(s.htsPath);
  const chosen = typeof s.htsPath === "string" && s.htsPath !== "";
  return (
    <section class="tab" aria-labelledby="tab-title">
      <h1 id="tab-title">Links</h1>
      {api.state.targetsError && (
        <p class="warning" role="note">
          {`The list of link targets could not be read: ${api.state.targetsError}`}
        </p>
      )}
      {rows.map((row) => (
        <Row title={row.title} note={EXPLAIN} name={row.key} key={row.key}>
          {(id) => (
            <div class="stack">
              <select
                aria-labelledby={id}
                value={row.value}
                data-key={row.key}
                onChange={(e) => void api.set(0, row.key, (e.currentTarget as HTMLSelectElement).value)}
              >
                {row.options.map((o) => (
                  <option value={o.value} key={o.value}>
                    {o.label}
                  </option>
                ))}
              </select>
              {row.custom && <AddressBox row={row} api={api} />}
            </div>
          )}
        </Row>
      ))}
      <Row
        title="My HTS / trading program"
        name="hts"
        note="The card's button brings your trading program to the front, starting it if needed, with the symbol copied so you only paste it."
      >
        {() => (
          <div class="inline">
            <span class={`program${chosen ? "" : " muted"}`} data-program>
              {program}
            </span>
            <button type="button" class="plain" onClick={() => void api.setWith("PickHTS")}>
              {chosen ? "Change…" : "Choose…"}
            </button>
          </div>
        )}
      </Row>
    </section>
  );
}
