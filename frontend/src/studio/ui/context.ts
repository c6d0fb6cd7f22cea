// The studio instance and its current state, for every view of the page.
import { createContext } from "preact";
import { useContext } from "preact/hooks";
import type { Studio, UiState } from "../store";

export const StudioContext = createContext<{ studio: Studio; s: UiState } | null>(null);

export function useStudio(): { studio: Studio; s: UiState } {
  const v = useContext(StudioContext);
  if (!v) throw new Error("studio views need the studio");
  return v;
}
