"""The end-to-end cases in Chromium: a text area of a local page, in a fresh profile, with the
renderer's accessibility forced on; and, in a Chromium started as a user starts it, which builds
its pages' accessible tree only once Tavelle asks, a text area holding text already and a
rich-text field (contenteditable) that text is pasted into."""

import os
import sys
import urllib.parse

sys.dont_write_bytecode = True
import appcases  # noqa: E402
from harness import expect  # noqa: E402

PAGE = ("<!doctype html><title>Tavelle</title><textarea autofocus "
        "style='width:95vw;height:90vh'></textarea>")
FILLED_PAGE = ("<!doctype html><title>Tavelle</title><textarea autofocus "
               "style='width:95vw;height:90vh'>Wir gehen heute mit den Kindern in die Berge und "
               "sagen </textarea>")

class Chromium(appcases.Editor):
    name = "Chromium"
    tools = ["chromium"]
    announces_focus = True
    page = PAGE
    forces_accessibility = True

    def command(self):
        args = ["chromium"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # the sandbox refuses to run as root
        profile = os.path.join(self.session.tmp, "chromium")
        return args + ["--no-first-run", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync", "--disable-gpu",
                       "--password-store=basic", f"--user-data-dir={profile}"] + \
            (["--force-renderer-accessibility"] if self.forces_accessibility else []) + \
            ["--app=data:text/html," + urllib.parse.quote(self.page)]

    def focus_field(self):
        self.click_middle()


class ChromiumStartedPlainly(Chromium):
    page = FILLED_PAGE
    forces_accessibility = False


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
        "text_there_before": text_there_before,
        "pasted_into_rich_text": appcases.rich_text_case(ChromiumRichText)}))
