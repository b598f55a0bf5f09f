# SPDX-License-Identifier: MIT
# Reads the running program's window as a screen reader does, through the
# AT-SPI registry (pyatspi), and works it through the same interfaces:
#
#   accessibility_test.py POINTS_FILE EXPECTED_DIR
#
# POINTS_FILE is the program's points file; EXPECTED_DIR holds the files it
# must become (start.txt, pass1.txt, pass10.txt), and gets the file
# "listening" once the test listens to the program's events, before which
# the program is not to start. Keys and the pointer go
# through xdotool on $DISPLAY. Exit code 0 pass, 1 fail.
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

points_file, expected_dir = sys.argv[1], sys.argv[2]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


# A busy machine answers late: each call into the program may wait this
# long (milliseconds; the library's own 0.8 s would drop an event's reading).
Atspi.set_timeout(60000, 60000)

# The events a screen reader hears: the type, the source and the event's
# details as they come; the source's role, name and showing state as read
# when the test first asks for them.
events = []


def hear(event):
    events.append({"type": event.type, "source": event.source, "detail1": event.detail1, "data": event.any_data})


def described(e):
    if "role" not in e:
        source = e["source"]
        e["role"], e["name"] = source.getRoleName(), source.name
        e["showing"] = source.getState().contains(pyatspi.STATE_SHOWING)
    return e


# Before the program starts (the script waits for the sign): the toolkit's
# bridge asks at its start which events are listened to, and may miss a
# listener that comes while it does.
pyatspi.Registry.registerEventListener(hear, "focus:", "object:text-changed", "object:property-change:accessible-value")
open(os.path.join(expected_dir, "listening"), "w").close()


