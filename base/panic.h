#pragma once
// The program's panic handler: where an exception that escaped a task or
// queued work ends up. Start-up installs the one that logs "panic: " with
// the stacks; until then (and in tests) the text is logged as "panic: ...".
#include <functional>
#include <string>

namespace tw {

void setPanicHandler(std::function<void(const std::string& what)> handler);
void reportPanic(const std::string& what);

}  // namespace tw
