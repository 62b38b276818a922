"""End-to-end cases: the real tavelle in a private X11 desktop with real applications.

Run one case: python3 cases.py CASE --tavelle PATH [--cli PATH] [--tools DIR]
"""

import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Failure, Session, expect, xterm_line, zenity_entry  # noqa: E402

CASES = {}
OPTIONS = None


def case(function):
    CASES[function.__name__] = function
    return function


def session(**kwargs):
    return Session(OPTIONS.tavelle, **kwargs)


def typed_in_zenity(text, lang="en_US.UTF-8", layout=None, delay=12):
    with session(lang=lang, layout=layout) as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type(text, delay=delay)
        # A long text typed at machine speed keeps the toolkit busy for a while.
        return app.finish(timeout=10 + len(text) / 50)


# -- sentences ----------------------------------------------------------------------------------

@case
def german_sentences():
    text = ('Er sagte "Hallo" und ging. Sie meinte \'vielleicht\' und lachte. '
            "Das ist Peters Haus, geht's?")
    expect(typed_in_zenity(text, lang="de_DE.UTF-8"),
           "Er sagte „Hallo“ und ging. Sie meinte ‚vielleicht‘ und lachte. "
           "Das ist Peters Haus, geht’s?", "German text")


@case
def english_sentences():
    text = ('He said "hello" and left. She said \'maybe\' and laughed. '
            "It's John's \"new\" car.")
    expect(typed_in_zenity(text),
           "He said “hello” and left. She said ‘maybe’ and laughed. "
           "It’s John’s “new” car.", "English text")


@case
def key_mapped_just_before_its_press():
    # xdotool maps a capital the keymap lacks onto an empty keycode, presses it at once and
    # takes the mapping back: the key is read with the keymap of that moment, so the typed
    # text carries the capital and the pairs after it are rewritten.
    words = ("Emile", "Ecole", "Eclair")
    with session() as s:
        s.start_tavelle()
        app = zenity_entry(s)
        # Right after a closing quote the capital waits while Tavelle rewrites the pair, and is
        # posted again once xdotool has taken its mapping back. First, before any other press
        # of that keycode has shown what xdotool maps on it.
        for word in words:
            s.type(" 'Read")
            s.key("apostrophe", "space", "shift+Eacute")
            s.type(word[1:] + " ok")
        for word in words:
            s.type(" 'Read ")
            s.key("shift+Eacute")
            s.type(word[1:] + " and the rest' ok")
        expect(app.finish(),
               "".join(f" ‘Read’ É{w[1:]} ok" for w in words) +
               "".join(f" ‘Read É{w[1:]} and the rest’ ok" for w in words),
               "capitals mapped just before their press")


@case
def backspace_takes_back():
    with session(lang="de_DE.UTF-8") as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type('Er sagte "')
        s.key("BackSpace")          # the „ becomes the straight quote again
        s.type("x")
        s.type(" und 'Hallo'")      # a pairing rewrite ...
        s.key("BackSpace")          # ... taken back: the provisional apostrophe stays
        s.type(" ok \"")
        s.key("BackSpace", "BackSpace")  # the second Backspace is an ordinary one
        s.type("!")
        expect(app.finish(), "Er sagte \"x und ’Hallo' ok !", "Backspace after replacements")


@case
def backspace_takes_back_at_machine_speed():
    with session(lang="de_DE.UTF-8") as s:
        s.start_tavelle()
        app = zenity_entry(s)
        # The Backspace right after a replacement and the keys after it come in one burst: the
        # take-back lands before those keys, never after them.
        s.type("Er sagte ")
        s.key("quotedbl", "BackSpace", "x", "space", "u", "n", "d", delay=0)
        s.type(" 'Hallo")
        s.key("apostrophe", "BackSpace", "space", "o", "k", delay=0)
        expect(app.finish(), "Er sagte \"x und ’Hallo' ok", "Backspace in a burst of keys")


