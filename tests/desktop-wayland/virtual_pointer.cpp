#include "virtual_pointer.h"

#include <wayland-client.h>

#include <cstring>
#include <initializer_list>

namespace tw::test {
namespace {

// The two interfaces of wlr-virtual-pointer-unstable-v1 (version 1), spelled
// out as wayland-scanner would write them: Debian ships no copy of the
// protocol's XML. Only the requests' order and signatures matter.
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},         {"motion_absolute", "uuuuu", kNoTypes}, {"button", "uuu", kNoTypes},
    {"axis", "uuf", kNoTypes},           {"frame", "", kNoTypes},                {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes},       {"axis_discrete", "uufi", kNoTypes},    {"destroy", "", kNoTypes},
};
const wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kPointerInterface};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, kManagerInterface.name) == 0)
    *static_cast<wl_proxy**>(data) =
        static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, 1));
}
void onGlobalGone(void*, wl_registry*, uint32_t) {}

}  // namespace

VirtualPointer::VirtualPointer() {
  display_ = wl_display_connect(nullptr);
  if (!display_) return;
  static const wl_registry_listener listener = {onGlobal, onGlobalGone};
  wl_registry* registry = wl_display_get_registry(display_);
  wl_registry_add_listener(registry, &listener, &manager_);
  wl_display_roundtrip(display_);
  wl_registry_destroy(registry);
  if (!manager_) return;
  // No seat named: the compositor's default one.
  pointer_ = wl_proxy_marshal_constructor(manager_, 0, &kPointerInterface, nullptr, nullptr);
  wl_display_roundtrip(display_);
}

void VirtualPointer::click() {
  if (!pointer_) return;
  constexpr uint32_t kLeftButton = 0x110;  // BTN_LEFT
  static uint32_t time = 1;
  for (uint32_t state : {1u, 0u}) {
    wl_proxy_marshal(pointer_, 2, time++, kLeftButton, state);  // button
    wl_proxy_marshal(pointer_, 4);                              // frame
  }
  wl_display_roundtrip(display_);
}

VirtualPointer::~VirtualPointer() {
  if (pointer_) {
    wl_proxy_marshal(pointer_, 8);  // destroy
    wl_proxy_destroy(pointer_);
  }
  if (manager_) {
    wl_proxy_marshal(manager_, 1);  // destroy
    wl_proxy_destroy(manager_);
  }
  if (display_) {
    wl_display_roundtrip(display_);
    wl_display_disconnect(display_);
  }
}

}  // namespace tw::test
