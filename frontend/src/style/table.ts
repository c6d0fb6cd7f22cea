// A row of a look table: the value the settings keep and the label the
// settings page shows for it.
export interface Choice {
  value: string;
  label: string;
}

// Looks a value up in a table; unknown values take the given default row or
// the first one, so any stored text resolves to something.
export function pick<T extends Choice>(table: readonly T[], value: unknown, fallback: T = table[0]): T {
  return table.find((row) => row.value === value) ?? fallback;
}
