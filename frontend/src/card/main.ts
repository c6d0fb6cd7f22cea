// Entry of the card page (card.html).
import "../style/fonts.css";
import "./card.css";
import { call, on } from "../bridge";
import { CardPage } from "./card";

const page = new CardPage({ call, on });
(globalThis as { tickwellCard?: CardPage }).tickwellCard = page;
void page.start();
