import "../placeholder.css";
import { showPlaceholder } from "../placeholder";

showPlaceholder("Bar", { compact: true });
