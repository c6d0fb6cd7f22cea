#pragma once
// What the pages may load and run, sent with every page: our own scripts,
// styles, fonts and images only, no inline script, nothing from another
// origin, no frames, no plugins. The bridge is the page's own origin (the
// harness's WebSocket) or a script message handler (the program).
namespace tw {

inline constexpr const char* kPageContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src 'self' data:; "
    "media-src 'self' data: blob:; connect-src 'self'; object-src 'none'; frame-src 'none'; "
    "base-uri 'none'; form-action 'none'";

}  // namespace tw