@case
def late_backspaces():
    # An application that carries a BackSpace out after what follows it within a few
    # milliseconds: what Tavelle types after its BackSpaces, and the user's keys after a
    # BackSpace it held, wait until the field shows the BackSpace carried out. The user types
    # slower than the application deletes: without Tavelle no key overtakes a BackSpace.
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "late_backspace.py")
    with session(lang="de_DE.UTF-8") as s:
        s.start_tavelle()
        app = harness.App(s, ["/usr/bin/python3", script, "60"])
        s.type('Er sagte "', delay=80)
        s.key("BackSpace")                     # the take-back: Tavelle's BackSpace, then "
        time.sleep(0.08)
        s.type("x und 'Hallo' bis", delay=80)  # the pairing rewrite deletes six
        s.type(' ok "', delay=80)
        # The second BackSpace is the user's own: it comes while Tavelle waits for the first and
        # is let through after it, which brings it nearer to the next key.
        s.key("BackSpace", "BackSpace", delay=12)
        time.sleep(0.08)
        s.type("!", delay=80)
        s.type(" Er las 'Neue Wege' heute.", delay=0)
        expect(app.finish(), 'Er sagte "x und ‚Hallo‘ bis ok ! Er las ‚Neue Wege‘ heute.',
               "an application that carries BackSpaces out late")


@case
def code_stays_straight():
    text = 'Use `x = "a"` here and "this" too, then ```sh echo "hi" ``` done.'
    expect(typed_in_zenity(text),
           'Use `x = "a"` here and “this” too, then ```sh echo "hi" ``` done.', "code")


@case
def terminal_stays_straight():
    with session() as s:
        s.start_tavelle()
        app = xterm_line(s)
        s.type('echo "Hello" it\'s \'quoted\'')
        expect(app.finish(), 'echo "Hello" it\'s \'quoted\'', "xterm")


@case
def search_field_stays_straight():
    # A search box takes search syntax: "exact phrase" stays straight, in GTK 3 and GTK 4.
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "search_field.py")
    for version in ("3", "4"):
        with session(lang="de_DE.UTF-8") as s:
            s.start_tavelle()
            app = harness.App(s, ["/usr/bin/python3", script, version])
            s.type('Er sagte "genaue Wortfolge" und \'so\'', delay=30)
            expect(app.finish(), 'Er sagte "genaue Wortfolge" und \'so\'',
                   f"a GTK {version} search entry")


@case
def password_field_untouched():
    with session(lang="de_DE.UTF-8") as s:
        s.start_tavelle()
        app = zenity_entry(s, password=True)
        s.type('geheim "wort" it\'s')
        expect(app.finish(), 'geheim "wort" it\'s', "password field")


@case
def text_stays_in_its_field():
    # A login form: what was typed in the name and the password field never reaches the next
    # field, where a pairing quote would otherwise type it back in clear.
    with session() as s:
        s.start_tavelle()
        app = harness.App(s, ["zenity", "--forms", "--text=Login", "--add-entry=Name",
                              "--add-password=Password", "--add-entry=Note"])
        s.type("'bob")
        s.key("Tab")
        s.type("s3cret")
        s.key("Tab")
        s.type("ok'")
        s.key("Tab", "Tab")  # past Cancel to OK, which Return presses
        expect(app.finish(), "’bob|s3cret|ok’", "the fields of a form")


@case
def focus_moved_by_the_application():
    # The application moves the focus to its other field by itself: no key, no click. What
    # was typed before stays behind; a focus that leaves and comes back to the same field
    # (or lands on no field) is no move.
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "two_fields.py")
    with session(lang="de_DE.UTF-8") as s:
        s.start_tavelle()
        typed = os.path.join(s.tmp, "typed")
        app = harness.App(s, ["/usr/bin/python3", script, typed])

        def tell(sig, answer, after):
            with open(typed, "w", encoding="utf-8") as f:
                f.write(after)  # the application acts once its field shows this
            app.process.send_signal(sig)
            expect(app.process.stdout.readline().decode().strip(), answer, "the two fields")
            time.sleep(0.3)  # the accessibility bus tells Tavelle some time later

        s.type("Sie sagte 'Hallo")
        tell(signal.SIGUSR2, "refocused", "Hallo")
        s.type("' und 'bob")
        tell(signal.SIGUSR1, "moved", "bob")
        s.type("ok'")
        expect(app.finish(), "Sie sagte ‚Hallo‘ und ’bob|ok’", "fields the application moved between")


