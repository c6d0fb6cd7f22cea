// Entry of the settings page (settings.html).
import "../style/fonts.css";
import "./settings.css";
import { render } from "preact";
import { call, on } from "../bridge";
import { App } from "./app";

render(<App bridge={{ call, on }} />, document.getElementById("app")!);
