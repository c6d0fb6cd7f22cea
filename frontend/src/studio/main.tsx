// The studio window's page: starts the studio against the back end and
// draws it.
import { render } from "preact";
import { call, on } from "../bridge";
import { Studio } from "./store";
import { App } from "./ui/App";
import "./studio.css";

const studio = new Studio((name, ...args) => call(name, ...args), on);
const body = document.body;
body.dataset.state = "loading";
body.dataset.app = "1"; // running inside Tickwell (or its harness), not as a plain file
// Only a real change is written: setting the attribute, even to its own
// value, makes the browser restyle and lay out the whole page.
const showPhase = () => {
  if (body.dataset.phase !== studio.state.phase) body.dataset.phase = studio.state.phase;
};
studio.subscribe(showPhase);
render(<App studio={studio} />, body);
studio.start().then(
  () => {
    body.dataset.state = "ready";
    showPhase();
  },
  (e: unknown) => {
    body.dataset.state = "error";
    console.error("the studio could not start", e);
  },
);
// Page tests and the benchmark reach the studio through this.
(globalThis as unknown as { tickwellStudio: Studio }).tickwellStudio = studio;
