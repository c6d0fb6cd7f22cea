// A component that renders again only when one of its props changed
// (compared by identity). The page renders from the top on every state
// change; parts that take what they show as props skip that work.
import { Component, h, type FunctionComponent } from "preact";

function sameProps(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  for (const k in a) if (a[k] !== b[k]) return false;
  for (const k in b) if (!(k in a)) return false;
  return true;
}

export function memo<P extends object>(render: FunctionComponent<P>): FunctionComponent<P> {
  class Memo extends Component<P> {
    shouldComponentUpdate(next: P): boolean {
      return !sameProps(this.props as Record<string, unknown>, next as Record<string, unknown>);
    }
    render(props: P) {
      return h(render, props);
    }
  }
  (Memo as unknown as { displayName: string }).displayName = `memo(${render.name || "component"})`;
  return Memo as unknown as FunctionComponent<P>;
}
