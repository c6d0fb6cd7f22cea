import "../placeholder.css";
import { showPlaceholder } from "../placeholder";

showPlaceholder("Studio");
