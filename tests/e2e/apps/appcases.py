"""The cases every real application of the end-to-end suite runs, and the runner.

Each application has its own file beside this one (chromium.py, writer.py, ...) that says how
to start it and which of its cases are expected failures, and why. Results are read back from
the clipboard (Ctrl+A, Ctrl+C, then xclip), so they show what the application holds.

An expected failure still runs: it reports XFAIL with its reason when it fails and XPASS when
it passes, and both end the test successfully, so a fixed fault does not turn CI red by chance.
Tavelle runs with its debug log on; a case that fails shows its decisions (never the text).
"""

import os
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import harness  # noqa: E402
from harness import Failure, Session, expect  # noqa: E402

TYPIST = 30  # ms between keys at a typist's pace


class Editor:
    """A real application with one text field that has the focus once it is open."""

    name = ""
    tools = []            # programs it needs besides the harness's
    before_bus = False    # started before the accessibility bus is switched on
    window_name = None    # find its window by title rather than by process
    start_seconds = 30
    settle_seconds = 1.0  # from its first window to a field that takes keys
    announces_focus = False  # its field shows as focused over the accessibility bus
    # Capitals the keymap lacks are typed on a key the case maps first, as on a keyboard that
    # has them, rather than on the key xdotool maps for the press alone: on each keymap change
    # Qt 5 takes the server's modifiers of that moment, ahead of the keys it has still to read,
    # so xdotool's Shift, pressed before its mapping, is lost, Tavelle or not.
    maps_capitals = False

    def __init__(self, session):
        self.session = session
        self.process = None
        self.window = None

    def command(self):
        raise NotImplementedError

    def environment(self):
        return dict(self.session.env)

    def open(self):
        s = self.session
        self.process = s.spawn(self.command(), env=self.environment(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = self.find_window()
        # Let the toolkit finish mapping and register with the accessibility bus.
        time.sleep(self.settle_seconds)
        self.take_focus()

    def take_focus(self):
        self.session.focus(self.window)
        self.focus_field()
        time.sleep(0.5)
        self.wait_for_focused_field()

    def wait_for_focused_field(self, ending=""):
        """Until the field shows as focused over the accessibility bus, its text ending with
        `ending`: a loaded browser tells so seconds after the click or the keys, and a quote
        typed before meets a field that Tavelle cannot read yet."""
        if not self.announces_focus:
            return
        probe = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                             "focused_field.py")
        seconds = 30
        result = self.session.run(["/usr/bin/python3", probe, str(self.process.pid),
                                   str(seconds), ending], timeout=seconds + 10, check=False)
        if result.returncode != 0:
            raise Failure(f"{self.name} showed no focused field ending with {ending!r} over the "
                          f"accessibility bus: {result.stderr.strip()}")

    def find_window(self):
        s = self.session
        if not self.window_name:
            return s.window_of(self.process, timeout=self.start_seconds)
        found = []

        def look():
            result = s.run(["xdotool", "search", "--onlyvisible", "--name", self.window_name],
                           check=False, timeout=5)
            found[:] = result.stdout.split()
            return bool(found)
        s._wait(look, self.start_seconds, f"{self.name} showed no window", step=0.2)
        return found[-1]

    def focus_field(self):
        pass

    def click_middle(self):
        """Clicks the middle of the window: into a page's text area, away from the toolbars."""
        s = self.session
        shape = s.run(["xdotool", "getwindowgeometry", "--shell", self.window]).stdout
        size = dict(line.split("=", 1) for line in shape.split() if "=" in line)
        s.run(["xdotool", "mousemove", "--window", self.window, str(int(size["WIDTH"]) // 2),
               str(int(size["HEIGHT"]) // 2), "click", "1"])

    def read(self):
        """What the field holds, once it has stopped changing."""
        last = None
        # The keys typed last may still be on their way through Tavelle and the toolkit.
        time.sleep(0.5)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            text = self.copy(deadline)
            if text is not None and text == last:
                return text
            last = text
        if last is None:
            raise Failure(f"nothing could be copied from {self.name}")
        return last

    def copy(self, deadline):
        """The field's text as the application copies it, or None when it copied nothing.

        The clipboard holds a mark first: only a copy the application has carried out
        replaces it, so a loaded application's late copy is waited for, never read stale.
        """
        s = self.session
        mark = f"tavelle-e2e-mark-{time.monotonic_ns()}"
        # xclip stays behind to serve the mark until the application takes the clipboard.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=mark.encode(),
                       env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=5, check=True)
        s.key("ctrl+a", "ctrl+c")
        while True:
            result = s.run(["xclip", "-selection", "clipboard", "-o"], check=False, timeout=5)
            text = result.stdout.rstrip("\n") if result.returncode == 0 else None
            if text != mark:
                return text
            if time.monotonic() >= deadline:
                return None
            time.sleep(0.1)


# -- the cases ---------------------------------------------------------------------------------

CASES = {}


def case(lang, layout=None):
    def register(function):
        function.lang = lang
        function.layout = layout
        CASES[function.__name__] = function
        return function
    return register


@case("de_DE.UTF-8")
def german_sentence(s, app):
    # A nested pair whose opening single quote is taken back and rewritten once it closes.
    s.type("Er sagte \"Lies bitte 'Faust' bis Montag\" und ging.", delay=TYPIST)
    expect(app.read(), "Er sagte „Lies bitte ‚Faust‘ bis Montag“ und ging.", "German sentence")


@case("en_US.UTF-8")
def english_sentence(s, app):
    # Capitals inside the pair, the first of them not on the US keymap: xdotool types that one
    # as é, Tavelle or not, unless Shift is pressed with it. The pair's words are English too:
    # a German title here is told German and gets German quotes.
    if app.maps_capitals:
        s.map_key("eacute", "Eacute")
    s.type("She said \"Read '", delay=TYPIST)
    s.key("shift+Eacute")
    s.type("mile and the Detectives' by Monday\" and didn't stay.", delay=TYPIST)
    expect(app.read(), "She said “Read ‘Émile and the Detectives’ by Monday” and didn’t stay.",
           "English sentence")


@case("en_US.UTF-8")
def letters_around_quotes(s, app):
    s.type("\"It's John's,\" he said, \"isn't it?\"", delay=TYPIST)
    expect(app.read(), "“It’s John’s,” he said, “isn’t it?”", "letters around the quotes")


@case("de_DE.UTF-8")
def backspace_takes_back(s, app):
    s.type('Er sagte "', delay=TYPIST)
    s.key("BackSpace")               # the „ becomes the straight quote again
    s.type("x", delay=TYPIST)
    s.type(" und 'Hallo'", delay=TYPIST)  # a pairing rewrite ...
    s.key("BackSpace")               # ... taken back: the provisional apostrophe stays
    s.type(' ok "', delay=TYPIST)
    s.key("BackSpace", "BackSpace")  # the second Backspace is an ordinary one
    s.type("!", delay=TYPIST)
    expect(app.read(), "Er sagte \"x und ’Hallo' ok !", "Backspace after replacements")


@case("en_US.UTF-8")
def field_text_read(s, app):
    # Tavelle runs in English; the quotes can only be German when the field's text is read:
    # the arrow keys make it forget what it saw typed. The quote is the first key after them
    # and comes once the field shows what was typed: a field lagging behind the typing (a
    # loaded browser) would lose to a typed text of one space, or show no text at all.
    typed = "Wir gehen heute mit den Kindern in die Berge und sagen "
    s.type(typed, delay=TYPIST)
    s.key("Left", "Right")
    time.sleep(0.3)
    app.wait_for_focused_field(typed)
    s.type('"Hallo".', delay=TYPIST)
    expect(app.read(), "Wir gehen heute mit den Kindern in die Berge und sagen „Hallo“.",
           "text read from the field")


@case("en_US.UTF-8", layout=("us",))
def machine_speed_us(s, app):
    s.type("She said \"yes\" and he said 'no way' but it's \"fine\" now.", delay=0)
    expect(app.read(), "She said “yes” and he said ‘no way’ but it’s “fine” now.",
           "machine speed, us layout")


@case("de_DE.UTF-8", layout=("de",))
def machine_speed_de(s, app):
    s.type("Er las heute 'Neue Wege, Teil 2!' gestern und sagte \"Ja\".", delay=0)
    expect(app.read(), "Er las heute ‚Neue Wege, Teil 2!‘ gestern und sagte „Ja“.",
           "machine speed, de layout")


RICH_TEXT_PAGE = ("<!doctype html><title>Tavelle</title><div contenteditable autofocus "
                  "style='width:95vw;height:90vh'></div>")


def rich_text_case(editor_class):
    """A browser's case: text pasted into a rich-text field (contenteditable, as in web mail)
    of a page that editor_class opens, then a quote typed."""
    def pasted_into_rich_text(s, app):
        # Two paragraphs pasted as a web page copies them: the field holds one element per
        # paragraph, and only their text tells that the quote is German (Tavelle runs in
        # English).
        pasted = "<p>Wir gehen heute mit den <b>Kindern</b> in die Berge.</p><p>Dort sagen wir</p>"
        subprocess.run(["xclip", "-selection", "clipboard", "-t", "text/html", "-i"],
                       input=pasted.encode(), env=s.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=5, check=True)
        s.key("ctrl+v")
        app.wait_for_focused_field()
        s.type(' "Hallo".', delay=TYPIST)
        expect(app.read(),
               "Wir gehen heute mit den Kindern in die Berge.\n\nDort sagen wir „Hallo“.",
               "text pasted into a rich-text field")
    pasted_into_rich_text.lang = "en_US.UTF-8"
    pasted_into_rich_text.layout = None
    pasted_into_rich_text.editor_class = editor_class
    return pasted_into_rich_text


def keep_debug_log(s):
    """Switches Tavelle's debug log on: its decisions (never the text) then show in its output."""
    folder = os.path.join(s.env["XDG_CONFIG_HOME"], "tavelle")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "org.tavelle.Tavelle.conf"), "w") as f:
        f.write('[General]\ndetectionSettings="@ByteArray({\\"keepsDebugLog\\":true})"\n')


def run_case(editor_class, function, tavelle):
    # A case of one application may need it set up its own way (another page).
    editor_class = getattr(function, "editor_class", editor_class)
    before_bus = getattr(function, "before_bus", editor_class.before_bus)
    with Session(tavelle, lang=function.lang, layout=function.layout) as s:
        keep_debug_log(s)
        try:
            run_in(s, editor_class, function, before_bus)
        except Failure as failure:
            lines = [line for line in s.tavelle_output().splitlines()
                     if "[Decision]" in line or "[KeyTap]" in line]
            raise Failure(f"{failure}\n  Tavelle's debug log:\n    " + "\n    ".join(lines))


def run_in(s, editor_class, function, before_bus):
    if before_bus:
        s.set_accessibility(False)
    else:
        s.start_tavelle()
    app = editor_class(s)
    app.open()
    if before_bus:
        s.set_accessibility(True)
        s.start_tavelle()
        # Without a tray Tavelle opens its settings window, which takes the focus.
        try:
            s.window_of(s.tavelle, timeout=10)
        except Failure:
            pass
        app.take_focus()
    function(s, app)


def main(editor_class, expected_failures=None, extra_cases=None):
    expected_failures = expected_failures or {}
    cases = dict(CASES)
    cases.update(extra_cases or {})
    options = harness.case_arguments(cases)
    if options.case == "list":
        print("\n".join(sorted(cases)))
        return 0
    missing = harness.missing_tools()
    missing += [tool for tool in ["xclip"] + editor_class.tools if shutil.which(tool) is None]
    return harness.run_one(f"{editor_class.name} {options.case}",
                           lambda: run_case(editor_class, cases[options.case], options.tavelle),
                           options.timeout, missing=missing,
                           expected_failure=expected_failures.get(options.case))
