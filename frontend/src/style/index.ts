// The look and sound vocabulary shared by the pages.
export * from "./records";
export * from "./vocab";
export * from "./sound";
