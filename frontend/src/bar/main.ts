// Entry of the bar page (index.html).
import "../style/fonts.css";
import "./bar.css";
import { call, on, windowName } from "../bridge";
import { BarPage } from "./page";

const page = new BarPage({ call, on, windowName });
// Browser tests and benchmarks look at the page's state through this.
(globalThis as { tickwellBar?: BarPage }).tickwellBar = page;
void page.start();
