// What the back end refused of the page's own state: a document it did not
// save or decks it did not put on the bar. Shown until a later one goes through.
import { useStudio } from "./context";

export const NOT_SAVED = "Your studio was not saved — ";
export const NOT_PUBLISHED = "The bar did not take your decks — ";

export function MirrorErrors() {
  const { s } = useStudio();
  const { save, publish } = s.mirrorErrors;
  if (save === null && publish === null) return null;
  return (
    <div class="mirror-errors" role="alert">
      {save !== null && <p>{NOT_SAVED + save}</p>}
      {publish !== null && <p>{NOT_PUBLISHED + publish}</p>}
    </div>
  );
}
