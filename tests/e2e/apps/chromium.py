"""The end-to-end cases in Chromium: a text area of a local page, in a fresh profile, with the
renderer's accessibility forced on; a password field of another page in a Chromium that exposes
nothing over the accessibility bus; and, in a Chromium started as a user starts it, which builds
its pages' accessible tree only once Tavelle asks, a text area holding text already and a
rich-text field (contenteditable) that text is pasted into."""

import os
import sys
import time
import urllib.parse

sys.dont_write_bytecode = True
import appcases  # noqa: E402
from harness import expect  # noqa: E402

PAGE = ("<!doctype html><title>Tavelle</title><textarea autofocus "
        "style='width:95vw;height:90vh'></textarea>")

# The field's value shows in the window's title: a password field lets nothing be copied.
PASSWORD_PAGE = ("<!doctype html><title>=</title><input type=password autofocus "
                 "oninput='document.title=\"=\"+this.value' style='width:95vw;height:90vh'>")
FILLED_PAGE = ("<!doctype html><title>Tavelle</title><textarea autofocus "
               "style='width:95vw;height:90vh'>Wir gehen heute mit den Kindern in die Berge und "
               "sagen </textarea>")


class Chromium(appcases.Editor):
    name = "Chromium"
    tools = ["chromium"]
    announces_focus = True
    page = PAGE
    accessible = True
    extra_arguments = []

    def command(self):
        args = ["chromium"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # the sandbox refuses to run as root
        profile = os.path.join(self.session.tmp, "chromium")
        return args + ["--no-first-run", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync", "--disable-gpu",
                       "--password-store=basic", f"--user-data-dir={profile}",
                       "--app=data:text/html," + urllib.parse.quote(self.page)] + \
            (["--force-renderer-accessibility"] if self.accessible else []) + self.extra_arguments

    def focus_field(self):
        self.click_middle()


class ChromiumPassword(Chromium):
    """Started normally, Chromium shows Tavelle no field: the password is judged by what is
    typed alone."""
    page = PASSWORD_PAGE
    accessible = False
    # Tavelle asks a Chromium started normally for its pages' tree; this one refuses.
    extra_arguments = ["--disable-renderer-accessibility"]
    announces_focus = False

    def read(self):
        time.sleep(0.5)
        title = self.session.run(["xdotool", "getwindowname", self.window]).stdout.strip()
        return title[1:] if title.startswith("=") else title


def unreadable_password(s, app):
    s.type("Mein'Pass\"wort'", delay=appcases.TYPIST)
    expect(app.read(), "Mein'Pass\"wort'", "a password in a field Tavelle cannot read")


unreadable_password.lang = "de_DE.UTF-8"
unreadable_password.layout = None
unreadable_password.editor_class = ChromiumPassword


class ChromiumStartedPlainly(Chromium):
    page = FILLED_PAGE
    accessible = False


class ChromiumRichText(ChromiumStartedPlainly):
    page = appcases.RICH_TEXT_PAGE


def text_there_before(s, app):
    # The text was in the field before the first key: only the field can tell it is German
    # (Tavelle runs in English). The click below the text puts the caret at its end.
    s.type('"Hallo".', delay=appcases.TYPIST)
    expect(app.read(), "Wir gehen heute mit den Kindern in die Berge und sagen „Hallo“.",
           "text that was in the field before")


text_there_before.lang = "en_US.UTF-8"
text_there_before.layout = None
text_there_before.editor_class = ChromiumStartedPlainly

EXPECTED_FAILURES = {
}

if __name__ == "__main__":
    sys.exit(appcases.main(Chromium, EXPECTED_FAILURES, {
        "unreadable_password": unreadable_password,
        "text_there_before": text_there_before,
        "pasted_into_rich_text": appcases.rich_text_case(ChromiumRichText)}))