@case
def exited_applications_let_go():
    # The accessibility reader remembers each application's focused element; an application
    # that exited is let go once another one takes the focus.
    with session() as s:
        watcher = s.spawn([os.path.join(OPTIONS.tools, "tavelle-e2e-atspi-memory")],
                          stdout=subprocess.PIPE, text=True)
        expect(watcher.stdout.readline().strip(), "listening", "the accessibility watcher")

        def focus_of(app):
            s.focus(app.window)
            while True:
                line = watcher.stdout.readline().split()
                if not line:
                    raise Failure("the accessibility watcher ended")
                if line[0] == "focus" and int(line[1]) == app.process.pid:
                    return int(line[2])

        first = zenity_entry(s)
        expect(focus_of(first), 1, "applications remembered")
        first.process.kill()
        first.process.wait()
        second = zenity_entry(s)
        expect(focus_of(second), 1, "applications remembered after the first one exited")
        watcher.kill()


@case
def keyboard_held_by_another_client():
    with session() as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type("ab ")
        # A prompt that grabs the keyboard gets the keys; nothing may be typed for them into
        # the window behind it.
        grabber = s.spawn([os.path.join(OPTIONS.tools, "tavelle-e2e-grabber")],
                          stdout=subprocess.PIPE, text=True)
        expect(grabber.stdout.readline().strip(), "grabbed", "the grabbing client")
        s.type('x"y"z')
        time.sleep(0.3)
        grabber.kill()
        grabber.wait()
        s.focus(app.window)
        s.type(' "c"')
        expect(app.finish(), "ab  “c”", "keys while another client held the keyboard")


