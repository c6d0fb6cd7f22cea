// Draws a component from a store that lives outside it (the studio, the
// guide's mode). The store may change at any time, also before the
// component has subscribed: a quick back end can answer every start-up call
// between the first render and the subscription. So the subscription reads
// the store at once and draws again when it moved on meanwhile; only then
// is it safe to wait for the next change.
import { useLayoutEffect, useReducer, useRef } from "preact/hooks";

export interface ExternalStore<T> {
  subscribe(fn: () => void): () => void;
  snapshot(): T;
}

export function useStore<T>(store: ExternalStore<T>): T {
  const [, redraw] = useReducer((n: number, _: void) => n + 1, 0);
  const value = store.snapshot();
  const drawn = useRef(value);
  drawn.current = value;
  useLayoutEffect(() => {
    const check = () => {
      if (!Object.is(store.snapshot(), drawn.current)) redraw();
    };
    const off = store.subscribe(check);
    check();
    return off;
  }, [store]);
  return value;
}