def pump():
    """Delivers the events that have come in."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_until(what, predicate, seconds=60):
    """Fails with WHAT (or what it returns, a function) unless PREDICATE
    comes true in time."""
    deadline = time.monotonic() + seconds
    while True:
        pump()
        if predicate():
            return
        if time.monotonic() > deadline:
            fail(what() if callable(what) else what)
        time.sleep(0.05)


def heard(kind):
    return [described(e) for e in events if e["type"].startswith(kind)]


def key(name):
    subprocess.run(["xdotool", "key", name], check=True)


def find_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "lumask2":
            return app
    return None


app = None
wait_until("lumask2 is not in the accessibility tree", lambda: find_application() is not None, 60)
app = find_application()
wait_until("lumask2 shows no window", lambda: app.childCount > 0)
window = app.getChildAtIndex(0)


def controls():
    """The window's children that a screen reader presents: those showing."""
    found = {}
    for i in range(window.childCount):
        child = window.getChildAtIndex(i)
        if child.getState().contains(pyatspi.STATE_SHOWING):
            found.setdefault((child.getRoleName(), child.name), child)
    return found


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def actions(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def press(acc, name="Press"):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == name:
            action.doAction(i)
            return
    fail("%s %r has no %s action" % (acc.getRoleName(), acc.name, name))


def points_are(name):
    try:
        with open(points_file, "rb") as f, open(os.path.join(expected_dir, name), "rb") as want:
            return f.read() == want.read()
    except OSError:
        return False


def wait_for_points(name, what):
    wait_until("%s: the points file is not %s" % (what, name), lambda: points_are(name))
    print("ok: " + what)


wait_for_points("start.txt", "the start-up curve")

# The toggles have the role the toolkit gives its checkable buttons, whose
# state a screen reader reads; pressed, not toggled, is what tells them from
# a check box.
TOGGLE = {"check box"}
# Role (or roles), name, the states each must have and must not have, actions.
table = [
    ({"label"}, "lblInfo1", {"showing", "read only"}, set(), []),
    ({"label"}, "lblInfo2", {"showing", "read only"}, set(), []),
    ({"label"}, "itera", {"showing"}, set(), []),
    ({"push button"}, "X", {"focusable"}, set(), ["Press"]),
    ({"push button"}, "cmdLumask", {"focusable"}, set(), ["Press"]),
    (TOGGLE, "n", {"enabled", "showing"}, {"pressed", "checked", "focusable"}, ["Press"]),
    (TOGGLE, "e", {"enabled", "showing"}, {"pressed", "checked", "focusable"}, ["Press"]),
    ({"spin button"}, "itera", {"focusable", "enabled"}, set(), None),
    ({"check box"}, "chkVertices", {"checked", "focusable"}, set(), ["Toggle"]),
    ({"check box"}, "chkPolyline", {"checked", "focusable"}, set(), ["Toggle"]),
    ({"image"}, "Drawing area", {"showing", "visible"}, set(), None),
]
shown = controls()
for roles, name, have, lack, acts in table:
    matches = [acc for (role, n), acc in shown.items() if role in roles and n == name]
    if len(matches) != 1:
        fail("no single %s named %r among %s" % ("/".join(sorted(roles)), name, sorted(shown)))
    acc = matches[0]
    got = states(acc)
    if not have <= got or got & lack:
        fail("%s %r has states %s: wanted %s, none of %s" % (acc.getRoleName(), name, sorted(got), sorted(have), sorted(lack)))
    if acts is not None and actions(acc)[: len(acts)] != acts:
        fail("%s %r has actions %s, wanted %s first" % (acc.getRoleName(), name, actions(acc), acts))
    print("ok: %s %r, %s" % (acc.getRoleName(), name, ", ".join(sorted(got))))


def control(roles, name):
    return next(acc for (role, n), acc in controls().items() if role in roles and n == name)


n = control(TOGGLE, "n")
e = control(TOGGLE, "e")
field = control({"spin button"}, "itera")
area = control({"image"}, "Drawing area")
reset = control({"push button"}, "X")
caption = control({"label"}, "itera")

# The field is labelled by its caption, and the caption labels the field.
labelled_by = [r for r in field.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
if not labelled_by or labelled_by[0].getTarget(0) != caption:
    fail("the field is not labelled by the caption itera")
print("ok: the spin button is labelled by the label itera")

value = field.queryValue()
if (value.minimumValue, value.maximumValue, value.currentValue) != (1, 10, 3):
    fail("the field's value is %s in %s .. %s, wanted 3 in 1 .. 10" % (value.currentValue, value.minimumValue, value.maximumValue))
print("ok: the field's value is 3, from 1 to 10")


def description_is(text):
    return lambda: area.description == text


wait_until("the drawing area's description: %r" % area.description,
           description_is("Polygon of 4 corners, smoothed at 3 passes into 32 curve points"))
print("ok: the drawing area says %r" % area.description)

# One Tab round from X: each focus event comes from the control itself, the
# field's with its name, role, value and text, as a screen reader speaks it
# ("itera, spin button, 3"); never from an unnamed part of it.
if field.childCount != 0:
    fail("the field shows %d parts of its own to a screen reader" % field.childCount)
def window_ids():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumask2$"],
                          capture_output=True, text=True).stdout.split()


wait_until("no visible window named Lumask2", lambda: window_ids())
subprocess.run(["xdotool", "windowfocus", "--sync", window_ids()[0]], check=True)
wait_until("X does not hold the focus", lambda: "focused" in states(reset))
round_trip = [("push button", "cmdLumask"), ("spin button", "itera"), ("check box", "chkVertices"),
              ("check box", "chkPolyline"), ("push button", "X")]
del events[:]
for i, (role, name) in enumerate(round_trip):
    key("Tab")
    wait_until(lambda: "no focus event after Tab %d; heard %s" % (i + 1, [(e["role"], e["name"]) for e in heard("focus")]),
               lambda: len(heard("focus")) > i)
got = [(e["role"], e["name"]) for e in heard("focus")]
if got != round_trip:
    fail("the focus events of one Tab round came from %s, wanted %s" % (got, round_trip))
at_field = heard("focus")[1]["source"]
field_text = at_field.queryText()
at_value, at_text = at_field.queryValue().currentValue, field_text.getText(0, field_text.characterCount)
if (at_value, at_text) != (3, "3"):
    fail("the field's focus event reads value %r, text %r" % (at_value, at_text))
print("ok: one Tab round's focus events: %s; the field's reads value 3, text \"3\"" % ", ".join("%s %s" % rn for rn in got))

# Edited, the field tells what changed in its text, and its value, itself.
key("Tab")
key("Tab")
wait_until("Tab did not come to the field", lambda: "focused" in states(field))
del events[:]
key("Up")
key("5")
key("BackSpace")
wait_until("the field does not read 4 after Up, 5 and BackSpace", lambda: value.currentValue == 4)
wait_until(lambda: "not every change of the field's text was heard: %s" % [(e["type"], e["detail1"], e["data"]) for e in events],
           lambda: len([e for e in heard("object:text-changed") if e["showing"]]) >= 4)
changes = [(e["type"].split(":")[-1], e["detail1"], e["data"]) for e in heard("object:text-changed") if e["showing"]]
wanted = [("delete", 0, "3"), ("insert", 0, "4"), ("insert", 1, "5"), ("delete", 1, "5")]
if changes != wanted or any(e["source"] != field for e in heard("object:text-changed") if e["showing"]):
    fail("the text changes heard were %s from %s, wanted %s from the field" %
         (changes, {(e["role"], e["name"]) for e in heard("object:text-changed")}, wanted))
value_changes = heard("object:property-change:accessible-value")
if len(value_changes) != 3 or any(e["source"] != field for e in value_changes):
    fail("the value changes heard came from %s, wanted three from the field" % [(e["role"], e["name"]) for e in value_changes])
print("ok: Up, 5 and BackSpace in the field: its text changes %s and its three changes of value come from the field" % changes)
key("Shift+Tab")
key("Shift+Tab")
wait_until("Shift+Tab did not come back to X", lambda: "focused" in states(reset))

# Pressing n through its action: new-polygon mode, n down, the polygon empty;
# and n becomes what the screen reader reads, with its new state.
del events[:]
press(n)
wait_until("n is not pressed after its Press action", lambda: {"pressed", "checked"} <= states(n))
wait_until("no focus event from n after its Press action", lambda: [e["source"] for e in heard("focus")] == [n])
if "focused" not in states(reset):
    fail("the keyboard focus left X for n")
if states(e) & {"pressed", "checked"}:
    fail("e is pressed together with n")
wait_until("the drawing area's description after n: %r" % area.description, description_is("No corners, no curve"))
print("ok: n pressed through its action; the drawing area says %r" % area.description)

# e raises n, as a click on it would.
press(e)
wait_until("e is not pressed after its Press action", lambda: "pressed" in states(e))
wait_until("n stays pressed after e's", lambda: not states(n) & {"pressed", "checked"})
press(e)
wait_until("e stays pressed after its second Press action", lambda: "pressed" not in states(e))
print("ok: e pressed raises n; pressed again, it is up")

# The frame polygon again, then the passes set from outside: clamped into
# 1 .. 10 and repainted, the points file with them.
press(reset)
wait_for_points("start.txt", "the reset through X's action")
for wanted_value, set_to, name in [(1, 0, "pass1.txt"), (10, 11, "pass10.txt"), (3, 3, "start.txt")]:
    value.currentValue = set_to
    wait_until("the field reads %s after %s was set" % (value.currentValue, set_to),
               lambda: value.currentValue == wanted_value)
    wait_for_points(name, "the field set to %s reads %s and the window repainted" % (set_to, wanted_value))
value.currentValue = 11
wait_until("the drawing area's description at 10 passes: %r" % area.description,
           description_is("Polygon of 4 corners, smoothed at 10 passes into 4096 curve points"))
print("ok: the drawing area says %r" % area.description)

# The labels' names follow their text.
info1 = control({"label"}, "lblInfo1")
x, y = area.queryComponent().getPosition(pyatspi.DESKTOP_COORDS)
subprocess.run(["xdotool", "mousemove", "--sync", str(x + 55), str(y + 35)], check=True)
wait_until("lblInfo1 is named %r after the pointer moved" % info1.name, lambda: info1.name == "x: 150, y: 180")
print("ok: lblInfo1 is named %r" % info1.name)
