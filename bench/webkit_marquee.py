#!/usr/bin/env python3
# The baseline of bench/pages_scroll_webkit.sh: a bare WebKitGTK window, as
# wide as the bar, showing the plain marquee of the bar page's three lines
# (bench/bar_marquee.js) moved by CSS animations, drawn in software as the
# program draws under a virtual display.
#
# Usage: webkit_marquee.py HARNESS_URL DECKS.json [PX STEPS]
# Loads the bar page from the harness, publishes the decks through its
# bridge, turns the page into its marquee and shows that until ended; prints
# "marquee running" once the marquee is up. With PX and STEPS the marquee
# moves by script instead, PX whole pixels STEPS times a second (the bar
# page's pace, drawn with nothing of the page around it).
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

url, decks_path = sys.argv[1], sys.argv[2]
stepped = json.dumps({"px": int(sys.argv[3]), "steps": int(sys.argv[4])}) if len(sys.argv) > 4 else ""

decks = json.load(open(decks_path))
marquee_js = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "bar_marquee.js")).read()

window = Gtk.Window()
window.set_decorated(False)
window.set_default_size(1920, 90)
window.move(0, 0)
settings = WebKit2.Settings()
settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
view = WebKit2.WebView.new_with_settings(settings)
window.add(view)
window.connect("destroy", Gtk.main_quit)
window.show_all()


def run(script, then):
    def done(v, result):
        try:
            value = v.evaluate_javascript_finish(result)
            then(value.to_string() if value and not value.is_undefined() else "")
        except GLib.Error:
            then("")

    view.evaluate_javascript(script, -1, None, None, None, done)


state = {"published": False}


def poll():
    if not state["published"]:
        script = (
            "document.body && document.body.dataset.state === 'ready' && window.tickwellBridge ? "
            f"(window.tickwellBridge.call('StudioPublish', {json.dumps(decks)}), 'yes') : 'no'"
        )

        def published(v):
            if v == "yes":
                state["published"] = True
            GLib.timeout_add(300, poll)

        run(script, published)
        return False

    def lines(v):
        if v == "3":
            GLib.timeout_add(1500, lambda: run(marquee_js + f"\ntickwellBarMarquee({stepped})", show) and False)
        else:
            GLib.timeout_add(300, poll)

    run("String(document.querySelectorAll('.line .group').length >= 3 ? 3 : 0)", lines)
    return False


def show(html):
    view.load_html(html, url + "/marquee.html")
    print("marquee running", flush=True)


view.load_uri(url + "/?window=bar")
GLib.timeout_add(500, poll)
Gtk.main()