@case
def shortcut_on_a_quote_key_moves_no_focus():
    with session() as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type('"ab" ')
        watch = s.spawn([os.path.join(OPTIONS.tools, "tavelle-e2e-focus-watch"), app.window],
                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        expect(watch.stdout.readline().strip(), "watching", "the focus watcher")
        # The quote key with Control is no grabbed combination: the grab does not fire, and
        # finding out why must not take the keyboard (the field would see its focus go). A
        # quote key's own grab does show as a grab to the field, as every key grab does, so
        # only the shortcuts are watched.
        s.key("ctrl+apostrophe", "ctrl+shift+apostrophe")
        time.sleep(0.3)
        report = watch.communicate(timeout=10)[0].strip()
        expect(report, "grabs 0", "focus taken from the field")
        s.type('"c"')
        expect(app.finish(), "“ab” “c”", "typing around the shortcuts")


# -- layouts ------------------------------------------------------------------------------------

@case
def layout_de():
    text = 'Er sagte "Hallo" und ging. Es ist Peters Haus.'
    expect(typed_in_zenity(text, lang="de_DE.UTF-8", layout=("de",)),
           "Er sagte „Hallo“ und ging. Es ist Peters Haus.", "de layout")


@case
def layout_us_intl_dead_keys():
    with session(lang="en_US.UTF-8", layout=("us", "intl")) as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type("He said ")
        s.key("dead_diaeresis", "space")      # " on us(intl)
        s.type("hello")
        s.key("dead_diaeresis", "space")
        s.type(" and it")
        s.key("dead_acute", "space")          # ' on us(intl)
        s.type("s fine, caf")
        s.key("dead_acute", "e")              # still é
        s.type(".")
        expect(app.finish(), "He said “hello” and it’s fine, café.", "us(intl) layout")


@case
def layout_us_intl_machine_speed():
    keys = ["H", "e", "space", "s", "a", "i", "d", "space", "dead_diaeresis", "space", "h", "i",
            "dead_diaeresis", "space", "space", "i", "t", "dead_acute", "space", "s", "space",
            "c", "a", "f", "dead_acute", "e", "space", "dead_acute", "s", "o",
            "dead_acute", "space"]
    with session(lang="en_US.UTF-8", layout=("us", "intl")) as s:
        s.start_tavelle()
        # Twice: the second dialog's window may reuse the first one's id.
        for round in range(2):
            app = zenity_entry(s)
            s.key(*keys, delay=0)
            expect(app.finish(), "He said “hi” it’s café śo’", f"us(intl), round {round + 1}")


@case
def dead_key_lets_go_of_the_keyboard():
    with session(lang="en_US.UTF-8", layout=("us", "intl")) as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type("ab ")
        s.key("dead_acute")
        # A prompt that wants the keyboard while a dead key waits gets it (it tries for 1 s).
        grabber = s.spawn([os.path.join(OPTIONS.tools, "tavelle-e2e-grabber")],
                          stdout=subprocess.PIPE, text=True)
        expect(grabber.stdout.readline().strip(), "grabbed", "a grab while a dead key waits")
        grabber.kill()
        grabber.wait()
        s.focus(app.window)
        s.type("c")                   # composes with the dead key, as with the plain layout
        s.type(" ")
        s.key("dead_acute")
        time.sleep(2.5)               # left waiting, the dead key goes to the application
        s.key("e")
        s.type(" ")
        s.key("dead_diaeresis")
        time.sleep(0.5)               # a pause as people make it: still a quote
        s.key("space")
        s.type("x")
        expect(app.finish(), "ab ć é “x", "dead keys left waiting")


@case
def dead_key_then_shortcut():
    # What zenity makes of these keys with the plain layout: Control+A after a dead key is
    # passed on as a shortcut, and the dead key still waits for the next key.
    rows = [
        (["ab", "dead_acute", "ctrl+a", "Right", "z"], "ab´z"),
        (["ab", "dead_acute", "ctrl+a", "dead_acute", "e", "End", "z"], "ab´ez"),
        (["ab", "dead_acute", "ctrl+a", "z"], "abź"),
    ]
    with session(lang="en_US.UTF-8", layout=("us", "intl")) as s:
        s.start_tavelle()
        for keys, wanted in rows:
            app = zenity_entry(s)
            for key in keys:
                if len(key) <= 2:
                    s.type(key)
                else:
                    s.key(key)
            expect(app.finish(), wanted, " ".join(keys))


@case
def layout_change_while_running():
    with session(lang="de_DE.UTF-8") as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type('Er sagte "Hallo" ')
        # A pause, as before any layout switch: keys the server still holds back behind a quote
        # when the keymap changes are read with the new keymap by the application, whoever holds
        # them (a slow machine makes that wait longer).
        time.sleep(1)
        s.set_layout("de")
        time.sleep(0.3)
        s.type('und "Tschüss".')
        expect(app.finish(), "Er sagte „Hallo“ und „Tschüss“.", "after setxkbmap")


# -- the typing run ends ---------------------------------------------------------------------------

@case
def arrow_key_between_quotes():
    with session(lang="de_DE.UTF-8") as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type('Er sagte "Hallo')
        s.key("Left", "Right")  # the typed text is forgotten; the field still tells
        s.type('" und ging.')
        expect(app.finish(), "Er sagte „Hallo“ und ging.", "arrow key")


@case
def click_between_quotes():
    with session(lang="de_DE.UTF-8") as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type('Er sagte "Hallo')
        s.click(app.window)
        s.focus(app.window)
        s.key("End")
        s.type('" und ging.')
        expect(app.finish(), "Er sagte „Hallo“ und ging.", "click")


# -- speed, a stopped application, exits ------------------------------------------------------------

def machine_speed_text():
    # Double quotes and apostrophes: single quotes in pairs may be rewritten once the closing
    # one comes, which depends on how far the field's accessible text has caught up.
    sentences = [
        'She said "yes" and he said "no".',
        "It's Mary's turn, isn't it?",
        'The sign read "closed" but the door was open.',
        "The dog's bowl and the cats' toys were gone.",
        'We waited for "the morning train" all night.',
        "Don't say \"never\" to me, it's rude.",
        'He wrote "see you soon" on the card.',
    ]
    text = ""
    index = 0
    while len(text) < 2100:
        text += sentences[index % len(sentences)] + " "
        index += 1
    return text.strip()


@case
def machine_speed():
    text = machine_speed_text()
    quotes = sum(text.count(q) for q in "\"'")
    if len(text) < 2000 or quotes < 150:
        raise Failure("the sample is too small")
    wanted = subprocess.run([OPTIONS.cli, "convert", "--language", "en"], input=text,
                            capture_output=True, text=True, check=True).stdout.rstrip("\n")
    received = typed_in_zenity(text, delay=0)
    if received != wanted:
        first = next((i for i, (a, b) in enumerate(zip(received, wanted)) if a != b),
                     min(len(received), len(wanted)))
        raise Failure(f"machine speed: {len(received)} characters received, {len(wanted)} "
                      f"wanted; first difference at {first}: received "
                      f"{received[max(0, first - 20):first + 20]!r}, wanted "
                      f"{wanted[max(0, first - 20):first + 20]!r}")


@case
def stopped_application():
    with session(lang="de_DE.UTF-8") as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type("Er sagte ")
        time.sleep(0.3)
        os.kill(app.process.pid, signal.SIGSTOP)
        try:
            started = time.monotonic()
            # While the application sleeps every quote waits for the read budget at most;
            # a key that waited for the watchdog would come out straight.
            s.type('"Hallo" und "so" weiter ', delay=20)
            took = time.monotonic() - started
        finally:
            os.kill(app.process.pid, signal.SIGCONT)
        time.sleep(0.3)
        s.type('und "fertig".')
        expect(app.finish(), "Er sagte „Hallo“ und „so“ weiter und „fertig“.",
               "stopped application")
        print(f"typing into the stopped application took {took * 1000:.0f} ms")


@case
def slow_application_holds_up_no_key():
    # An application with a wide tree that answers every call late, its focused field last: a
    # key press's read stops at its budget, and the search goes on in short slices on the main
    # loop until it finds the field. Unbounded, the read asks all the panel's 400 children.
    with session() as s:
        tool = os.path.join(OPTIONS.tools, "tavelle-e2e-slow-application")
        result = s.run([tool], timeout=90, check=False)
        report = dict(line.split(" ", 1) for line in result.stdout.splitlines() if " " in line)
        if result.returncode != 0 or not {"read", "slice", "searched"} <= report.keys():
            raise Failure(f"the slow application did not report ({result.returncode}): "
                          f"{result.stdout.strip()} {result.stderr.strip()}")
        read_calls = int(report["read"].split()[0])
        slice_calls = int(report["slice"])
        if read_calls >= 100 or slice_calls >= 100:
            raise Failure(f"calls reaching the slow application: {read_calls} during a key "
                          f"press's read, {slice_calls} in one main-loop slice (wanted fewer "
                          "than 100 each)")
        expect(report["searched"].split()[1], "found", "the field, once the search went on")
        print(f"calls: {read_calls} during the read, at most {slice_calls} per slice, "
              f"{report['searched'].split()[0]} in all")


def leftovers(s):
    result = s.run([os.path.join(OPTIONS.tools, "tavelle-e2e-leftovers")], check=False)
    if result.returncode != 0:
        raise Failure("cannot inspect the display: " + result.stderr)
    return result.stdout.strip()


@case
def clean_exit_on_signals():
    with session() as s:
        for sig in (signal.SIGTERM, signal.SIGINT):
            s.start_tavelle()
            app = zenity_entry(s)
            s.type('"x"')
            expect(app.finish(), "“x”", "typing before " + sig.name)
            expect(leftovers(s) != "", True, "tavelle's devices while running")
            status = s.stop_tavelle(sig)
            expect(status, 0, "exit status after " + sig.name)
            expect(leftovers(s), "", "left behind after " + sig.name)
        # Killed outright, it cannot clean up; the next start takes its leftovers back.
        s.start_tavelle()
        s.stop_tavelle(signal.SIGKILL)
        s.start_tavelle()
        expect(s.stop_tavelle(), 0, "exit status after a killed run")
        expect(leftovers(s), "", "left behind after a killed run")


@case
def display_goes_away():
    # Without its display the tray and the key path are gone: Tavelle ends by itself and does not
    # crash on the way out.
    with session() as s:
        s.start_tavelle()
        xvfb = s.groups[0]
        os.killpg(xvfb, signal.SIGKILL)
        try:
            status = s.tavelle.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("tavelle went on without a display: " + s.tavelle_output())
        expect(status, 1, "exit status once the display went away")


@case
def accessibility_switched_off_and_on():
    with session(lang="en_US.UTF-8") as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type('"a" ')
        s.set_accessibility(False)
        s._wait(lambda: "switched off" in s.tavelle_output(), 10, "tavelle did not notice")
        s.type('"b"')   # no tap: the keys pass as they are
        expect(app.finish(), '“a” "b"', "accessibility switched off")
        s.set_accessibility(True)
        s._wait(lambda: s.tavelle_output().count("typing quotes") >= 2, 10,
                "tavelle did not start again")
        app = zenity_entry(s)
        s.type('"c"')
        expect(app.finish(), "“c”", "accessibility switched on again")


@case
def accessibility_launcher_stalled():
    # While the accessibility bus's launcher answers nothing on the session bus, no held quote
    # waits for it: Tavelle learns of accessibility being switched off from its signal and asks
    # it nothing while keys wait. The accessibility bus itself still answers.
    words = ("one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten")
    with session() as s:
        s.start_tavelle()
        app = zenity_entry(s)
        s.type("He said")
        os.kill(s.launcher.pid, signal.SIGSTOP)
        try:
            for word in words:
                s.type(f' "{word}"', delay=80)
        finally:
            os.kill(s.launcher.pid, signal.SIGCONT)
        expect(app.finish(), "He said" + "".join(f" “{w}”" for w in words),
               "quotes while the launcher answers nothing")


@case
def watchdog_releases_stalled_keyboard():
    with session() as s:
        app = zenity_entry(s)
        stall = s.spawn([os.path.join(OPTIONS.tools, "tavelle-e2e-stall")],
                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        line = stall.stdout.readline().decode().strip()
        expect(line, "ready", "the stalling key source")
        s.focus(app.window)
        s.type('a"b"c', delay=30)
        received = app.finish()
        stall.send_signal(signal.SIGTERM)
        report = stall.communicate(timeout=10)[0].decode()
        # The held quotes come through unchanged and in order, although nobody answered.
        expect(received, 'a"b"c', "keys behind a stalled main thread")
        if "timeouts 2" not in report:
            raise Failure("the stalled sink was not told about both timeouts: " + report)
        expect(leftovers(s), "", "left behind by the stalled source")


@case
def claimed_key_released_from_stalled_main_thread():
    with session() as s:
        app = zenity_entry(s)
        stall = s.spawn([os.path.join(OPTIONS.tools, "tavelle-e2e-stall"), "claimed"],
                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        line = stall.stdout.readline().decode().strip()
        expect(line, "ready", "the stalling key source")
        s.focus(app.window)
        s.type('a"b"c', delay=30)
        received = app.finish()
        stall.send_signal(signal.SIGTERM)
        report = stall.communicate(timeout=10)[0].decode()
        # The main thread stalled after claiming each quote: the grab thread passed them on
        # unchanged, and the answers that came too late (a BackSpace) were not carried out.
        expect(received, 'a"b"c', "keys behind a main thread stalled after its claim")
        if "timeouts 2" not in report:
            raise Failure("the stalled sink was not told about both timeouts: " + report)
        expect(leftovers(s), "", "left behind by the stalled source")


@case
def dead_key_kept_when_the_next_key_times_out():
    with session(lang="en_US.UTF-8", layout=("us", "intl")) as s:
        app = zenity_entry(s)
        stall = s.spawn([os.path.join(OPTIONS.tools, "tavelle-e2e-stall"), "dead"],
                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        line = stall.stdout.readline().decode().strip()
        expect(line, "ready", "the stalling key source")
        s.focus(app.window)
        s.type("caf")
        s.key("dead_acute", "e")
        s.type(".")
        received = app.finish()
        stall.send_signal(signal.SIGTERM)
        report = stall.communicate(timeout=10)[0].decode()
        # The key after the dead key was passed on unanswered: the dead key went ahead of it.
        expect(received, "café.", "a dead key before a key the watchdog passed on")
        if "timeouts 1" not in report:
            raise Failure("the stalled sink was not told about the timeout: " + report)
        expect(leftovers(s), "", "left behind by the stalled source")


def main():
    global OPTIONS

    def add_options(parser):
        parser.add_argument("--cli", default="tavelle-cli")
        parser.add_argument("--tools", default=".")
    OPTIONS = harness.case_arguments(CASES, add_options)
    if OPTIONS.case == "list":
        print("\n".join(sorted(CASES)))
        return 0
    return harness.run_one(OPTIONS.case, CASES[OPTIONS.case], OPTIONS.timeout,
                           missing=harness.missing_tools())


if __name__ == "__main__":
    sys.exit(main())
