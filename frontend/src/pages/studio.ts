// The studio window (see studio/main.tsx).
import "../studio/main";
